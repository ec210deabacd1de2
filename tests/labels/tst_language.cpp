// The language and font commands of the frame, with the real postal-code window.
#include "platform/ProgramState.h"
#include "engine/Database.h"
#include "engine/Statement.h"
#include "mainwindow/FrameFixture.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "zipcode/FrmZipCode.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateRowsModel.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using namespace testsupport;

namespace {

const char *const kMenuKeys[][2] = {
    {"mnuFile", "MF000"},          {"mnuFileExit", "MF999"},      {"mnuRecord", "MR000"},
    {"mnuRecordFirst", "MR100"},   {"mnuRecordPrevious", "MR200"}, {"mnuRecordNext", "MR300"},
    {"mnuRecordLast", "MR400"},    {"mnuRecordNew", "MR500"},     {"mnuRecordRestore", "MR600"},
    {"mnuRecordSave", "MR700"},    {"mnuRecordCorrect", "MR800"}, {"mnuRecordDelete", "MR900"},
    {"mnuRecordRefresh", "MR950"},
    {"mnuHelp", "MH000"},          {"mnuHelpContents", "MH100"},  {"mnuHelpAbout", "MH300"},
};

const char *const kWindowKeys[] = {"T2900", "FZ001", "FZ002", "FZ003", "FZ004", "FZ005", "FZ006", "HZ001",
                                   "HZ002", "HZ003", "HZ004", "HZ005", "HZ006", "HZ007", "TZ001", "TZ002",
                                   "TZ003", "TZ004", "TZ005", "TZ006", "ER02",  "ER03",  "ER04",  "ER05",
                                   "ER30"};

/// Every label the frame and the postal-code window read, "en-KEY" / "th-KEY".
QList<LabelRow> allLabels()
{
    QList<LabelRow> rows = frameLabels();
    for (const char *key : kWindowKeys) {
        const QString id = QString::fromLatin1(key);
        if (id != QLatin1String("T2900"))
            rows.append({id, QStringLiteral("en-") + id, QStringLiteral("th-") + id, {}});
    }
    return rows;
}

QList<ZipRow> thaiRows()
{
    return {
        {u"50000"_qs, u"เมืองเชียงใหม่"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"20000"_qs, u"เมืองชลบุรี"_qs, u"ชลบุรี"_qs, {}, {}},
        {u"63000"_qs, u"เมืองตาก"_qs, u"ตาก"_qs, {}, {}},
    };
}

QList<ZipRow> englishRows()
{
    return {
        {u"50000"_qs, u"Mueang Chiang Mai"_qs, u"Chiang Mai"_qs, {}, {}},
        {u"10100"_qs, u"Samphanthawong"_qs, u"Bangkok"_qs, {}, {}},
    };
}

/// A program folder whose database has both tables and every label, the real
/// frame and the postal-code window it opens.
struct LanguageFixture {
    TempSettings settings;
    ScriptedPlatform platform;
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<frmMain> frame;

    explicit LanguageFixture(const QString &language, const QString &face = u"Loma"_qs, double size = 10)
    {
        resetProgramState();
        setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(u"DATA"_qs);
        dbPath = makeDatabase(dir.path() + u"/DATA/Velmora.mdb"_qs, thaiRows(), englishRows(), language,
                              allLabels(), face, size);
        goDatabase = engine::Database::open(dbPath, password());
        gcDatabasePath = dbPath;
        frmMain::setChildFactory([] { return new FrmZipCode; });
    }

    ~LanguageFixture()
    {
        frame.reset();
        frmMain::setChildFactory({});
        resetProgramState();
    }

    /// Starts the frame as Main does (the database must be open).
    frmMain &start()
    {
        frame.reset();
        gcLanguage.clear();
        giToolbarCount = 0;
        frame = std::make_unique<frmMain>();
        goMainForm = frame.get();
        frame->show();
        return *frame;
    }

    /// Closes the frame (and the database with it) and starts it again on the same file.
    frmMain &restart()
    {
        if (!frame->close())
            qFatal("the frame refused to close");
        // The closed frame's window still holds cursors of the old database
        // object: both go before it does, as at the end of the program.
        frame.reset();
        goMainForm = nullptr;
        goDatabase = engine::Database::open(dbPath, password());
        return start();
    }

