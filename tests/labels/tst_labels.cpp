/*
 * Tests how the frame reads its label table. Each case builds a FrameFixture from a language code
 * and label rows, then constructs frmMain. It calls OpenFormLabelFile first, which sets
 * gcLanguage, the language menu checks, the help file path and the font. Only then does it call
 * GetWord or MenuLabel, which read the FormLabel table through goDatabase. The program-wide
 * globals carry state between these calls, so init and cleanup reset them around every case.
 */
#include "platform/ProgramState.h"
#include "engine/Schema.h"
#include "engine/Statement.h"
#include "labels/LabelTable.h"
#include "resources/ShippedLabels.h"
#include "mainwindow/FrameFixture.h"
#include "mainwindow/frmMain.h"

#include <QAction>
#include <QTest>

using namespace testsupport;

namespace {

// Starts from frameLabels() and adds three rows for the edge cases: blanks around the text, an
// ampersand, and empty Other text. The removeIf drops the MR100 row whose English is "en-MR100",
// so only the sample's "&First" row for MR100 remains.
QList<LabelRow> sampleLabels()
{
    QList<LabelRow> rows = frameLabels();
    rows.append({QStringLiteral("MR100"), QStringLiteral("&First"), QStringLiteral("แรก"), {}});
    rows.append({QStringLiteral("ER04"), QStringLiteral("  Delete this record?  "), QStringLiteral(" ลบ&ข้อมูล "), {}});
    rows.append({QStringLiteral("FZ001"), QStringLiteral("Zip & Code"), QStringLiteral(""), {}});
    // MR100 is in frameLabels() too; keep the sample's text.
    rows.removeIf([](const LabelRow &row) { return row.id == QLatin1String("MR100") && row.english == "en-MR100"; });
    return rows;
}

// findChild returns nullptr when no action has that object name, and the tests dereference the
// result directly, so a renamed menu item crashes the case instead of failing it.
QAction *item(const frmMain &frame, const char *name)
{
    return frame.findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

class LabelsTest : public QObject {
    Q_OBJECT

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void getWord_data();
    void getWord();
    void openFormLabelFile_data();
    void openFormLabelFile();
    void missingSettingRows();
    void menuLabel();
    void olderFileGetsTheRowsItLacks();
};

void LabelsTest::getWord_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::addRow("English") << "E" << "MR100" << "&First";
    QTest::addRow("other language") << "O" << "MR100" << "แรก";
    // Only an exact "E" selects English; any other code, including lower-case "e", reads the Other
    // column.
    QTest::addRow("lower-case e is the other language") << "e" << "MR100" << "แรก";
    QTest::addRow("unknown code is the other language") << "X" << "MR100" << "แรก";
    QTest::addRow("blanks kept") << "E" << "ER04" << "  Delete this record?  ";
    QTest::addRow("blanks and & kept") << "O" << "ER04" << " ลบ&ข้อมูล ";
    QTest::addRow("ampersand kept") << "E" << "FZ001" << "Zip & Code";
    QTest::addRow("empty text stays empty") << "O" << "FZ001" << "";
    // A key with no row gives a single blank, not an empty string; the empty key at the end
    // behaves the same way.
    QTest::addRow("missing key, English") << "E" << "ZZ999" << " ";
    QTest::addRow("missing key, other") << "O" << "ER99" << " ";
    QTest::addRow("empty key") << "E" << "" << " ";
}

void LabelsTest::getWord()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // OpenFormLabelFile reads the stored code back unchanged, so gcLanguage equals the fixture's
    // code even for "X".
    FrameFixture f(language, sampleLabels());
    frmMain frame;
    frame.OpenFormLabelFile();
    QCOMPARE(gcLanguage, language);
    QCOMPARE(frame.GetWord(key), expected);

    // Nothing is cached: a change in the table shows at the next lookup.
    goDatabase->execute(QStringLiteral("UPDATE FormLabel SET English = 'changed', Other = 'changed' WHERE ID = 'MR100'"));
    QCOMPARE(frame.GetWord(QStringLiteral("MR100")), QStringLiteral("changed"));
}

