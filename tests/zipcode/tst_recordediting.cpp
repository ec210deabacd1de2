// The record commands of the postal-code window, driven through the frame's
// toolbar as a user would, with every outcome read back from the file through
// a second connection.
#include "ZipFixture.h"
#include "engine/LockHolder.h"
#include "support/TestServer.h"
#include "zipcode/RecordCommands.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

#include <optional>

using namespace testsupport;

namespace {

const QString kTable = u"ZipCodeE"_qs;

// The enabled state of First, Previous, Next, Last.
QList<bool> navStates(const ZipFixture &fx)
{
    return fx.buttons().mid(0, 4);
}

// Changes the 37000 row through another connection, as another copy would.
void changeNoteElsewhere(const QString &path, const QString &note)
{
    auto other = engine::Database::open(path, password());
    other->prepare(u"UPDATE ZipCodeE SET Note = ? WHERE ZipCode = '37000'"_qs).bind(1, note).run();
}

// Moves the window's cursor to the 37000 record the way `how` names, without
// any record command: the search box, or the browse tab and back with the
// list row of 37000 remembered.
void moveByTheWindow(FrmZipCode *w, const QString &how, const QString &code = u"37000"_qs,
                     const QString &city = u"Mueang Amnat"_qs)
{
    if (how == u"search") {
        search(w, code);
    } else {
        w->lvwDB_ItemClick(city, code);
        w->SSTab1()->setCurrentIndex(0);
        w->SSTab1()->setCurrentIndex(1);
    }
}

// Brings the window on the 37000 record into the state named `from`.
void enterState(ZipFixture &fx, const QString &from)
{
    FrmZipCode *w = fx.window();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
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
        QVERIFY(fx.trigger(u"tbrNew"_qs));
        QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(0));
        if (from == u"AddingTyped")
            typeKeys(u"99999"_qs);
        if (from != u"Adding") {
            clickField(w, 1);
            typeKeys(u"Typed City"_qs);
        }
    }
    fx.platform.messages.clear();
}

} // namespace