    FrmZipCode *window() const
    {
        const QList<QMdiSubWindow *> subs = frame->mdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<FrmZipCode *>(subs.first()->widget());
    }

    QAction *action(const char *name) const { return frame->findChild<QAction *>(QString::fromLatin1(name)); }

    /// A setting row of the label table, read through a fresh connection.
    QVariantList storedRow(const QString &id) const
    {
        auto db = engine::Database::open(dbPath, password());
        engine::Statement st = db->prepare(u"SELECT English, FontSize FROM FormLabel WHERE ID = ?1"_qs);
        st.bind(1, id);
        if (!st.step())
            return {};
        return {st.value(0), st.value(1)};
    }
};

/// Every keyed menu caption and both banner tooltips are `prefix` + key.
void checkMenus(const LanguageFixture &f, const QString &prefix)
{
    for (const auto &[name, key] : kMenuKeys)
        QCOMPARE(f.action(name)->text(), prefix + QString::fromLatin1(key));
    for (const char *picture : {"Picture1", "Picture2"})
        QCOMPARE(f.frame->findChild<QWidget *>(QString::fromLatin1(picture))->toolTip(), prefix + u"HZ008"_qs);
    // The unkeyed items read the same in both languages, and the shortcuts stay.
    QCOMPARE(f.action("mnuFileLanguage")->text(), u"&Language"_qs);
    QCOMPARE(f.action("mnuFileLanguageEnglish")->text(), u"&English"_qs);
    QCOMPARE(f.action("mnuFileLanguageOther")->text(), u"&Thai"_qs);
    QCOMPARE(f.action("mnuDefaultFonts")->text(), u"&Fonts"_qs);
    const std::pair<const char *, const char *> shortcuts[] = {
        {"mnuRecordFirst", "Ctrl+W"}, {"mnuRecordPrevious", "Ctrl+E"}, {"mnuRecordNext", "Ctrl+R"},
        {"mnuRecordLast", "Ctrl+T"},  {"mnuRecordNew", "Ctrl+N"},      {"mnuRecordRestore", "Ctrl+U"},
        {"mnuRecordSave", "Ctrl+S"},  {"mnuRecordCorrect", "Ctrl+A"},
    };
    for (const auto &[name, keys] : shortcuts)
        QCOMPARE(f.action(name)->shortcut(), QKeySequence(QString::fromLatin1(keys)));
}

/// Every caption of the postal-code window is `prefix` + key.
void checkWindow(FrmZipCode *w, const QString &prefix)
{
    const auto text = [&prefix](const char *key) { return prefix + QString::fromLatin1(key); };
    RecordForm *form = w->recordForm();
    QCOMPARE(w->windowTitle(), text("T2900"));
    const char *const labels[] = {"FZ001", "FZ002", "FZ003", "FZ004", "FZ005", "FZ006"};
    for (int i = 0; i < RecordForm::kLabelCount; ++i)
        QCOMPARE(form->Label1(i)->text(), text(labels[i]));
    QCOMPARE(form->Label1(4)->toolTip(), text("HZ002"));
    QCOMPARE(form->Label1(5)->toolTip(), text("HZ006"));
    QCOMPARE(w->SSTab1()->tabText(0), text("TZ001"));
    QCOMPARE(w->SSTab1()->tabText(1), text("TZ002"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(form->Option1(i)->text(), prefix + u"TZ00"_qs + QString::number(3 + i));
        QCOMPARE(form->Option1(i)->toolTip(), prefix + u"HZ00"_qs + QString::number(3 + i));
    }
    QCOMPARE(form->Command1()->text(), text("TZ006"));
    QCOMPARE(form->Command1()->toolTip(), text("HZ007"));
    QCOMPARE(w->stateTree()->tvwDB()->toolTip(), text("HZ001"));
    QCOMPARE(w->stateTree()->listModel()->columns(), (QStringList{text("FZ002"), text("FZ001"), text("FZ005")}));
}

/// The tree's root, its states and the record shown come from the table of `english`.
void checkTable(FrmZipCode *w, bool english)
{
    QTreeWidgetItem *root = w->stateTree()->root();
    QVERIFY(root);
    QCOMPARE(root->text(0), english ? u"Province"_qs : u"จังหวัด"_qs);
    QStringList states;
    for (int i = 0; i < root->childCount(); ++i)
        states << root->child(i)->text(0);
    states.sort();
    QStringList expected = english ? QStringList{u"Bangkok"_qs, u"Chiang Mai"_qs}
                                   : QStringList{u"ชลบุรี"_qs, u"ตาก"_qs, u"เชียงใหม่"_qs};
    expected.sort();
    QCOMPARE(states, expected);
    // Code order: the first record of each table.
    QCOMPARE(w->recordForm()->txtFields(0)->text(), english ? u"10100"_qs : u"20000"_qs);
}

QFont fontOf(const QString &face, double size)
{
    QFont font(face);
    font.setPointSizeF(size);
    return font;
}

/// The shared font reached every control of the window, face and size: the
/// finder and its list, the tab row, the tree and the list of a province,
/// the labels, the fields, the options, the search box and its button.
void checkFonts(FrmZipCode *w, const QString &face, double size)
{
    // Every control of the record form, and the others.
    QList<QWidget *> controls = w->recordForm()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QVERIFY(controls.size() >= RecordForm::kLabelCount + RecordForm::kFieldCount + 5);
    controls << w->stateTree()->tvwDB() << w->stateTree()->lvwDB() << w->SSTab1()->tabBar()
             << w->placeFinder()->findBox() << w->placeFinder()->placeList() << w->placeFinder()->checkButton();
    for (QWidget *control : controls) {
        QCOMPARE(control->font().family(), face);
        QCOMPARE(control->font().pointSizeF(), size);
    }
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void languageCommand_data();
    void languageCommand();
    void sameLanguageReloadsTheWindow();
    void commandsWithNoChildOpen();

    void fontChosen();
    void fontCancelChangesNothing();
    void fontDialogOpensOnStoredFaceAndLastSize();
};

void LanguageTest::languageCommand_data()
{
    QTest::addColumn<QString>("startLanguage");
    QTest::addColumn<bool>("toEnglish");
    QTest::addRow("Thai to English") << u"O"_qs << true;
    QTest::addRow("English to Thai") << u"E"_qs << false;
    QTest::addRow("unknown code to English") << u"x"_qs << true;
}

void LanguageTest::languageCommand()
{
    QFETCH(QString, startLanguage);
    QFETCH(bool, toEnglish);
    LanguageFixture f(startLanguage);
    f.start();
    const QString prefix = toEnglish ? u"en-"_qs : u"th-"_qs;
    const QString code = toEnglish ? u"E"_qs : u"O"_qs;
    const QString help = f.dir.path() + (toEnglish ? u"/HELP/VelmoraE.html"_qs : u"/HELP/Velmora.html"_qs);

    f.action(toEnglish ? "mnuFileLanguageEnglish" : "mnuFileLanguageOther")->trigger();

    QCOMPARE(gcLanguage, code);
    QCOMPARE(f.storedRow(u"Lang"_qs).value(0).toString(), code);
    QCOMPARE(f.action("mnuFileLanguageEnglish")->isChecked(), toEnglish);
    QCOMPARE(f.action("mnuFileLanguageOther")->isChecked(), !toEnglish);
    QCOMPARE(f.frame->mcHelpFile, help);
    checkMenus(f, prefix);
    checkWindow(f.window(), prefix);
    checkTable(f.window(), toEnglish);
    QVERIFY(f.platform.messages.isEmpty());
    // Qt's own buttons and dialogs follow: Thai from the program's translation.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), toEnglish ? u"&Yes"_qs : u"ใช่ (&Y)"_qs);
    QCOMPARE(QCoreApplication::translate("QFontDialog", "Select Font"), toEnglish ? u"Select Font"_qs : u"เลือกแบบอักษร"_qs);

    f.action("mnuHelpContents")->trigger();
    QCOMPARE(f.platform.helpShown, QStringList{help});

    // The banner takes the new language's set from its next tick.
    f.frame->Timer1_Timer();
    QCOMPARE(f.frame->findChild<QWidget *>(u"Picture2"_qs)->isVisible(), toEnglish);
    QCOMPARE(f.frame->findChild<QWidget *>(u"Picture1"_qs)->isVisible(), !toEnglish);

    // The next start comes up in the chosen language without being asked.
    f.restart();
    QCOMPARE(gcLanguage, code);
    QCOMPARE(f.action("mnuFileLanguageEnglish")->isChecked(), toEnglish);
    checkMenus(f, prefix);
    checkWindow(f.window(), prefix);
    checkTable(f.window(), toEnglish);
}

void LanguageTest::sameLanguageReloadsTheWindow()
{
    LanguageFixture f(u"E"_qs);
    f.start();
    // Changes made behind the window's back show only after a reload.
    goDatabase->execute(u"UPDATE FormLabel SET English = 'Codes' WHERE ID = 'TZ001'"_qs);
    goDatabase->execute(u"UPDATE FormLabel SET English = 'File!' WHERE ID = 'MF000'"_qs);
    goDatabase->execute(u"INSERT INTO ZipCodeE (ZipCode, City, State) VALUES ('01000', 'Nowhere', 'Atlantis')"_qs);
    goDatabase->execute(u"UPDATE FormLabel SET English = 'X' WHERE ID = 'Lang'"_qs);

    f.action("mnuFileLanguageEnglish")->trigger();

    QCOMPARE(f.storedRow(u"Lang"_qs).value(0).toString(), u"E"_qs);
    QCOMPARE(f.action("mnuFile")->text(), u"File!"_qs);
    FrmZipCode *w = f.window();
    QCOMPARE(w->SSTab1()->tabText(0), u"Codes"_qs);
    QCOMPARE(w->recordForm()->txtFields(0)->text(), u"01000"_qs);
    QTreeWidgetItem *root = w->stateTree()->root();
    QStringList states;
    for (int i = 0; i < root->childCount(); ++i)
        states << root->child(i)->text(0);
    QVERIFY2(states.contains(u"Atlantis"_qs), qPrintable(states.join(u',')));
}

void LanguageTest::commandsWithNoChildOpen()
{
    LanguageFixture f(u"E"_qs);
    f.start();
    f.frame->mnuRecordClose_Click();
    QTRY_VERIFY(f.window() == nullptr);

    f.action("mnuFileLanguageOther")->trigger();
    QCOMPARE(gcLanguage, u"O"_qs);
    QCOMPARE(f.storedRow(u"Lang"_qs).value(0).toString(), u"O"_qs);
    QCOMPARE(f.action("mnuHelp")->text(), u"th-MH000"_qs);
    QVERIFY(f.action("mnuFileLanguageOther")->isChecked());

    f.platform.fontChoices.enqueue(fontOf(u"Norasi"_qs, 13));
    f.action("mnuDefaultFonts")->trigger();
    QCOMPARE(f.frame->mvFont.family(), u"Norasi"_qs);
    QCOMPARE(f.storedRow(u"Font"_qs), (QVariantList{u"Norasi"_qs, 13.0}));

    f.action("mnuFileLanguageEnglish")->trigger();
    QCOMPARE(f.action("mnuHelp")->text(), u"en-MH000"_qs);
    QVERIFY(f.platform.messages.isEmpty());
    QVERIFY(f.frame->isVisible());
}

void LanguageTest::fontChosen()
{
    LanguageFixture f(u"O"_qs, u"Loma"_qs, 10);
    f.start();
    FrmZipCode *w = f.window();
    const QFont menuFont = f.frame->menuBar()->font();
    const QString menuCaption = f.action("mnuFile")->text();

    f.platform.fontChoices.enqueue(fontOf(u"Norasi"_qs, 20.5));
    f.action("mnuDefaultFonts")->trigger();

    QCOMPARE(f.frame->mvFont.family(), u"Norasi"_qs);
    QCOMPARE(f.frame->mvFont.pointSizeF(), 20.5);
    QCOMPARE(f.storedRow(u"Font"_qs), (QVariantList{u"Norasi"_qs, 20.5}));
    checkFonts(w, u"Norasi"_qs, 20.5);
    checkWindow(w, u"th-"_qs);
    QCOMPARE(f.frame->menuBar()->font(), menuFont);
    QCOMPARE(f.action("mnuFile")->text(), menuCaption);

    // The next start shows the same font, on the same controls.
    f.restart();
    QCOMPARE(f.frame->mvFont.family(), u"Norasi"_qs);
    QCOMPARE(f.frame->mvFont.pointSizeF(), 20.5);
    checkFonts(f.window(), u"Norasi"_qs, 20.5);
}

void LanguageTest::fontCancelChangesNothing()
{
    LanguageFixture f(u"E"_qs, u"Garuda"_qs, 12);
    f.start();
    FrmZipCode *w = f.window();

    f.action("mnuDefaultFonts")->trigger(); // no choice queued: Cancel

    // The dialog opens on the font in use, size and all.
    QCOMPARE(f.platform.fontDialogStarts.size(), 1);
    QCOMPARE(f.platform.fontDialogStarts[0].pointSizeF(), 12.0);
    QCOMPARE(f.frame->mvFont.family(), u"Garuda"_qs);
    QCOMPARE(f.frame->mvFont.pointSizeF(), 12.0);
    QCOMPARE(f.storedRow(u"Font"_qs), (QVariantList{u"Garuda"_qs, 12.0}));
    checkFonts(w, u"Garuda"_qs, 12);

    // Cancel does not move the size the dialog opens with either.
    f.action("mnuDefaultFonts")->trigger();
    QCOMPARE(f.platform.fontDialogStarts[1].pointSizeF(), 12.0);

    // OK on the font as it opened changes nothing either.
    const QFont opened = f.platform.fontDialogStarts[1];
    f.platform.fontChoices.enqueue(opened);
    f.action("mnuDefaultFonts")->trigger();
    QCOMPARE(f.frame->mvFont.family(), u"Garuda"_qs);
    QCOMPARE(f.frame->mvFont.pointSizeF(), 12.0);
    QCOMPARE(f.storedRow(u"Font"_qs), (QVariantList{u"Garuda"_qs, 12.0}));
    checkFonts(w, u"Garuda"_qs, 12);
    // It opens on the face's upright regular style, whatever the face lists first.
    QCOMPARE(opened.weight(), QFont::Normal);
    QCOMPARE(opened.style(), QFont::StyleNormal);
}

void LanguageTest::fontDialogOpensOnStoredFaceAndLastSize()
{
    LanguageFixture f(u"E"_qs, u"  Garuda  "_qs, 12);
    f.start();

    f.platform.fontChoices.enqueue(fontOf(u"Waree"_qs, 14));
    f.action("mnuDefaultFonts")->trigger();
    // The name stored back is the dialog's: the blanks are gone.
    QCOMPARE(f.storedRow(u"Font"_qs), (QVariantList{u"Waree"_qs, 14.0}));

    // Another copy changes the row; the dialog opens on its face, with the size chosen here.
    goDatabase->execute(u"UPDATE FormLabel SET English = ' Purisa ', FontSize = 30 WHERE ID = 'Font'"_qs);
    f.action("mnuDefaultFonts")->trigger(); // Cancel

    QCOMPARE(f.platform.fontDialogStarts.size(), 2);
    QCOMPARE(f.platform.fontDialogStarts[0].family(), u"Garuda"_qs);
    QCOMPARE(f.platform.fontDialogStarts[0].pointSizeF(), 12.0);
    QCOMPARE(f.platform.fontDialogStarts[1].family(), u"Purisa"_qs);
    QCOMPARE(f.platform.fontDialogStarts[1].pointSizeF(), 14.0);
    QCOMPARE(f.storedRow(u"Font"_qs), (QVariantList{u" Purisa "_qs, 30.0}));
    QCOMPARE(f.frame->mvFont.family(), u"Waree"_qs);
    QCOMPARE(f.frame->mvFont.pointSizeF(), 14.0);
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
