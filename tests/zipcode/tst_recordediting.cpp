// The record commands of the postal-code window, driven through the frame's
// toolbar as a user would, with every outcome read back from the file through
// a second connection.
#include "ZipFixture.h"
#include "engine/LockHolder.h"
#include "support/TestServer.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/StateRowsModel.h"
#include "zipcode/StateTree.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace testsupport;

namespace {

// The table every case reads back through readTable. The second argument of ZipFixture fills it,
// and the first fills the table shown in the other language: with a Thai row 10500 given first,
// the language move in windowMovesLeaveTheRecordFirst shows 10500.
const QString kTable = u"ZipCodeE"_qs;

// The enabled state of First, Previous, Next, Last.
QList<bool> navStates(const ZipFixture &fx)
{
    // mid(0, 4) keeps only the four move buttons, so later toolbar buttons never enter the
    // comparisons. The result compares directly against a QList of four bools, such as {false,
    // false, true, true} for a cursor on its first record.
    return fx.buttons().mid(0, 4);
}

// Changes the 37000 row through another connection, as another copy would.
void changeNoteElsewhere(const QString &path, const QString &note)
{
    // A second handle with the same password, separate from the window's own database. Writing
    // through it makes the stored row differ from what the window's cursor read, and that
    // difference is what makes a later save be refused.
    auto other = engine::Database::open(path, password());
    // Only Note changes, so the code and city the window shows still match the file. The expected
    // table line for row 1 then ends in the given note instead of <null>. The other handle closes
    // when the function returns.
    other->prepare(u"UPDATE ZipCodeE SET Note = ? WHERE ZipCode = '37000'"_qs).bind(1, note).run();
}

// Moves the window's cursor to the 37000 record the way `how` names, without
// any record command: the search box, or the browse tab and back with the
// list row of 37000 remembered.
void moveByTheWindow(FrmZipCode *w, const QString &how, const QString &code = u"37000"_qs,
                     const QString &city = u"Mueang Amnat"_qs)
{
    // Any value other than "search" takes the list path; callers pass "tab" for it.
    if (how == u"search") {
        search(w, code);
    } else {
        // The list click remembers city and code. Setting index 0 and then 1 makes two real tab
        // changes. Setting 1 alone while the record tab already shows would change nothing, and
        // the remembered row would never be applied.
        w->lvwDB_ItemClick(city, code);
        w->SSTab1()->setCurrentIndex(0);
        w->SSTab1()->setCurrentIndex(1);
    }
}

// Brings the window on the 37000 record into the state named `from`.
void enterState(ZipFixture &fx, const QString &from)
{
    // Every state starts on 37000, one Next from the first record, 10100. The tables below expect
    // this order from editRows: 10100, 37000, 50000 Mueang Chiang Mai, 50000 San Sai, 63000,
    // 82000.
    FrmZipCode *w = fx.window();
    // QVERIFY and QCOMPARE only return from this helper when they fail. Callers check
    // QTest::currentTestFailed() afterwards so they do not go on in a wrong state.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    // "Correcting", "CorrectingChanged", "CorrectingTyped" and "CorrectingCodeMarked" all open a
    // correction. Every name but plain "Correcting" also types into the city, so leaving the
    // record has a change to ask about. The city ends as exactly "Typed City", as the expected
    // rows show.
    if (from.startsWith(u"Correcting")) {
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        if (from != u"Correcting") {
            tabInto(w, 1);
            typeKeys(u"Typed City"_qs);
        }
        if (from == u"CorrectingCodeMarked") {
            // Field entry never leaves this mark outside adding; the save still guards against it.
            w->recordForm()->txtFields(0)->setDataChanged(true);
        }
    } else if (from.startsWith(u"Adding")) {
        // New must leave the focus in field 0, because the code for AddingTyped and AddingWhole is
        // typed with no click.
        QVERIFY(fx.trigger(u"tbrNew"_qs));
        QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(0));
        // AddingNoCode skips the code but still types a city. That gives the save a record with a
        // district and no code.
        if (from == u"AddingTyped" || from == u"AddingWhole")
            typeKeys(u"99999"_qs);
        // Every adding name but plain "Adding" types a city. AddingWhole alone also types a
        // province, which makes it the only adding state complete enough to store.
        if (from != u"Adding") {
            clickField(w, 1);
            typeKeys(u"Typed City"_qs);
        }
        if (from == u"AddingWhole") {
            clickField(w, 2);
            typeKeys(u"Typed State"_qs);
        }
    }
    // Messages raised on the way in are dropped, so callers compare only the prompts of the
    // command they trigger.
    fx.platform.messages.clear();
}

} // namespace

// Each case builds its own ZipFixture and opens the window itself. Answers to questions are queued
// in fx.platform.answers before the command that asks. Prompts, styles, beeps and pointer changes
// are read from fx.platform afterwards, and the table is read from the file.
class TestRecordEditing : public QObject {
    Q_OBJECT
private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    // Each _data slot feeds the slot of the same name through QFETCH, and every row runs on a
    // fresh fixture.
    void editingStateTable_data();
    void editingStateTable();
    void movesRefreshAtTheEnds();
    void correctIsRefusedOnAnEmptyCursorAndWhileAdding();
    void saveIntoAnEmptyTable();
    void saveRefusesARecordThatMakesNoSense_data();
    void saveRefusesARecordThatMakesNoSense();
    void failedStoreKeepsTheCorrectionOpen();
    void askToSaveYesWithAFailingStore();
    void deleteMovesOn_data();
    void deleteMovesOn();
    void recordLockedByAnotherProcess();
    void windowMovesLeaveTheRecordFirst_data();
    void windowMovesLeaveTheRecordFirst();
    void commandsFollowEveryReload_data();
    void commandsFollowEveryReload();
    void browseListFollowsSavesAndDeletes();
    void everyWayOfClosingAsksFirst_data();
    void everyWayOfClosingAsksFirst();
    void recordShortcutsAndEditingKeys_data();
    void recordShortcutsAndEditingKeys();
    void storageFailureSaidInTheLanguageShown_data();
    void storageFailureSaidInTheLanguageShown();
};