class TestRecordEditing : public QObject {
    Q_OBJECT
private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void editingStateTable_data();
    void editingStateTable();
    void movesRefreshAtTheEnds();
    void correctIsRefusedOnAnEmptyCursorAndWhileAdding();
    void saveIntoAnEmptyTable();
    void saveOfACodeOfBlanks();
    void failedStoreKeepsTheCorrectionOpen();
    void askToSaveYesWithAFailingStore();
    void deleteMovesOn_data();
    void deleteMovesOn();
    void recordLockedByAnotherProcess();
    void correctionReopenedAfterTheWindowMoved_data();
    void correctionReopenedAfterTheWindowMoved();
    void addingEndsWhenTheWindowMoves_data();
    void addingEndsWhenTheWindowMoves();
    void everyWayOfClosingAsksFirst_data();
    void everyWayOfClosingAsksFirst();
    void recordShortcutsAndEditingKeys_data();
    void recordShortcutsAndEditingKeys();
    void storageFailureSaidInTheLanguageShown_data();
    void storageFailureSaidInTheLanguageShown();
};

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

    const int yes = MsgAnswer::Yes;
    const int no = MsgAnswer::No;
    const QStringList none;
    const QStringList er05{u"ER05"_qs};
    const QStringList er04{u"ER04"_qs};
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    row("browsing correct") << u"Browsing"_qs << u"tbrCorrect"_qs << 0 << none << u"Correcting"_qs << u"37000"_qs
                            << u"Mueang Amnat"_qs << u"none"_qs;
    row("browsing new") << u"Browsing"_qs << u"tbrNew"_qs << 0 << none << u"Adding"_qs << QString() << QString()
                        << u"none"_qs;
    row("browsing delete no") << u"Browsing"_qs << u"tbrDelete"_qs << no << er04 << u"Browsing"_qs << u"37000"_qs
                              << u"Mueang Amnat"_qs << u"none"_qs;
    row("browsing delete yes") << u"Browsing"_qs << u"tbrDelete"_qs << yes << er04 << u"Browsing"_qs << u"50000"_qs
                               << u"Mueang Chiang Mai"_qs << u"deleted"_qs;

    row("correcting save") << u"CorrectingChanged"_qs << u"tbrSave"_qs << 0 << none << u"Browsing"_qs << u"37000"_qs
                           << u"Typed City"_qs << u"corrected"_qs;
    row("correcting save, code marked") << u"CorrectingCodeMarked"_qs << u"tbrSave"_qs << 0 << QStringList{u"ER02"_qs}
                                        << u"Browsing"_qs << u"37000"_qs << u"Mueang Amnat"_qs << u"none"_qs;
    row("correcting restore") << u"CorrectingChanged"_qs << u"tbrRestore"_qs << 0 << none << u"Browsing"_qs
                              << u"37000"_qs << u"Mueang Amnat"_qs << u"none"_qs;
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
    row("correcting close yes") << u"CorrectingChanged"_qs << u"tbrClose"_qs << yes << er05 << u"Closed"_qs
                                << QString() << QString() << u"corrected"_qs;
    row("correcting close no") << u"CorrectingChanged"_qs << u"tbrClose"_qs << no << er05 << u"Closed"_qs
                               << QString() << QString() << u"none"_qs;
    row("unchanged correction, next") << u"Correcting"_qs << u"tbrNext"_qs << 0 << none << u"Browsing"_qs
                                      << u"50000"_qs << u"Mueang Chiang Mai"_qs << u"none"_qs;
    row("unchanged correction, close") << u"Correcting"_qs << u"tbrClose"_qs << 0 << none << u"Closed"_qs
                                       << QString() << QString() << u"none"_qs;
    row("correcting delete yes") << u"CorrectingChanged"_qs << u"tbrDelete"_qs << yes << er04 << u"Correcting"_qs
                                 << u"50000"_qs << u"Mueang Chiang Mai"_qs << u"deleted"_qs;

    row("adding save") << u"AddingTyped"_qs << u"tbrSave"_qs << 0 << none << u"Browsing"_qs << u"99999"_qs
                       << u"Typed City"_qs << u"added"_qs;
    row("adding save without code") << u"AddingNoCode"_qs << u"tbrSave"_qs << 0 << none << u"Browsing"_qs
                                    << u"37000"_qs << u"Mueang Amnat"_qs << u"none"_qs;
    row("adding restore") << u"AddingTyped"_qs << u"tbrRestore"_qs << 0 << none << u"Browsing"_qs << u"37000"_qs
                          << u"Mueang Amnat"_qs << u"none"_qs;
    row("adding next") << u"AddingTyped"_qs << u"tbrNext"_qs << 0 << none << u"Browsing"_qs << u"50000"_qs
                       << u"Mueang Chiang Mai"_qs << u"none"_qs;
    row("adding last") << u"AddingTyped"_qs << u"tbrLast"_qs << 0 << none << u"Browsing"_qs << u"82000"_qs
                       << u"Takua Pa"_qs << u"none"_qs;
    row("adding close") << u"AddingTyped"_qs << u"tbrClose"_qs << 0 << none << u"Closed"_qs << QString()
                        << QString() << u"none"_qs;
    row("adding new") << u"AddingTyped"_qs << u"tbrNew"_qs << 0 << none << u"Adding"_qs << QString() << QString()
                      << u"none"_qs;
    row("adding correct") << u"AddingTyped"_qs << u"tbrCorrect"_qs << 0 << none << u"Adding"_qs << u"99999"_qs
                          << u"Typed City"_qs << u"none"_qs;
    row("adding delete yes") << u"AddingTyped"_qs << u"tbrDelete"_qs << yes << er04 << u"Adding"_qs << u"99999"_qs
                             << u"Typed City"_qs << u"none"_qs;
}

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

    ZipFixture fx({}, editRows());
    QVERIFY(fx.open());
    enterState(fx, from);
    if (QTest::currentTestFailed())
        return;
    if (answer)
        fx.platform.answers.enqueue(answer);

    QVERIFY(fx.trigger(command));

    FrmZipCode *w = fx.window();
    QCOMPARE(fx.platform.prompts(), englishTexts(asked));
    for (const auto &shown : std::as_const(fx.platform.messages))
        QCOMPARE(shown.style, shown.prompt == u"en-ER04"_qs ? 292 : shown.prompt == u"en-ER05"_qs ? 36 : 0);
    QCOMPARE(editingState(w), state);
    if (w) {
        QCOMPARE(fieldText(w, 0), code);
        QCOMPARE(fieldText(w, 1), city);
        // Save and Restore follow the flags.
        const bool open = state != u"Browsing";
        QCOMPARE(fx.action(u"tbrSave"_qs)->isEnabled(), open);
        QCOMPARE(fx.action(u"tbrRestore"_qs)->isEnabled(), open);
        QVERIFY(!w->commands().mbChangedFlag || open);
    }

    QStringList expected = tableLines(editRows());
    if (table == u"corrected")
        expected[1] = u"37000|Typed City|Amnat Charoen|<null>|<null>"_qs;
    else if (table == u"added")
        expected << u"99999|Typed City|<null>|<null>|<null>"_qs;
    else if (table == u"deleted")
        expected.removeAt(1);
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestRecordEditing::movesRefreshAtTheEnds()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    const QList<bool> all{true, true, true, true};
    const QList<bool> atFirst{false, false, true, true};
    const QList<bool> atLast{true, true, false, false};
    QCOMPARE(navStates(fx), all);

    // Previous on the first record beeps and disables First and Previous.
    QVERIFY(fx.trigger(u"tbrPrevious"_qs));
    QCOMPARE(fx.platform.beeps, 1);
    QCOMPARE(fieldText(w, 0), u"10100"_qs);
    QCOMPARE(navStates(fx), atFirst);
    QVERIFY(!fx.trigger(u"tbrPrevious"_qs));

    // Back towards the first record: Previous stays enabled until it runs off.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrPrevious"_qs));
    QCOMPARE(fieldText(w, 0), u"10100"_qs);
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
    QVERIFY(fx.platform.messages.isEmpty());
}

