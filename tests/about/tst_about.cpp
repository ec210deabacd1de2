/*
 * Tests the about box: its texts, fonts, picture and separator in both languages, the link that
 * starts xdg-open with the home-page address, the message when that start fails, and OK closing
 * the box. Each test runs inside a TempSettings scope. Where the box would start a program or show
 * a message, a ScriptedPlatform takes the call, and the test reads what it kept in started and
 * messages. shippedWords gives the box the shipped label texts of one language.
 */
#include "about/frmAbout.h"
#include "platform/Settings.h"
#include "resources/Resources.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace testsupport;

namespace {

// Stops the whole run with qFatal when the box has no QLabel of that object name. A renamed label
// then fails at once instead of reading through a null pointer.
QString textOf(const frmAbout &box, const char *name)
{
    auto *label = box.findChild<QLabel *>(QString::fromLatin1(name));
    if (!label)
        qFatal("no label %s", name);
    return label->text();
}

// The shipped label texts in one language, as the frame's GetWord gives them.
frmAbout::Words shippedWords(bool english)
{
    // Each call looks the key up in shippedLabels again. A key that is not there gives a single
    // space, as the box's own GetWord does.
    return [english](const QString &key) {
        for (const LabelRow &row : shippedLabels())
            if (row.id == key)
                return english ? row.english : row.other;
        return QStringLiteral(" ");
    };
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndNotice_data();
    void showsNameVersionAndNotice();
    void failedLaunchSaidInTheLanguageShown();
    void linkOpensTheHomePage_data();
    void linkOpensTheHomePage();
    void okCloses();
};

// The next test runs once per language: true for English, false for Thai.
void AboutTest::showsNameVersionAndNotice_data()
{
    QTest::addColumn<bool>("english");
    QTest::addRow("English") << true;
    QTest::addRow("Thai") << false;
}

void AboutTest::showsNameVersionAndNotice()
{
    QFETCH(bool, english);
    TempSettings settings;
    const frmAbout::Words word = shippedWords(english);
    frmAbout box(nullptr, word);
    QCOMPARE(box.windowTitle(), u"About Velmora"_qs);
    QCOMPARE(textOf(box, "lblTitle"), u"Velmora"_qs);
    auto *title = box.findChild<QLabel *>(u"lblTitle"_qs);
    QCOMPARE(title->font().family(), u"Times New Roman"_qs);
    // The title's font family and its fractional point size are both pinned.
    QCOMPARE(title->font().pointSizeF(), 16.2);

    // This build is 1.5.0: three plain numbers, no leading zeros.
    const QString version = textOf(box, "lblVersion");
    // The version line is checked three ways: built from the build's version macros, matching
    // three dot-separated numbers with no leading zeros, and equal to one exact string.
    QCOMPARE(version, u"Version %1.%2.%3"_qs.arg(VELMORA_VERSION_MAJOR).arg(VELMORA_VERSION_MINOR)
                          .arg(VELMORA_VERSION_REVISION));
    QVERIFY(QRegularExpression(u"^Version (0|[1-9]\\d*)\\.(0|[1-9]\\d*)\\.(0|[1-9]\\d*)$"_qs).match(version).hasMatch());
    QCOMPARE(version, u"Version 1.5.0"_qs);

    // The icon must keep its exact pixel size.
    QCOMPARE(box.findChild<QLabel *>(u"picIcon"_qs)->pixmap().size(), QSize(96, 94));
    QCOMPARE(textOf(box, "lblDescription"), u"https://www.kestrinaccounting.co.th"_qs);
    QVERIFY(box.lblDescription()->font().underline());
    QCOMPARE(box.lblDescription()->accessibleName(), word(u"AB003"_qs));
    QCOMPARE(box.okButton()->text(), u"OK"_qs);
    QCOMPARE(box.okButton()->accessibleName(), u"OK"_qs);
    // The line about the maker and the notice are in the language shown.
    QCOMPARE(textOf(box, "Label2"), word(u"AB001"_qs));
    QVERIFY(textOf(box, "Label2").contains(u"Kestrin Accounting"_qs));
    const QString notice = textOf(box, "lblDisclaimer");
    // The notice is the AB002 text and the AB004 text with one blank line between them.
    QCOMPARE(notice, word(u"AB002"_qs) + u"\n\n"_qs + word(u"AB004"_qs));
    QVERIFY(notice.contains(english ? u"Thailand Post"_qs : u"ไปรษณีย์ไทย"_qs));
    QVERIFY(notice.contains(english ? u"copyright"_qs : u"ลิขสิทธิ์"_qs));

    // The etched separator: a grey line and a white one.
    auto *grey = box.findChild<QFrame *>(u"Line1_0"_qs);
    auto *white = box.findChild<QFrame *>(u"Line1_1"_qs);
    QVERIFY(grey && white);
    // The two frames are told apart only by their window colours, grey then white.
    QCOMPARE(grey->palette().color(QPalette::Window), QColor(128, 128, 128));
    QCOMPARE(white->palette().color(QPalette::Window), QColor(255, 255, 255));
}

void AboutTest::linkOpensTheHomePage_data()
{
    QTest::addColumn<QString>("key");     // the setting's name as the user or an older release wrote it
    QTest::addColumn<QString>("host");    // its value; empty: absent
    QTest::addColumn<bool>("keyboard");   // Enter on the focused link instead of a click
    QTest::addColumn<QString>("address");
    // An empty host writes no setting, so the box shows its default address.
    QTest::addRow("default host, click") << "WebHost" << QString() << false << "https://www.kestrinaccounting.co.th";
    QTest::addRow("setting, click") << "WebHost" << "http://mirror.example/a b" << false
                                    << "http://mirror.example/a b";
    QTest::addRow("default host, Enter") << "WebHost" << QString() << true << "https://www.kestrinaccounting.co.th";
    // The release before wrote the name with a small w: its value is taken over.
    QTest::addRow("older name taken over") << "webHost" << "http://older.example" << false
                                           << "http://older.example";
}

void AboutTest::linkOpensTheHomePage()
{
    QFETCH(QString, key);
    QFETCH(QString, host);
    QFETCH(bool, keyboard);
    QFETCH(QString, address);
    TempSettings settings;
    ScriptedPlatform platform;
    // The setting is saved before the box is made, and the label's text is checked right after
    // show. The box has therefore read the setting by then.
    if (!host.isEmpty())
        SaveSetting(key, host);
    frmAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.lblDescription()->text(), address);