// One row per move of the editing state: the state entered, the toolbar command, the scripted
// answer, the ids asked, then the state, code, city and table change expected afterwards.
void TestRecordEditing::editingStateTable_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer"); // 0: none scripted
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("table"); // none, corrected, added, deleted

    // The answers are stored as int to fit an int column. 0 means nothing is queued, and the run
    // then expects no question.
    const int yes = MsgAnswer::Yes;
    const int no = MsgAnswer::No;
    const QStringList none;
    const QStringList er05{u"ER05"_qs};
    const QStringList er04{u"ER04"_qs};
    // The lambda only shortens QTest::newRow, so each row reads as a name followed by its values.
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    row("browsing correct") << u"Browsing"_qs << u"tbrCorrect"_qs << 0 << none << u"Correcting"_qs << u"37000"_qs
                            << u"Mueang Amnat"_qs << u"none"_qs;
    row("browsing new") << u"Browsing"_qs << u"tbrNew"_qs << 0 << none << u"Adding"_qs << QString() << QString()
                        << u"none"_qs;
    // Delete asks ER04 every time. No leaves 37000 current and the table whole. Yes removes 37000
    // and shows the record after it, 50000 Mueang Chiang Mai.
    row("browsing delete no") << u"Browsing"_qs << u"tbrDelete"_qs << no << er04 << u"Browsing"_qs << u"37000"_qs
                              << u"Mueang Amnat"_qs << u"none"_qs;
    row("browsing delete yes") << u"Browsing"_qs << u"tbrDelete"_qs << yes << er04 << u"Browsing"_qs << u"50000"_qs
                               << u"Mueang Chiang Mai"_qs << u"deleted"_qs;

    // CorrectingChanged takes enterState's general correcting path: the correction opens and
    // "Typed City" is typed into the city.
    row("correcting save") << u"CorrectingChanged"_qs << u"tbrSave"_qs << 0 << none << u"Browsing"_qs << u"37000"_qs
                           << u"Typed City"_qs << u"corrected"_qs;
    // The code marked as changed makes the save refuse with ER02. The window browses 37000 with
    // its stored city again, and nothing is written.
    row("correcting save, code marked") << u"CorrectingCodeMarked"_qs << u"tbrSave"_qs << 0 << QStringList{u"ER02"_qs}
                                        << u"Browsing"_qs << u"37000"_qs << u"Mueang Amnat"_qs << u"none"_qs;
    row("correcting restore") << u"CorrectingChanged"_qs << u"tbrRestore"_qs << 0 << none << u"Browsing"_qs
                              << u"37000"_qs << u"Mueang Amnat"_qs << u"none"_qs;
    // Moving off a changed correction asks ER05. With Yes the typed city is stored and the move
    // goes on; with No the typing is dropped and the move still happens. For example, Previous
    // from 37000 shows 10100.
    row("correcting next yes") << u"CorrectingChanged"_qs << u"tbrNext"_qs << yes << er05 << u"Browsing"_qs
                               << u"50000"_qs << u"Mueang Chiang Mai"_qs << u"corrected"_qs;
    row("correcting previous no") << u"CorrectingChanged"_qs << u"tbrPrevious"_qs << no << er05 << u"Browsing"_qs
                                  << u"10100"_qs << u"Samphanthawong"_qs << u"none"_qs;
    row("correcting first yes") << u"CorrectingChanged"_qs << u"tbrFirst"_qs << yes << er05 << u"Browsing"_qs
                                << u"10100"_qs << u"Samphanthawong"_qs << u"corrected"_qs;
    row("correcting last no") << u"CorrectingChanged"_qs << u"tbrLast"_qs << no << er05 << u"Browsing"_qs
                              << u"82000"_qs << u"Takua Pa"_qs << u"none"_qs;
    row("correcting new yes") << u"CorrectingChanged"_qs << u"tbrNew"_qs << yes << er05 << u"Adding"_qs
                              << QString() << QString() << u"corrected"_qs;
    // Close ends in "Closed" whatever the answer; only the table tells Yes from No.
    row("correcting close yes") << u"CorrectingChanged"_qs << u"tbrClose"_qs << yes << er05 << u"Closed"_qs
                                << QString() << QString() << u"corrected"_qs;
    row("correcting close no") << u"CorrectingChanged"_qs << u"tbrClose"_qs << no << er05 << u"Closed"_qs
                               << QString() << QString() << u"none"_qs;
    // A correction opened but not typed in moves and closes without ER05.
    row("unchanged correction, next") << u"Correcting"_qs << u"tbrNext"_qs << 0 << none << u"Browsing"_qs
                                      << u"50000"_qs << u"Mueang Chiang Mai"_qs << u"none"_qs;
    row("unchanged correction, close") << u"Correcting"_qs << u"tbrClose"_qs << 0 << none << u"Closed"_qs
                                       << QString() << QString() << u"none"_qs;
    // Delete during a correction asks ER04 and, with Yes, removes 37000. The window shows 50000
    // while the expected state stays "Correcting".
    row("correcting delete yes") << u"CorrectingChanged"_qs << u"tbrDelete"_qs << yes << er04 << u"Correcting"_qs
                                 << u"50000"_qs << u"Mueang Chiang Mai"_qs << u"deleted"_qs;

    // Only AddingWhole has code, city and province, so only it stores, as the last table line.
    row("adding save") << u"AddingWhole"_qs << u"tbrSave"_qs << 0 << none << u"Browsing"_qs << u"99999"_qs
                       << u"Typed City"_qs << u"added"_qs;
    // A record without its code, district or province is refused and stays open as typed.
    row("adding save without province") << u"AddingTyped"_qs << u"tbrSave"_qs << 0 << QStringList{u"ER55"_qs}
                                        << u"Adding"_qs << u"99999"_qs << u"Typed City"_qs << u"none"_qs;
    row("adding save without code") << u"AddingNoCode"_qs << u"tbrSave"_qs << 0 << QStringList{u"ER55"_qs}
                                    << u"Adding"_qs << QString() << u"Typed City"_qs << u"none"_qs;
    // Restore, moves and Close from an unsaved new record ask nothing and store nothing. Restore
    // returns to 37000, the record shown before New, and Next lands on 50000, the record after it.
    row("adding restore") << u"AddingTyped"_qs << u"tbrRestore"_qs << 0 << none << u"Browsing"_qs << u"37000"_qs
                          << u"Mueang Amnat"_qs << u"none"_qs;
    row("adding next") << u"AddingTyped"_qs << u"tbrNext"_qs << 0 << none << u"Browsing"_qs << u"50000"_qs
                       << u"Mueang Chiang Mai"_qs << u"none"_qs;
    row("adding last") << u"AddingTyped"_qs << u"tbrLast"_qs << 0 << none << u"Browsing"_qs << u"82000"_qs
                       << u"Takua Pa"_qs << u"none"_qs;
    row("adding close") << u"AddingTyped"_qs << u"tbrClose"_qs << 0 << none << u"Closed"_qs << QString()
                        << QString() << u"none"_qs;
    // New, Correct and a confirmed Delete during adding all keep the window in "Adding" and write
    // nothing. New clears the fields, while Correct and Delete keep 99999 as typed.
    row("adding new") << u"AddingTyped"_qs << u"tbrNew"_qs << 0 << none << u"Adding"_qs << QString() << QString()
                      << u"none"_qs;
    row("adding correct") << u"AddingTyped"_qs << u"tbrCorrect"_qs << 0 << none << u"Adding"_qs << u"99999"_qs
                          << u"Typed City"_qs << u"none"_qs;
    row("adding delete yes") << u"AddingTyped"_qs << u"tbrDelete"_qs << yes << er04 << u"Adding"_qs << u"99999"_qs
                             << u"Typed City"_qs << u"none"_qs;
}