void TestRecordEditing::correctIsRefusedOnAnEmptyCursorAndWhileAdding()
{
    ZipFixture fx({}, {});
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(editingState(w), u"Browsing"_qs);

    QVERIFY(fx.trigger(u"tbrNew"_qs));
    typeKeys(u"10110"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(editingState(w), u"Adding"_qs);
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

void TestRecordEditing::saveIntoAnEmptyTable()
{
    ZipFixture fx({}, {});
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    // Enter moves on from field to field (the look-up has no table to look in).
    typeKeys(u"10110"_qs);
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
    QCOMPARE(readTable(fx.dbPath, kTable), QStringList{u"10110|Khlong Toei|Bangkok|<null>|first"_qs});
    QCOMPARE(w->Data1().recordset()->RecordCount(), 1);
    QCOMPARE(fieldText(w, 0), u"10110"_qs);
    QCOMPARE(fieldText(w, 4), u"first"_qs);
    QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(0));

    // It is the only record: a move beeps and stays.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fx.platform.beeps, 1);
    QCOMPARE(fieldText(w, 1), u"Khlong Toei"_qs);
}

void TestRecordEditing::saveOfACodeOfBlanks()
{
    // The emptiness test is not trimmed: the record is stored, and the find
    // after it (with an empty code) finds nothing, so it stays current.
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    typeKeys(u"   "_qs);
    clickField(w, 1);
    typeKeys(u"Blank Code"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(fx.platform.messages.isEmpty());
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(fieldText(w, 0), u"   "_qs);
    QCOMPARE(fieldText(w, 1), u"Blank Code"_qs);
    QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()) << u"   |Blank Code|<null>|<null>|<null>"_qs);
}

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
    QCOMPARE(fx.platform.messages.first().style, 0);
    QVERIFY2(fx.platform.messages.first().prompt.contains(u"changed"_qs), qPrintable(fx.platform.prompts().join(u'\n')));
    QCOMPARE(fx.platform.pointer.last(), false);
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QVERIFY(fx.action(u"tbrSave"_qs)->isEnabled());
    QVERIFY(fx.action(u"tbrRestore"_qs)->isEnabled());
    QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|<null>|from the other copy"_qs;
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
    QCOMPARE(fx.platform.messages.size(), 1);
    expected[1] = u"37000|Typed City|Amnat Charoen|<null>|from the other copy"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestRecordEditing::askToSaveYesWithAFailingStore()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 1);
    typeKeys(u"Typed City"_qs);
    changeNoteElsewhere(fx.dbPath, u"elsewhere"_qs);
    fx.platform.answers.enqueue(MsgAnswer::Yes);

    QVERIFY(fx.trigger(u"tbrNext"_qs));
    // The question, the engine's refusal, then the move goes on without storing.
    QCOMPARE(fx.platform.messages.size(), 2);
    QCOMPARE(fx.platform.messages.at(0).prompt, u"en-ER05"_qs);
    QCOMPARE(fx.platform.messages.at(1).style, 0);
    QVERIFY(fx.platform.messages.at(1).prompt.contains(u"changed"_qs));
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(fieldText(w, 1), u"Mueang Chiang Mai"_qs);
    QVERIFY(!fx.action(u"tbrSave"_qs)->isEnabled());
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|<null>|elsewhere"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestRecordEditing::deleteMovesOn_data()
{
    QTest::addColumn<int>("rows");   // fixture rows (from the start of editRows)
    QTest::addColumn<int>("moves");  // Nexts before the delete; -1: Last
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QList<bool>>("navigation");

    const QList<bool> all{true, true, true, true};
    QTest::newRow("first") << 6 << 0 << u"37000"_qs << u"Mueang Amnat"_qs << all;
    QTest::newRow("middle") << 6 << 2 << u"50000"_qs << u"San Sai"_qs << all;
    QTest::newRow("last") << 6 << -1 << u"63000"_qs << u"Mueang Tak"_qs << QList<bool>{true, true, false, false};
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
    const int deleted = moves < 0 ? rows - 1 : moves;
    const QString deletedCity = fieldText(w, 1);

    QVERIFY(fx.trigger(u"tbrDelete"_qs));
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER04"_qs}));
    QCOMPARE(fx.platform.messages.first().style, 292);
    QCOMPARE(fieldText(w, 0), code);
    QCOMPARE(fieldText(w, 1), city);
    QCOMPARE(navStates(fx), navigation);
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(QApplication::focusWidget(), w->recordForm()->txtFieldWidget(0));
    QStringList expected = tableLines(fixture);
    QVERIFY(expected.at(deleted).contains(deletedCity));
    expected.removeAt(deleted);
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
    if (rows == 1) {
        const engine::Recordset *rs = w->Data1().recordset();
        QVERIFY(rs->BOF() && rs->EOF());
    }
}