void LabelsTest::openFormLabelFile_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("folder"); // the program folder's name inside the temporary one
    QTest::addColumn<bool>("english");

    QTest::addRow("E") << "E" << "" << true;
    QTest::addRow("O") << "O" << "" << false;
    QTest::addRow("e") << "e" << "" << false;
    // The trailing blank is kept in gcLanguage, and "E " does not count as English.
    QTest::addRow("E with a blank") << "E " << "" << false;
    // arg puts the temporary folder's path between blanks, e.g. "  /tmp/abc  ". The expected help
    // path is built from the bare path, so the blanks must not reach mcHelpFile.
    QTest::addRow("folder with blanks") << "E" << "  %1  " << true;
}

void LabelsTest::openFormLabelFile()
{
    QFETCH(QString, language);
    QFETCH(QString, folder);
    QFETCH(bool, english);
    // A fractional size such as 8.25 must survive exactly, which is why pointSizeF is compared.
    FrameFixture f(language, sampleLabels(), QStringLiteral("Garuda"), 8.25);
    if (!folder.isEmpty())
        setProgramFolder(folder.arg(f.dir.path()));
    frmMain frame;
    frame.OpenFormLabelFile();

    QCOMPARE(gcLanguage, language);
    QCOMPARE(item(frame, "mnuFileLanguageEnglish")->isChecked(), english);
    QCOMPARE(item(frame, "mnuFileLanguageOther")->isChecked(), !english);
    QCOMPARE(frame.mcHelpFile,
             f.dir.path() + (english ? QStringLiteral("/HELP/VelmoraE.html") : QStringLiteral("/HELP/Velmora.html")));
    QCOMPARE(frame.mvFont.family(), QStringLiteral("Garuda"));
    QCOMPARE(frame.mvFont.pointSizeF(), 8.25);
    // No caption is set here.
    QCOMPARE(item(frame, "mnuRecordFirst")->text(), QStringLiteral("First"));
}

void LabelsTest::missingSettingRows()
{
    FrameFixture f(QStringLiteral("O"), sampleLabels(), QStringLiteral("Garuda"), 14);
    // A NULL in the Lang row falls back to English, although the fixture stored "O".
    goDatabase->execute(QStringLiteral("UPDATE FormLabel SET English = NULL WHERE ID = 'Lang'"));
    {
        frmMain frame;
        frame.OpenFormLabelFile();
        QCOMPARE(gcLanguage, QStringLiteral("E"));
        QVERIFY(item(frame, "mnuFileLanguageEnglish")->isChecked());
    }

    // With both setting rows gone, the language is English and the font keeps the value the frame
    // had before OpenFormLabelFile ran.
    goDatabase->execute(QStringLiteral("DELETE FROM FormLabel WHERE ID IN ('Lang', 'Font')"));
    frmMain frame;
    const QFont platformDefault = frame.mvFont;
    frame.OpenFormLabelFile();
    QCOMPARE(gcLanguage, QStringLiteral("E"));
    QCOMPARE(frame.GetWord(QStringLiteral("MR100")), QStringLiteral("&First"));
    QCOMPARE(frame.mvFont, platformDefault);
}