// Plays one row of the table: enters the state, triggers the command, then checks prompts, message
// styles, state, fields, Save and Restore, and the file.
void TestRecordEditing::editingStateTable()
{
    QFETCH(QString, from);
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QStringList, asked);
    QFETCH(QString, state);
    QFETCH(QString, code);
    QFETCH(QString, city);
    QFETCH(QString, table);

    // editRows fills only the English table here, and the other language's table is left empty.
    ZipFixture fx({}, editRows());
    QVERIFY(fx.open());
    enterState(fx, from);
    // enterState already failed inside the helper; going on would check a state that was never
    // reached.
    if (QTest::currentTestFailed())
        return;
    if (answer)
        fx.platform.answers.enqueue(answer);

    // trigger must return true, so the command has to be enabled in the state entered.
    QVERIFY(fx.trigger(command));

    FrmZipCode *w = fx.window();
    // englishTexts turns ids into the English prompts, which read as "en-" followed by the id, as
    // the style checks below compare them.
    QCOMPARE(fx.platform.prompts(), englishTexts(asked));
    // Each shown message must carry the style of its own id. A prompt other than ER04, ER05 or
    // ER55 must carry style 0.
    for (const auto &shown : std::as_const(fx.platform.messages))
        QCOMPARE(shown.style, shown.prompt == u"en-ER04"_qs   ? 292
                              : shown.prompt == u"en-ER05"_qs ? 36
                              : shown.prompt == u"en-ER55"_qs ? 48
                                                              : 0);
    // After Close, fx.window() gives null. Then only the state and the table are checked, and the
    // field checks are skipped.
    QCOMPARE(editingState(w), state);
    if (w) {
        QCOMPARE(fieldText(w, 0), code);
        QCOMPARE(fieldText(w, 1), city);
        // Save and Restore follow the flags.
        const bool open = state != u"Browsing";
        QCOMPARE(fx.action(u"tbrSave"_qs)->isEnabled(), open);
        QCOMPARE(fx.action(u"tbrRestore"_qs)->isEnabled(), open);
        // The changed flag may be set only while a record is open. !flag || open fails just for a
        // changed flag while browsing.
        QVERIFY(!w->commands().mbChangedFlag || open);
    }

    // Index 1 is the 37000 row, because 10100 is row 0. A correction changes only its city, so
    // province Amnat Charoen and the two <null> columns stay.
    QStringList expected = tableLines(editRows());
    if (table == u"corrected")
        expected[1] = u"37000|Typed City|Amnat Charoen|<null>|<null>"_qs;
    else if (table == u"added")
        expected << u"99999|Typed City|Typed State|<null>|<null>"_qs;
    else if (table == u"deleted")
        expected.removeAt(1);
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

// Shows that Previous and Next update the move buttons only when they run off an end, while First
// and Last update at once.
void TestRecordEditing::movesRefreshAtTheEnds()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    // The window opens on 10100 with all four enabled: nothing has marked the first record yet.
    const QList<bool> all{true, true, true, true};
    const QList<bool> atFirst{false, false, true, true};
    const QList<bool> atLast{true, true, false, false};
    QCOMPARE(navStates(fx), all);

    // Previous on the first record beeps and disables First and Previous.
    QVERIFY(fx.trigger(u"tbrPrevious"_qs));
    // The cursor stays on 10100. A beep, with no message, is the only sign of running off.
    QCOMPARE(fx.platform.beeps, 1);
    QCOMPARE(fieldText(w, 0), u"10100"_qs);
    QCOMPARE(navStates(fx), atFirst);
    // With Previous disabled, trigger returns false and nothing runs, so the beep count stays 1.
    QVERIFY(!fx.trigger(u"tbrPrevious"_qs));

    // Back towards the first record: Previous stays enabled until it runs off.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrPrevious"_qs));
    QCOMPARE(fieldText(w, 0), u"10100"_qs);
    // Previous reached 10100 without running past it, so nothing disabled First and Previous.
    QCOMPARE(navStates(fx), all);
    QCOMPARE(fx.platform.beeps, 1);

    // Last and First refresh at their end through the cursor's notification.
    QVERIFY(fx.trigger(u"tbrLast"_qs));
    QCOMPARE(fieldText(w, 0), u"82000"_qs);
    QCOMPARE(navStates(fx), atLast);
    QVERIFY(fx.trigger(u"tbrFirst"_qs));
    QCOMPARE(navStates(fx), atFirst);

    // Next from the last-but-one leaves Next and Last enabled; a further Next beeps.
    QVERIFY(fx.trigger(u"tbrLast"_qs));
    // From 82000, Previous lands on 63000 and re-enables everything. The Next back to 82000 does
    // not run off, so Next and Last stay enabled until the further Next beeps.
    QVERIFY(fx.trigger(u"tbrPrevious"_qs));
    QCOMPARE(fieldText(w, 0), u"63000"_qs);
    QCOMPARE(navStates(fx), all);
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 0), u"82000"_qs);
    QCOMPARE(navStates(fx), all);
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fx.platform.beeps, 2);
    QCOMPARE(fieldText(w, 1), u"Takua Pa"_qs);
    QCOMPARE(navStates(fx), atLast);
    // Running off either end raises no message box at all.
    QVERIFY(fx.platform.messages.isEmpty());
}

// On an empty table, Correct does nothing and gives no message; during adding it keeps the new
// record as typed.
void TestRecordEditing::correctIsRefusedOnAnEmptyCursorAndWhileAdding()
{
    ZipFixture fx({}, {});
    FrmZipCode *w = fx.open();
    // trigger returns true, so Correct is enabled even with no record; the refusal happens inside
    // the command.
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(editingState(w), u"Browsing"_qs);

    QVERIFY(fx.trigger(u"tbrNew"_qs));
    typeKeys(u"10110"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(editingState(w), u"Adding"_qs);
    // The cursor itself is still in AddNew mode, so the new record was not turned into a
    // correction.
    QCOMPARE(w->Data1().recordset()->editMode(), engine::Recordset::EditMode::AddNew);
    QCOMPARE(fieldText(w, 0), u"10110"_qs);
    QVERIFY(fx.platform.messages.isEmpty());

    // Leaving the new record by a move drops it, as Restore would.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(w->Data1().recordset()->editMode(), engine::Recordset::EditMode::None);
    QCOMPARE(fieldText(w, 0), QString());
    QVERIFY(readTable(fx.dbPath, kTable).isEmpty());
}

// Fills a new record with keys alone and stores it as the table's first and only row.
void TestRecordEditing::saveIntoAnEmptyTable()
{
    ZipFixture fx({}, {});
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    // Enter moves on from field to field (the look-up has no table to look in).
    typeKeys(u"10110"_qs);
    // Four Returns in all: code to city, city to province, province to field 3, and field 3, left
    // empty, to the note in field 4.
    pressKey(Qt::Key_Return);
    typeKeys(u"Khlong Toei"_qs);
    pressKey(Qt::Key_Return);
    typeKeys(u"Bangkok"_qs);
    pressKey(Qt::Key_Return);
    pressKey(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(4));
    typeKeys(u"first"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));

    QVERIFY(fx.platform.messages.isEmpty());
    QCOMPARE(editingState(w), u"Browsing"_qs);
    // The untouched field 3 is stored as <null>, not as an empty string.
    QCOMPARE(readTable(fx.dbPath, kTable), QStringList{u"10110|Khlong Toei|Bangkok|<null>|first"_qs});
    QCOMPARE(w->Data1().recordset()->RecordCount(), 1);
    QCOMPARE(fieldText(w, 0), u"10110"_qs);
    QCOMPARE(fieldText(w, 4), u"first"_qs);
    // After the save the focus goes back to field 0 and the cursor counts one record.
    QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(0));

    // It is the only record, first and last at once: no move is offered.
    QCOMPARE(navStates(fx), (QList<bool>{false, false, false, false}));
    QCOMPARE(fieldText(w, 1), u"Khlong Toei"_qs);
}