    // Enter needs the label to hold the focus; a click is sent straight to the label.
    if (keyboard) {
        box.lblDescription()->setFocus();
        QTest::keyClick(box.lblDescription(), Qt::Key_Return);
    } else {
        QTest::mouseClick(box.lblDescription(), Qt::LeftButton);
    }

    // Exactly one program is started: xdg-open, with the address as its only argument, and no
    // message is shown.
    QCOMPARE(platform.started.size(), 1);
    QCOMPARE(platform.started[0].first, u"xdg-open"_qs);
    QCOMPARE(platform.started[0].second, QStringList{address});
    QVERIFY(platform.messages.isEmpty());
    // The box stays open.
    QVERIFY(box.isVisible());
    // A result of 0 means the link neither accepted nor rejected the box.
    QCOMPARE(box.result(), 0);
    // The value lives under the documented name only.
    if (!host.isEmpty()) {
        // For the old-name row this shows the value moved to WebHost and nothing left under
        // webHost.
        QCOMPARE(GetSetting(u"WebHost"_qs), host);
        QCOMPARE(GetSetting(u"webHost"_qs), QString());
    }
}

// The start fails with a fixed error text. The one message shown is the Thai ER60 text, a carriage
// return, then that error, titled Error in the exclamation style. lblDescription_Click is called
// directly, so no window has to be shown.
void AboutTest::failedLaunchSaidInTheLanguageShown()
{
    TempSettings settings;
    ScriptedPlatform platform;
    platform.startSucceeds = false;
    platform.startError = u"File not found: xdg-open"_qs;
    frmAbout box(nullptr, shippedWords(false));
    box.lblDescription_Click();
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages[0].prompt, shippedWords(false)(u"ER60"_qs) + u"\r"_qs + platform.startError);
    QCOMPARE(platform.messages[0].title, u"Error"_qs);
    QCOMPARE(platform.messages[0].style, int(MsgStyle::Exclamation));
}

void AboutTest::okCloses()
{
    TempSettings settings;
    ScriptedPlatform platform;
    frmAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // OK is the default button, so Enter on the box itself accepts it, and no program is started.
    QVERIFY(box.okButton()->isDefault());
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(platform.started.isEmpty());
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