void TestRecordEditing::recordLockedByAnotherProcess()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    LockHolder holder(fx.dbPath);
    QVERIFY(holder.started());
    QCOMPARE(holder.answer(), u"ready"_qs);
    // Row ids follow the fixture's order: 37000 is row 2.
    QCOMPARE(holder.command(u"lock ZipCodeE 2"_qs), u"ok"_qs);
    QVERIFY(fx.trigger(u"tbrNext"_qs));

    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER30"_qs}));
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
    QCOMPARE(holder.command(u"probe ZipCodeE 2"_qs), u"locked"_qs);
    clickField(w, 3);
    typeKeys(u"Amnat PO"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(fx.platform.messages.isEmpty());
    QCOMPARE(holder.command(u"probe ZipCodeE 2"_qs), u"free"_qs);
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|Amnat PO|<null>"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestRecordEditing::correctionReopenedAfterTheWindowMoved_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("savedElsewhere");
    QTest::newRow("search") << u"search"_qs << false;
    QTest::newRow("search, saved elsewhere") << u"search"_qs << true;
    QTest::newRow("tab change") << u"tab"_qs << false;
    QTest::newRow("tab change, saved elsewhere") << u"tab"_qs << true;
}

void TestRecordEditing::correctionReopenedAfterTheWindowMoved()
{
    QFETCH(QString, how);
    QFETCH(bool, savedElsewhere);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    moveByTheWindow(w, how);
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    // The move closed the cursor's correction; the window is still correcting.
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QCOMPARE(w->commands().cursor()->editMode(), engine::Recordset::EditMode::None);
    if (savedElsewhere)
        changeNoteElsewhere(fx.dbPath, u"from the other copy"_qs);

    tabInto(w, 1);
    typeKeys(u"Typed City"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QStringList expected = tableLines(editRows());
    if (!savedElsewhere) {
        QVERIFY(fx.platform.messages.isEmpty());
        QCOMPARE(editingState(w), u"Browsing"_qs);
        expected[1] = u"37000|Typed City|Amnat Charoen|<null>|<null>"_qs;
        QCOMPARE(readTable(fx.dbPath, kTable), expected);
        return;
    }
    // The other copy's save is not overwritten: refused, said so, and the
    // correction stays open with what was typed, its record lock released.
    QCOMPARE(fx.platform.messages.size(), 1);
    QVERIFY2(fx.platform.messages.first().prompt.contains(u"changed"_qs), qPrintable(fx.platform.prompts().join(u'\n')));
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
    QCOMPARE(fieldText(w, 4), QString());
    expected[1] = u"37000|Mueang Amnat|Amnat Charoen|<null>|from the other copy"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
    {
        LockHolder other(fx.dbPath);
        QVERIFY(other.started());
        QCOMPARE(other.answer(), u"ready"_qs);
        QCOMPARE(other.command(u"probe ZipCodeE 2"_qs), u"free"_qs);
    }
    // A second try is refused as well; Restore shows the other copy's save.
    fx.platform.messages.clear();
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(fx.platform.messages.size(), 1);
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
    QVERIFY(fx.trigger(u"tbrRestore"_qs));
    QCOMPARE(fieldText(w, 4), u"from the other copy"_qs);
}

void TestRecordEditing::addingEndsWhenTheWindowMoves_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("search") << u"search"_qs;
    QTest::newRow("tab change") << u"tab"_qs;
}