// Each row types code, city and province into a new record and says whether the save stores it,
// and if not, which field gets the focus. The asked prompts are full texts, compared without
// englishTexts.
void TestRecordEditing::saveRefusesARecordThatMakesNoSense_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("answer"); // to the question about the code; 0 none
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("focus"); // the field to mend, when refused

    const QStringList er55{u"en-ER55"_qs};
    // Thai digits are accepted, and the stored line holds the code as typed, without conversion to
    // Latin digits.
    QTest::newRow("whole") << u"10110"_qs << u"Khlong Toei"_qs << u"Bangkok"_qs << QStringList{} << 0 << true << -1;
    QTest::newRow("Thai digits") << u"๑๐๑๑๐"_qs << u"Khlong Toei"_qs << u"Bangkok"_qs << QStringList{} << 0 << true
                                 << -1;
    // Blanks count as empty: a code of spaces is refused like a missing one, with ER55 and the
    // focus on field 0.
    QTest::newRow("code of blanks") << u"   "_qs << u"Khlong Toei"_qs << u"Bangkok"_qs << er55 << 0 << false << 0;
    QTest::newRow("no district") << u"10110"_qs << QString() << u"Bangkok"_qs << er55 << 0 << false << 1;
    QTest::newRow("district of blanks") << u"10110"_qs << u"  "_qs << u"Bangkok"_qs << er55 << 0 << false << 1;
    QTest::newRow("no province") << u"10110"_qs << u"Khlong Toei"_qs << QString() << er55 << 0 << false << 2;
    // Letters or six digits do not refuse at once; ER56 asks with the code appended. No refuses
    // with the focus on the code, and Yes stores the code as typed.
    QTest::newRow("letters in the code, no") << u"ABC1"_qs << u"Khlong Toei"_qs << u"Bangkok"_qs
                                            << QStringList{u"en-ER56 ABC1"_qs} << int(MsgAnswer::No) << false << 0;
    QTest::newRow("letters in the code, yes") << u"ABC1"_qs << u"Khlong Toei"_qs << u"Bangkok"_qs
                                             << QStringList{u"en-ER56 ABC1"_qs} << int(MsgAnswer::Yes) << true << -1;
    QTest::newRow("six digits, no") << u"101100"_qs << u"Khlong Toei"_qs << u"Bangkok"_qs
                                   << QStringList{u"en-ER56 101100"_qs} << int(MsgAnswer::No) << false << 0;
}

// Types the three fields of a new record, saves, and checks either the stored line or the open
// record left for mending.
void TestRecordEditing::saveRefusesARecordThatMakesNoSense()
{
    QFETCH(QString, code);
    QFETCH(QString, city);
    QFETCH(QString, state);
    QFETCH(QStringList, asked);
    QFETCH(int, answer);
    QFETCH(bool, stored);
    QFETCH(int, focus);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    const QStringList typed{code, city, state};
    for (int i = 0; i < 3; ++i) {
        // An empty QString types nothing, so "no district" and "no province" leave their fields
        // blank.
        clickField(w, i);
        typeKeys(typed.at(i));
    }
    if (answer)
        fx.platform.answers.enqueue(answer);
    QVERIFY(fx.trigger(u"tbrSave"_qs));

    QCOMPARE(fx.platform.prompts(), asked);
    if (stored) {
        QCOMPARE(editingState(w), u"Browsing"_qs);
        // The stored row is the typed values joined with '|', with two <null> columns for the
        // untouched fields, and it reads back after the fixture's rows.
        const QString added = QStringList{code, city, state, u"<null>"_qs, u"<null>"_qs}.join(u'|');
        QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()) << added);
        return;
    }
    // Refused: the record stays open with its text, the field to mend has the focus.
    QCOMPARE(editingState(w), u"Adding"_qs);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fieldText(w, i), typed.at(i));
    QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(focus));
    QVERIFY(fx.action(u"tbrSave"_qs)->isEnabled());
    QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()));
}