void LabelsTest::menuLabel()
{
    FrameFixture f(QStringLiteral("O"), sampleLabels());
    frmMain frame;
    frame.OpenFormLabelFile();
    frame.MenuLabel();

    // The language is "O", so each keyed item takes its Other text: "th-" plus the key, except
    // MR100, which takes the sample's Thai text.
    const std::pair<const char *, const char *> keyed[] = {
        {"mnuFile", "th-MF000"},          {"mnuFileExit", "th-MF999"},      {"mnuRecord", "th-MR000"},
        {"mnuRecordFirst", "แรก"},        {"mnuRecordPrevious", "th-MR200"}, {"mnuRecordNext", "th-MR300"},
        {"mnuRecordLast", "th-MR400"},    {"mnuRecordNew", "th-MR500"},     {"mnuRecordRestore", "th-MR600"},
        {"mnuRecordSave", "th-MR700"},    {"mnuRecordCorrect", "th-MR800"}, {"mnuRecordDelete", "th-MR900"},
        {"mnuRecordRefresh", "th-MR950"},
        {"mnuHelp", "th-MH000"},          {"mnuHelpContents", "th-MH100"},  {"mnuHelpAbout", "th-MH300"},
        // Items without a key keep their captions in both languages.
        {"mnuFileLanguage", "&Language"}, {"mnuFileLanguageEnglish", "&English"},
        {"mnuFileLanguageOther", "&Thai"}, {"mnuDefaultFonts", "&Fonts"}, {"mnuRecordClose", "Close"},
        {"mnuHelpSearchForHelpOn", "&Search For Help On..."},
    };
    for (const auto &[name, caption] : keyed)
        QCOMPARE(item(frame, name)->text(), QString::fromUtf8(caption));
    for (const char *picture : {"Picture1", "Picture2"})
        QCOMPARE(frame.findChild<QWidget *>(QString::fromLatin1(picture))->toolTip(), QStringLiteral("th-HZ008"));
    // The shortcuts stay with their items.
    QCOMPARE(item(frame, "mnuRecordFirst")->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    QCOMPARE(item(frame, "mnuRecordCorrect")->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));

    // A key without a row gives a blank caption.
    goDatabase->execute(QStringLiteral("DELETE FROM FormLabel WHERE ID = 'MH300'"));
    frame.MenuLabel();
    // A keyed item whose row is missing gets the same single-blank caption as GetWord returns for
    // a missing key.
    QCOMPARE(item(frame, "mnuHelpAbout")->text(), QStringLiteral(" "));
}

void LabelsTest::olderFileGetsTheRowsItLacks()
{
    // A file of an older release: a few labels, one with the user's own text.
    FrameFixture f(u"E"_qs, {{u"MF000"_qs, u"My File"_qs, u"แฟ้มของฉัน"_qs, {}}, {u"T2900"_qs, u"Codes"_qs, u"รหัส"_qs, {}}});
    // A user version of 1 marks the file as an older release, so startup must add the shipped rows
    // it lacks.
    goDatabase->setUserVersion(1);
    auto ids = [] {
        QStringList list;
        engine::Statement st = goDatabase->prepare(u"SELECT ID FROM FormLabel ORDER BY ID"_qs);
        while (st.step())
            list << st.text(0);
        return list;
    };
    QVERIFY(!ids().contains(u"MF100"_qs));

    // Showing the frame runs the startup path that adds the missing rows and raises the user
    // version.
    frmMain &frame = f.show();
    QStringList expected;
    for (const ShippedLabels::Row &row : ShippedLabels::rows())
        expected << row.id;
    expected.sort();
    // The sorted IDs must equal the shipped list exactly. So the two fixture rows are among the
    // shipped IDs, and no row is added twice.
    QCOMPARE(ids(), expected);
    QCOMPARE(goDatabase->userVersion(), engine::schema::kVersion);
    // The user's own texts stay; the new ones read as shipped.
    QCOMPARE(frame.GetWord(u"MF000"_qs), u"My File"_qs);
    QCOMPARE(frame.GetWord(u"MF100"_qs), ShippedLabels::find(u"MF100"_qs)->english);
    QCOMPARE(frame.findChild<QAction *>(u"mnuFileZipCode"_qs)->text(), ShippedLabels::find(u"MF100"_qs)->english);
    // The settings rows the file had stay as they were.
    QCOMPARE(frame.mvFont.family(), u"Loma"_qs);

    // A file of this release is left alone: a label removed by the user stays removed.
    goDatabase->execute(u"DELETE FROM FormLabel WHERE ID = 'MF100'"_qs);
    // The file is now at kVersion, so this call must not put back a row the user deleted.
    LabelTable::addMissingRows(*goDatabase);
    QVERIFY(!ids().contains(u"MF100"_qs));
}

QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"