void TestRecordEditing::addingEndsWhenTheWindowMoves()
{
    QFETCH(QString, how);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNew"_qs));
    typeKeys(u"99999"_qs);
    tabInto(w, 1);
    typeKeys(u"Never Stored"_qs);
    moveByTheWindow(w, how, u"63000"_qs, u"Mueang Tak"_qs);
    // The new record is dropped as the cursor leaves it: the window browses
    // the record found, and nothing is left to save.
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(fieldText(w, 0), u"63000"_qs);
    QVERIFY(!fx.action(u"tbrSave"_qs)->isEnabled());
    w->tbrSave();
    QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'\n')));
    QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()));
}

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

    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub);
    if (way == u"close command") {
        QVERIFY(fx.trigger(u"tbrClose"_qs));
    } else if (way == u"close box") {
        sub->close();
    } else if (way == u"window menu") {
        QAction *close = nullptr;
        for (QAction *item : sub->systemMenu()->actions()) {
            if (item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                close = item;
        }
        QVERIFY(close);
        close->trigger();
    } else {
        tabInto(w, 2);
        pressKey(Qt::Key_F4, Qt::ControlModifier);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(fx.platform.prompts(), englishTexts({u"ER05"_qs}));
    QVERIFY(!fx.window());
    QCOMPARE(giToolbarCount, qint16(0));
    QStringList expected = tableLines(editRows());
    if (answer == MsgAnswer::Yes)
        expected[1] = u"37000|Typed City|Amnat Charoen|<null>|<null>"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestRecordEditing::recordShortcutsAndEditingKeys_data()
{
    QTest::addColumn<QString>("place"); // search box, or a record field
    QTest::addColumn<QString>("state");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("after"); // the editing state afterwards
    QTest::addColumn<bool>("allSelected"); // the field selected its whole text

    const QKeySequence ctrlA(Qt::CTRL | Qt::Key_A);
    const QKeySequence ctrlE(Qt::CTRL | Qt::Key_E);
    const QKeySequence ctrlS(Qt::CTRL | Qt::Key_S);
    // Where the user types, select all is the field's.
    QTest::newRow("search box, ctrl+a") << u"search"_qs << u"Browsing"_qs << ctrlA << u"Browsing"_qs << true;
    QTest::newRow("city correcting, ctrl+a") << u"city"_qs << u"Correcting"_qs << ctrlA << u"Correcting"_qs << true;
    QTest::newRow("city adding, ctrl+a") << u"city"_qs << u"Adding"_qs << ctrlA << u"Adding"_qs << true;
    // Where nobody types, it is Record > Edit.
    QTest::newRow("city browsing, ctrl+a") << u"city"_qs << u"Browsing"_qs << ctrlA << u"Correcting"_qs << false;
    QTest::newRow("code browsing, ctrl+a") << u"code"_qs << u"Browsing"_qs << ctrlA << u"Correcting"_qs << false;
    // Keys no field claims stay the Record menu's everywhere.
    QTest::newRow("city correcting, ctrl+s") << u"city"_qs << u"Correcting"_qs << ctrlS << u"Browsing"_qs << false;
    QTest::newRow("search box, ctrl+e") << u"search"_qs << u"Browsing"_qs << ctrlE << u"Browsing"_qs << false;
}

void TestRecordEditing::recordShortcutsAndEditingKeys()
{
    QFETCH(QString, place);
    QFETCH(QString, state);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, after);
    QFETCH(bool, allSelected);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    if (state == u"Correcting")
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    else if (state == u"Adding")
        QVERIFY(fx.trigger(u"tbrNew"_qs));

    QLineEdit *edit = place == u"search" ? w->recordForm()->Text1()
                      : place == u"code" ? w->recordForm()->lineField(0)
                                         : w->recordForm()->lineField(1);
    QTest::mouseClick(edit, Qt::LeftButton);
    if (edit->text().isEmpty())
        typeKeys(u"Some text"_qs);
    edit->deselect();
    const QString before = edit->text();
    QTest::keySequence(static_cast<QWindow *>(nullptr), keys);

    QCOMPARE(editingState(w), after);
    QCOMPARE(edit->hasSelectedText() && edit->selectedText() == before, allSelected);
    if (place == u"search")
        QCOMPARE(edit->text(), before);
}

void TestRecordEditing::storageFailureSaidInTheLanguageShown_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"E"_qs;
    QTest::newRow("Thai") << u"O"_qs;
}

void TestRecordEditing::storageFailureSaidInTheLanguageShown()
{
    QFETCH(QString, language);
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
        for (const QString &table : {u"ZipCode"_qs, u"ZipCodeE"_qs})
            holder->prepare(u"UPDATE %1 SET Note = Note"_qs.arg(table)).run();
    } else {
        QVERIFY(QFile::remove(fx.dbPath));
    }
    QVERIFY(fx.trigger(u"tbrSave"_qs));

    QCOMPARE(fx.platform.messages.size(), 1);
    const QStringList lines = fx.platform.messages.first().prompt.split(u'\r');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), (language == u"E" ? u"en-"_qs : u"th-"_qs) + (server ? u"SV004"_qs : u"ER54"_qs));
    if (server)
        QVERIFY2(lines.last().contains(u"busy"_qs), qPrintable(lines.last()));
    else
        QVERIFY2(lines.last().contains(fx.dbPath), qPrintable(lines.last()));
    // Nothing typed is lost: the correction stays open.
    QCOMPARE(editingState(w), u"Correcting"_qs);
    QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
}

QTEST_MAIN(TestRecordEditing)
#include "tst_recordediting.moc"