// The correction opens before the other connection writes, so the cursor's copy is stale by the
// time Save runs.
void TestRecordEditing::failedStoreKeepsTheCorrectionOpen()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    changeNoteElsewhere(fx.dbPath, u"from the other copy"_qs);
    tabInto(w, 1);
    typeKeys(u"Typed City"_qs);

    QVERIFY(fx.trigger(u"tbrSave"_qs));
    // The store is refused and said so; the correction stays open to retry or restore.
    QCOMPARE(fx.platform.messages.size(), 1);
    // The refusal is a single style-0 message whose text contains "changed".
    QCOMPARE(fx.platform.messages.first().style, 0);
    QVERIFY2(fx.platform.messages.first().prompt.contains(u"changed"_qs), qPrintable(fx.platform.prompts().join(u'\n')));
    // The busy pointer shown during the save was set back to normal afterwards.
    QCOMPARE(fx.platform.pointer.last(), false);
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QVERIFY(fx.action(u"tbrSave"_qs)->isEnabled());
    QVERIFY(fx.action(u"tbrRestore"_qs)->isEnabled());
    QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|<null>|from the other copy"_qs;
    // The file keeps the other copy's note; none of the typed city reached it.
    QCOMPARE(readTable(fx.dbPath, kTable), expected);

    // Restore shows the other copy's record; a new correction then stores.
    QVERIFY(fx.trigger(u"tbrRestore"_qs));
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(fieldText(w, 1), u"Mueang Amnat"_qs);
    QCOMPARE(fieldText(w, 4), u"from the other copy"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    // The focus never left the city: no first key to replace it, so select and type over.
    clickField(w, 1);
    typeOver(u"Typed City"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    // The count is still 1, from the earlier refusal: the second save added no message and stored
    // the city beside the other copy's note.
    QCOMPARE(fx.platform.messages.size(), 1);
    expected[1] = u"37000|Typed City|Amnat Charoen|<null>|from the other copy"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

// Yes to ER05 leads into a store that fails, and the move that asked is abandoned.
void TestRecordEditing::askToSaveYesWithAFailingStore()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    tabInto(w, 1);
    typeKeys(u"Typed City"_qs);
    // The other connection writes after the typing, so only the store itself meets the difference.
    changeNoteElsewhere(fx.dbPath, u"elsewhere"_qs);
    fx.platform.answers.enqueue(MsgAnswer::Yes);

    QVERIFY(fx.trigger(u"tbrNext"_qs));
    // The question, the refusal, and no move: the correction stays open as
    // typed, for the user to restore it or try again.
    QCOMPARE(fx.platform.messages.size(), 2);
    QCOMPARE(fx.platform.messages.at(0).prompt, u"en-ER05"_qs);
    QCOMPARE(fx.platform.messages.at(1).style, 0);
    QVERIFY(fx.platform.messages.at(1).prompt.contains(u"changed"_qs));
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
    QVERIFY(fx.action(u"tbrSave"_qs)->isEnabled());
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|<null>|elsewhere"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

// Each row deletes one record of a fixture cut from editRows and names the record shown
// afterwards. No answer is queued, yet the row is removed, so an empty answer queue lets the
// delete go ahead.
void TestRecordEditing::deleteMovesOn_data()
{
    QTest::addColumn<int>("rows");   // fixture rows (from the start of editRows)
    QTest::addColumn<int>("moves");  // Nexts before the delete; -1: Last
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QList<bool>>("navigation");

    const QList<bool> all{true, true, true, true};
    // "first" deletes 10100 and shows 37000. "middle" makes two Nexts, deletes 50000 Mueang Chiang
    // Mai and shows San Sai. "last" deletes 82000, shows 63000, and disables Next and Last.
    QTest::newRow("first") << 6 << 0 << u"37000"_qs << u"Mueang Amnat"_qs << all;
    QTest::newRow("middle") << 6 << 2 << u"50000"_qs << u"San Sai"_qs << all;
    QTest::newRow("last") << 6 << -1 << u"63000"_qs << u"Mueang Tak"_qs << QList<bool>{true, true, false, false};
    // Deleting the only row leaves empty fields, yet all four move buttons stay enabled.
    QTest::newRow("only") << 1 << 0 << QString() << QString() << all;
}

void TestRecordEditing::deleteMovesOn()
{
    QFETCH(int, rows);
    QFETCH(int, moves);
    QFETCH(QString, code);
    QFETCH(QString, city);
    QFETCH(QList<bool>, navigation);

    const QList<ZipRow> fixture = editRows().mid(0, rows);
    ZipFixture fx({}, fixture);
    FrmZipCode *w = fx.open();
    if (moves < 0)
        QVERIFY(fx.trigger(u"tbrLast"_qs));
    for (int i = 0; i < moves; ++i)
        QVERIFY(fx.trigger(u"tbrNext"_qs));
    // The index of the deleted line in the fixture: rows - 1 after Last, otherwise the number of
    // Nexts. For example, "last" with 6 rows gives 5, and "middle" gives 2.
    const int deleted = moves < 0 ? rows - 1 : moves;
    // The city is read before the delete, so the check below proves the index names the record
    // that was really current.
    const QString deletedCity = fieldText(w, 1);

    QVERIFY(fx.trigger(u"tbrDelete"_qs));
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER04"_qs}));
    // ER04 is shown with its own style, as in editingStateTable.
    QCOMPARE(fx.platform.messages.first().style, 292);
    QCOMPARE(fieldText(w, 0), code);
    QCOMPARE(fieldText(w, 1), city);
    QCOMPARE(navStates(fx), navigation);
    QCOMPARE(editingState(w), u"Browsing"_qs);
    // After a delete, the focus returns to the code field.
    QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(0));
    QStringList expected = tableLines(fixture);
    QVERIFY(expected.at(deleted).contains(deletedCity));
    expected.removeAt(deleted);
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
    if (rows == 1) {
        const engine::Recordset *rs = w->Data1().recordset();
        // An empty recordset is at both BOF and EOF.
        QVERIFY(rs->BOF() && rs->EOF());
    }
}

// A separate process holds a lock on the 37000 row. Correct and Delete are refused with ER30 until
// it lets go.
void TestRecordEditing::recordLockedByAnotherProcess()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    LockHolder holder(fx.dbPath);
    QVERIFY(holder.started());
    // The helper reports "ready" once it has opened the file; commands sent later answer "ok".
    QCOMPARE(holder.answer(), u"ready"_qs);
    // Row ids follow the fixture's order: 37000 is row 2.
    QCOMPARE(holder.command(u"lock ZipCodeE 2"_qs), u"ok"_qs);
    QVERIFY(fx.trigger(u"tbrNext"_qs));

    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER30"_qs}));
    // ER30 carries style 0, the window keeps browsing, and Save stays disabled.
    QCOMPARE(fx.platform.messages.first().style, 0);
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QVERIFY(!fx.action(u"tbrSave"_qs)->isEnabled());

    // A delete refused for the lock is said so, and the record stays current.
    fx.platform.messages.clear();
    QVERIFY(fx.trigger(u"tbrDelete"_qs));
    QCOMPARE(fx.platform.messages.size(), 2);
    QCOMPARE(fx.platform.messages.at(0).prompt, u"en-ER04"_qs);
    QCOMPARE(fx.platform.messages.at(1).style, 0);
    QCOMPARE(fx.platform.messages.at(1).prompt, u"en-ER30"_qs);
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    QCOMPARE(fieldText(w, 1), u"Mueang Amnat"_qs);
    QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()));

    // Once the other copy lets go, the correction opens and stores.
    QCOMPARE(holder.command(u"unlock ZipCodeE 2"_qs), u"ok"_qs);
    fx.platform.messages.clear();
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(editingState(w), u"Correcting"_qs);
    // The open correction now holds the row itself, so the other process sees it locked.
    QCOMPARE(holder.command(u"probe ZipCodeE 2"_qs), u"locked"_qs);
    clickField(w, 3);
    typeKeys(u"Amnat PO"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(fx.platform.messages.isEmpty());
    // The save released the row, so the probe reports it free again.
    QCOMPARE(holder.command(u"probe ZipCodeE 2"_qs), u"free"_qs);
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|Amnat PO|<null>"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

// Each of the six moves meets five states: a changed correction answered Yes, No, or Yes with a
// refused store, an unchanged correction, and an unsaved new record. That gives 30 rows.
void TestRecordEditing::windowMovesLeaveTheRecordFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("from");   // CorrectingTyped, AddingTyped, Correcting
    QTest::addColumn<int>("answer");     // to ER05; 0: none asked
    QTest::addColumn<bool>("refused");   // the other copy saved the record first: Yes cannot store
    const QStringList moves{u"order"_qs,          u"language"_qs, u"search"_qs, u"search, no match"_qs,
                            u"place chosen"_qs,   u"list row"_qs};
    for (const QString &how : moves) {
        const QByteArray name = how.toUtf8();
        QTest::addRow("%s, correcting, yes", name.constData()) << how << u"CorrectingTyped"_qs << int(MsgAnswer::Yes)
                                                               << false;
        QTest::addRow("%s, correcting, no", name.constData()) << how << u"CorrectingTyped"_qs << int(MsgAnswer::No)
                                                              << false;
        QTest::addRow("%s, correcting, yes refused", name.constData())
            << how << u"CorrectingTyped"_qs << int(MsgAnswer::Yes) << true;
        QTest::addRow("%s, unchanged correction", name.constData()) << how << u"Correcting"_qs << 0 << false;
        QTest::addRow("%s, adding", name.constData()) << how << u"AddingTyped"_qs << 0 << false;
    }
}

