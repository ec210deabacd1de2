// The help files name the program's controls by the captions it shows.
#include "support/TestDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace testsupport;

namespace {

QString readHelp(const QString &name)
{
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/src/resources/help/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// A caption as the menu or the window shows it: no "&" marks, no "(&X)" suffix.
QString shown(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)$")));
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

QString plain(QString html)
{
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

} // namespace

class HelpFilesTest : public QObject {
    Q_OBJECT

private slots:
    void captionsAreTheProgramsOwn_data();
    void captionsAreTheProgramsOwn();
};

void HelpFilesTest::captionsAreTheProgramsOwn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("treeRoot");
    QTest::addRow("English") << "VelmoraE.html" << true << "Province";
    QTest::addRow("Thai") << "Velmora.html" << false << "จังหวัด";
}

void HelpFilesTest::captionsAreTheProgramsOwn()
{
    QFETCH(QString, file);
    QFETCH(bool, english);
    QFETCH(QString, treeRoot);
    const QString html = readHelp(file);
    QVERIFY2(!html.isEmpty(), qPrintable(file));

    // Captions the program shows in this language: the shipped labels, the
    // menu items that have no label, the tree's root and the Enter key.
    QSet<QString> captions{QStringLiteral("Language"), QStringLiteral("English"), QStringLiteral("Thai"),
                           QStringLiteral("Fonts"), treeRoot, QStringLiteral("Enter")};
    for (const LabelRow &row : shippedLabels())
        captions.insert(shown(english ? row.english : row.other));

    // Every bold text is a caption, or a menu path of captions.
    const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"), QRegularExpression::DotMatchesEverythingOption);
    int checked = 0;
    for (auto it = bold.globalMatch(html); it.hasNext();) {
        const QString text = plain(it.next().captured(1));
        for (const QString &part : text.split(QStringLiteral(" > "))) {
            QVERIFY2(captions.contains(part), qPrintable(file + QStringLiteral(": ") + part));
            ++checked;
        }
    }
    QVERIFY(checked > 20);

    // The contents page is there, and every link inside the file has its anchor.
    QVERIFY(html.contains(QStringLiteral("<a name=\"contents\">")));
    const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString anchor = it.next().captured(1);
        QVERIFY2(html.contains(QStringLiteral("<a name=\"%1\">").arg(anchor)), qPrintable(anchor));
    }
}

QTEST_GUILESS_MAIN(HelpFilesTest)
#include "tst_helpfiles.moc"