void TestRecordEditing::windowMovesLeaveTheRecordFirst()
{
    QFETCH(QString, how);
    QFETCH(QString, from);
    QFETCH(int, answer);
    QFETCH(bool, refused);
    // A single Thai row in the other-language table, so a language switch shows 10500.
    ZipFixture fx({{u"10500"_qs, u"บางรัก"_qs, u"กรุงเทพมหานคร"_qs, {}, {}}}, editRows());
    FrmZipCode *w = fx.open();
    enterState(fx, from);
    if (QTest::currentTestFailed())
        return;
    // The other connection writes after the typing, so a Yes answer meets a store that fails.
    if (refused)
        changeNoteElsewhere(fx.dbPath, u"elsewhere"_qs);
    if (answer)
        fx.platform.answers.enqueue(answer);

    if (how == u"order") {
        QTest::mouseClick(w->recordForm()->Option1(1), Qt::LeftButton);
    } else if (how == u"language") {
        QVERIFY(fx.trigger(u"mnuFileLanguageOther"_qs));
    } else if (how == u"search") {
        search(w, u"63000"_qs);
    } else if (how == u"search, no match") {
        search(w, u"11111"_qs);
    } else if (how == u"place chosen") {
        // The signal is emitted as the place finder would when a place is picked, naming the
        // table, code and city to move to.
        emit w->placeFinder()->placeChosen(u"ZipCodeE"_qs, u"63000"_qs, u"Mueang Tak"_qs, 5);
    } else {
        // The list path moves to 63000 Mueang Tak through the browse tab, as in moveByTheWindow.
        moveByTheWindow(w, u"tab"_qs, u"63000"_qs, u"Mueang Tak"_qs);
    }

    QStringList asked;
    if (answer)
        asked << u"en-ER05"_qs;
    QStringList expected = tableLines(editRows());
    // A failed store cancels the whole move: the language, the language menu's checks and the
    // order option all stay as they were.
    if (refused) {
        // Yes could not store: said so, nothing moved, the correction open as typed.
        QCOMPARE(fx.platform.prompts().mid(0, 1), asked);
        QCOMPARE(fx.platform.messages.size(), 2);
        QVERIFY(fx.platform.messages.at(1).prompt.contains(u"changed"_qs));
        QCOMPARE(editingState(w), u"Correcting"_qs);
        QCOMPARE(fieldText(w, 0), u"37000"_qs);
        QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
        QCOMPARE(gcLanguage, u"E"_qs);
        QVERIFY(fx.action(u"mnuFileLanguageEnglish"_qs)->isChecked());
        QVERIFY(!fx.action(u"mnuFileLanguageOther"_qs)->isChecked());
        QVERIFY(w->recordForm()->Option1(0)->isChecked());
        expected[1] = u"37000|Mueang Amnat|Amnat Charoen|<null>|elsewhere"_qs;
        QCOMPARE(readTable(fx.dbPath, kTable), expected);
        return;
    }
    // With no match, the search's own "No record!!" comes after ER05, and the record stays 37000.
    if (how == u"search, no match")
        asked << u"No record!!"_qs;
    QCOMPARE(fx.platform.prompts(), asked);
    // Yes stored the correction into the record it was opened on; nothing else was stored.
    if (answer == MsgAnswer::Yes)
        expected[1] = u"37000|Typed City|Amnat Charoen|<null>|<null>"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);

    // The move happened, and the window browses with its commands in step:
    // Save cannot meet a record that is gone.
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QVERIFY(!fx.action(u"tbrSave"_qs)->isEnabled());
    QVERIFY(!fx.action(u"tbrRestore"_qs)->isEnabled());
    QVERIFY(w->commands().cursor()->editMode() == engine::Recordset::EditMode::None);
    // The order option keeps the new choice, the language move shows the other table's 10500, and
    // the other moves land on 63000.
    if (how == u"order")
        QVERIFY(w->recordForm()->Option1(1)->isChecked());
    else if (how == u"language")
        QCOMPARE(fieldText(w, 0), u"10500"_qs);
    else if (how == u"search, no match")
        QCOMPARE(fieldText(w, 0), u"37000"_qs);
    else
        QCOMPARE(fieldText(w, 0), u"63000"_qs);
    // tbrSave is called directly, past the disabled action. It must ask nothing and store nothing,
    // because no record is open.
    w->tbrSave();
    QCOMPARE(fx.platform.prompts(), asked);
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

// The window reloads its cursor through a new order, a switch to the other language, and a switch
// back after moving.
void TestRecordEditing::commandsFollowEveryReload_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("order") << u"order"_qs;
    QTest::newRow("language") << u"language"_qs;
    QTest::newRow("language back") << u"language back"_qs;
}

void TestRecordEditing::commandsFollowEveryReload()
{
    QFETCH(QString, how);
    // Two rows in the other table make its first record one of several, so only First and Previous
    // should go off.
    ZipFixture fx({{u"10500"_qs, u"บางรัก"_qs, u"กรุงเทพมหานคร"_qs, {}, {}},
                   {u"10501"_qs, u"บางรัก"_qs, u"กรุงเทพมหานคร"_qs, {}, {}}},
                  editRows());
    FrmZipCode *w = fx.open();
    // Starting from Last, with Next and Last disabled, any stale state would still show after the
    // reload.
    QVERIFY(fx.trigger(u"tbrLast"_qs));
    QCOMPARE(navStates(fx), (QList<bool>{true, true, false, false}));
    if (how == u"order") {
        QTest::mouseClick(w->recordForm()->Option1(2), Qt::LeftButton);
    } else {
        QVERIFY(fx.trigger(u"mnuFileLanguageOther"_qs));
        if (how == u"language back") {
            // Last in the other language disables Next and Last once more before the switch back.
            QVERIFY(fx.trigger(u"tbrLast"_qs));
            QVERIFY(fx.trigger(u"mnuFileLanguageEnglish"_qs));
        }
    }
    // The reload shows the first record of the new cursor, and the commands say so.
    QCOMPARE(navStates(fx), (QList<bool>{false, false, true, true}));
    QVERIFY(fx.platform.messages.isEmpty());
    // The browse tab keeps every record command off through a reload.
    w->SSTab1()->setCurrentIndex(0);
    QVERIFY(fx.trigger(u"mnuFileLanguageEnglish"_qs));
    QCOMPARE(navStates(fx), (QList<bool>{false, false, false, false}));
}

// The province list under the tree follows saved corrections, additions, deletes, and a record
// moved to another province.
void TestRecordEditing::browseListFollowsSavesAndDeletes()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    StateTree *tree = w->stateTree();
    // Each listed row is joined as city|code|note; a null note gives an empty string.
    auto listed = [tree] {
        QStringList lines;
        for (int i = 0; i < tree->listModel()->rowCount(); ++i)
            lines << tree->listModel()->row(i).city + u'|' + tree->listModel()->row(i).zipCode + u'|'
                         + tree->listModel()->row(i).note.toString();
        return lines;
    };
    QTreeWidgetItem *chiangMai = nullptr;
    // The Chiang Mai node is found by its text among the root's children; the QVERIFY below fails
    // if it is missing.
    for (int i = 0; i < tree->root()->childCount(); ++i) {
        if (tree->root()->child(i)->text(0) == u"Chiang Mai")
            chiangMai = tree->root()->child(i);
    }
    QVERIFY(chiangMai);
    tree->tvwDB_NodeClick(chiangMai);
    // A note holding a line break is listed whole, with its line break.
    QCOMPARE(listed(), (QStringList{u"Mueang Chiang Mai|50000|Old town\nsecond line"_qs, u"San Sai|50000|"_qs}));

    // A correction saved in that province shows in the list at once.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 1), u"San Sai"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 4);
    typeKeys(u"north"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(listed(), (QStringList{u"Mueang Chiang Mai|50000|Old town\nsecond line"_qs, u"San Sai|50000|north"_qs}));

    // So does a record added to it, and a delete.
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    typeKeys(u"50100"_qs);
    clickField(w, 1);
    typeKeys(u"Chang Phueak"_qs);
    clickField(w, 2);
    typeKeys(u"Chiang Mai"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(listed().size(), 3);
    QVERIFY(listed().contains(u"Chang Phueak|50100|"_qs));
    // The delete removes the record just added, which the save left current.
    fx.platform.answers.enqueue(MsgAnswer::Yes);
    QVERIFY(fx.trigger(u"tbrDelete"_qs));
    QCOMPARE(listed(), (QStringList{u"Mueang Chiang Mai|50000|Old town\nsecond line"_qs, u"San Sai|50000|north"_qs}));

    // A record moved to another province leaves the list; the list is as a fresh read gives it.
    fx.platform.messages.clear();
    // The search lands on the first 50000, Mueang Chiang Mai, and Next moves to San Sai.
    search(w, u"50000"_qs);
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 1), u"San Sai"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 2);
    typeOver(u"Lamphun"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(listed(), QStringList{u"Mueang Chiang Mai|50000|Old town\nsecond line"_qs});
    const QStringList shown = listed();
    // Clicking the node rereads the province, and the list must be the same as the one kept from
    // the save.
    tree->tvwDB_NodeClick(chiangMai);
    QCOMPARE(listed(), shown);
    QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'|')));
}

// Four ways to close a window with a changed correction, each answered Yes and No: eight rows.
void TestRecordEditing::everyWayOfClosingAsksFirst_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");
    for (const QString &way : {u"close command"_qs, u"close box"_qs, u"window menu"_qs, u"ctrl+f4"_qs}) {
        QTest::addRow("%s, yes", qPrintable(way)) << way << int(MsgAnswer::Yes);
        QTest::addRow("%s, no", qPrintable(way)) << way << int(MsgAnswer::No);
    }
}

void TestRecordEditing::everyWayOfClosingAsksFirst()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    enterState(fx, u"CorrectingTyped"_qs);
    fx.platform.answers.enqueue(answer);

    // The window sits in an MDI sub-window, which owns the close box and the window menu.
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    if (way == u"close command") {
        QVERIFY(fx.trigger(u"tbrClose"_qs));
    } else if (way == u"close box") {
        sub->close();
    } else if (way == u"window menu") {
        QAction *close = nullptr;
        // The window menu's close entry is found by its Ctrl+F4 shortcut, not by its text.
        for (QAction *item : sub->systemMenu()->actions()) {
            if (item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                close = item;
        }
        QVERIFY(close);
        close->trigger();
    } else {
        // The focus is put in field 2 first, so the Ctrl+F4 key press goes to the window.
        tabInto(w, 2);
        pressKey(Qt::Key_F4, Qt::ControlModifier);
    }
    // Closing deletes the window later, so pending deferred deletes are run before checking that
    // it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER05"_qs}));
    QVERIFY(!fx.window());
    // Both answers close the window, and the global count goes back to zero.
    QCOMPARE(giToolbarCount, qint16(0));
    QStringList expected = tableLines(editRows());
    if (answer == MsgAnswer::Yes)
        expected[1] = u"37000|Typed City|Amnat Charoen|<null>|<null>"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

// Each row puts the focus somewhere, presses a key sequence, and says which state, record and tab
// follow, and whether the focused field selected all its text.
void TestRecordEditing::recordShortcutsAndEditingKeys_data()
{
    QTest::addColumn<QString>("place");    // search, find, code, city, note, tree
    QTest::addColumn<QString>("state");    // the editing state before
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("after");    // the editing state afterwards
    QTest::addColumn<bool>("allSelected"); // the field selected its whole text
    QTest::addColumn<QString>("code");     // the record shown afterwards
    QTest::addColumn<int>("tab");          // the tab shown afterwards

    const QKeySequence ctrlA(Qt::CTRL | Qt::Key_A);
    const QKeySequence ctrlE(Qt::CTRL | Qt::Key_E);
    const QKeySequence ctrlU(Qt::CTRL | Qt::Key_U);
    const QKeySequence ctrlS(Qt::CTRL | Qt::Key_S);
    const QString here = u"37000"_qs;
    const QString previous = u"10100"_qs;
    // Where the user types, select all is the field's: no correction starts, no record is locked.
    for (const char *place : {"search", "find"})
        QTest::addRow("%s box, ctrl+a", place) << QString::fromLatin1(place) << u"Browsing"_qs << ctrlA
                                               << u"Browsing"_qs << true << here << 1;
    // In the city, Ctrl+A selects the field's text during a correction or adding. The code shown
    // stays 37000, or empty while adding.
    for (const char *state : {"Correcting", "Adding"}) {
        QTest::addRow("city %s, ctrl+a", state) << u"city"_qs << QString::fromLatin1(state) << ctrlA
                                                << QString::fromLatin1(state) << true
                                                << (qstrcmp(state, "Adding") == 0 ? QString() : here) << 1;
    }
    QTest::newRow("note Correcting, ctrl+a") << u"note"_qs << u"Correcting"_qs << ctrlA << u"Correcting"_qs << true
                                             << here << 1;
    // Where nobody types, it is Record > Edit.
    QTest::newRow("city Browsing, ctrl+a") << u"city"_qs << u"Browsing"_qs << ctrlA << u"Correcting"_qs << false
                                           << here << 1;
    QTest::newRow("code Browsing, ctrl+a") << u"code"_qs << u"Browsing"_qs << ctrlA << u"Correcting"_qs << false
                                           << here << 1;
    // Restore and Previous are the Record menu's in every place, typing or not, as the tooltips say.
    for (const char *place : {"city", "note", "search", "find"}) {
        QTest::addRow("%s Correcting, ctrl+u", place) << QString::fromLatin1(place) << u"Correcting"_qs << ctrlU
                                                      << u"Browsing"_qs << false << here << 1;
        QTest::addRow("%s Correcting, ctrl+e", place) << QString::fromLatin1(place) << u"Correcting"_qs << ctrlE
                                                      << u"Browsing"_qs << false << previous << 1;
    }
    QTest::newRow("city Adding, ctrl+u") << u"city"_qs << u"Adding"_qs << ctrlU << u"Browsing"_qs << false << here
                                         << 1;
    for (const char *place : {"search", "find"})
        QTest::addRow("%s box Browsing, ctrl+e", place) << QString::fromLatin1(place) << u"Browsing"_qs << ctrlE
                                                        << u"Browsing"_qs << false << previous << 1;
    // Keys no field claims stay the Record menu's everywhere.
    QTest::newRow("city Correcting, ctrl+s") << u"city"_qs << u"Correcting"_qs << ctrlS << u"Browsing"_qs << false
                                             << here << 1;
    // The tabs, from wherever the focus is.
    const QKeySequence tabKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                    QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
    // Each tab key moves from the record tab (1) to the browse tab (0). From the tree, which is
    // already on tab 0, it moves to tab 1.
    for (const QKeySequence &keys : tabKeys) {
        const QByteArray name = keys.toString().toLatin1();
        for (const char *place : {"search", "find", "code"})
            QTest::addRow("%s, %s", place, name.constData()) << QString::fromLatin1(place) << u"Browsing"_qs << keys
                                                             << u"Browsing"_qs << false << here << 0;
        QTest::addRow("tree, %s", name.constData()) << u"tree"_qs << u"Browsing"_qs << keys << u"Browsing"_qs
                                                    << false << here << 1;
    }
}

// Puts the focus where the row says, presses the keys, and checks state, record, tab, messages,
// selection, and which record is held.
void TestRecordEditing::recordShortcutsAndEditingKeys()
{
    QFETCH(QString, place);
    QFETCH(QString, state);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, after);
    QFETCH(bool, allSelected);
    QFETCH(QString, code);
    QFETCH(int, tab);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    // Every row starts on 37000, so Ctrl+E has 10100 to move back to.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    if (state == u"Correcting")
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    else if (state == u"Adding")
        QVERIFY(fx.trigger(u"tbrNew"_qs));

    // The focus goes where the user's click puts it.
    QWidget *target = place == u"search" ? static_cast<QWidget *>(w->recordForm()->Text1())
                      : place == u"find" ? w->placeFinder()->findBox()
                      : place == u"code" ? w->recordForm()->lineField(0)
                      : place == u"city" ? w->recordForm()->lineField(1)
                      : place == u"note" ? w->recordForm()->txtFieldWidget(4)
                                         : w->stateTree()->tvwDB();
    // The tree is on the browse tab, so that tab is shown before the click.
    if (place == u"tree")
        w->SSTab1()->setCurrentIndex(0);
    else
        clickField(w, 0); // away first, so the click below is a move of the focus
    // An empty box gets text so that a select-all has something to select. deselect() clears what
    // the click selected, so any selection afterwards comes from the keys.
    if (auto *edit = qobject_cast<QLineEdit *>(target)) {
        QTest::mouseClick(edit, Qt::LeftButton);
        if (edit->text().isEmpty())
            typeKeys(u"Some text"_qs);
        edit->deselect();
    } else if (auto *note = qobject_cast<QPlainTextEdit *>(target)) {
        // The note gets text only for rows that expect a select-all, and 37000's note starts
        // empty.
        QTest::mouseClick(note->viewport(), Qt::LeftButton);
        if (allSelected)
            typeKeys(u"Some text"_qs);
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // QTRY_COMPARE waits for the focus to arrive, since a click may move it only after events are
    // processed.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // The text before the keys is kept, so a whole selection can be told from a partial one and an
    // untouched box from a changed one.
    const QString before = place == u"note" ? fieldText(w, 4) : qobject_cast<QLineEdit *>(target)
                                                                    ? qobject_cast<QLineEdit *>(target)->text()
                                                                    : QString();
    fx.platform.messages.clear();

    // A null window sends the keys to the window that has the focus, just as a typed key would go.
    QTest::keySequence(static_cast<QWindow *>(nullptr), keys);

    QCOMPARE(editingState(w), after);
    QCOMPARE(fieldText(w, 0), code);
    QCOMPARE(w->SSTab1()->currentIndex(), tab);
    QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'\n')));
    bool selected = false;
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        selected = edit->hasSelectedText() && edit->selectedText() == before;
    else if (auto *note = qobject_cast<QPlainTextEdit *>(target))
        selected = note->textCursor().selectedText() == before && !before.isEmpty();
    QCOMPARE(selected, allSelected);
    // A key the menu took did nothing to the text of a box.
    if ((place == u"search" || place == u"find") && !allSelected)
        QCOMPARE(qobject_cast<QLineEdit *>(target)->text(), before);
    // A correction that started holds its record against the other copies; none else does.
    const bool locked = after == u"Correcting";
    // An open correction puts the cursor in Edit mode, which holds its row. Any other result must
    // leave the cursor out of Edit mode.
    QCOMPARE(w->commands().cursor()->editMode() == engine::Recordset::EditMode::Edit, locked);
}

// The failure message is checked in English ("E") and in the other language ("O").
void TestRecordEditing::storageFailureSaidInTheLanguageShown_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"E"_qs;
    QTest::newRow("Thai") << u"O"_qs;
}

void TestRecordEditing::storageFailureSaidInTheLanguageShown()
{
    QFETCH(QString, language);
    // Both tables are filled, so either language has records to show.
    ZipFixture fx(editRows(), editRows(), language);
    const bool server = testsupport::onServer();
    if (server) // the server gives up waiting for a row after this long
        goDatabase = engine::Database::open(withServerOptions(fx.dbPath, u"-c lock_timeout=300"_qs), password());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    tabInto(w, 1);
    typeKeys(u"Typed City"_qs);
    // The storage fails under the open program: the file goes away; on a
    // server another session holds every row in a transaction of its own.
    std::unique_ptr<engine::Database> holder;
    std::optional<engine::WriteTransaction> held;
    if (server) {
        holder = engine::Database::open(fx.dbPath, password());
        held.emplace(*holder);
        // Setting each note to itself changes no data but holds every row of both tables inside
        // the open transaction, until held is destroyed when the function returns.
        for (const QString &table : {u"ZipCode"_qs, u"ZipCodeE"_qs})
            holder->prepare(u"UPDATE %1 SET Note = Note"_qs.arg(table)).run();
    } else {
        // On a plain file, removing it makes the save fail for lack of storage.
        QVERIFY(QFile::remove(fx.dbPath));
    }
    QVERIFY(fx.trigger(u"tbrSave"_qs));

    QCOMPARE(fx.platform.messages.size(), 1);
    // The message has two lines split by '\r': the prompt id with its language prefix, then the
    // reason.
    const QStringList lines = fx.platform.messages.first().prompt.split(u'\r');
    QCOMPARE(lines.size(), 2);
    // The id is SV004 on the server and ER54 on a file, prefixed "en-" or "th-" as the shown
    // language decides.
    QCOMPARE(lines.first(), (language == u"E" ? u"en-"_qs : u"th-"_qs) + (server ? u"SV004"_qs : u"ER54"_qs));
    if (server)
        QVERIFY2(lines.last().contains(u"busy"_qs), qPrintable(lines.last()));
    else
        QVERIFY2(lines.last().contains(fx.dbPath), qPrintable(lines.last()));
    // The busy pointer showed while the save waited, and is gone.
    QVERIFY(fx.platform.pointer.contains(true));
    // The busy pointer was shown during the save and was set back to normal when it ended.
    QCOMPARE(fx.platform.pointer.last(), false);
    // Nothing typed is lost: the correction stays open.
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
}

// QTEST_MAIN builds the application object and runs the private slots in the order declared. The
// .moc include supplies the meta-object that Q_OBJECT needs for a class defined in this .cpp file.
QTEST_MAIN(TestRecordEditing)
#include "tst_recordediting.moc"
