/*
 * Checks the pure function commandStates, which turns a CommandInput into a CommandStates of
 * enabled flags. The input holds a mode word, the position flags bof and eof, the permission
 * flags, the edit and add-new state and recur. Two helpers reduce the result to strings of 1s and
 * 0s, so each table row is checked with one QCOMPARE. Three data-driven cases cover the mode-word
 * table, flag combinations under an empty mode word, and the navigation commands, which depend
 * only on position and recur.
 */
#include "mainwindow/CommandStates.h"

#include <QTest>

namespace {

// The five commands the mode word rules, in the order New, Save, Restore, Correct, Delete.
QString ruled(const CommandStates &s)
{
    QString out;
    // The order here is the order of the "cells" and "expected" columns. For example, a result
    // with only save on reads "01000".
    for (bool on : {s.addNew, s.save, s.restore, s.correct, s.del})
        out += on ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Covers the six navigation and recurring commands, in the order of the expected column in
// navigationFollowsPositionOnly.
QString navigation(const CommandStates &s)
{
    QString out;
    for (bool on : {s.first, s.previous, s.next, s.last, s.saveRecurring, s.useRecurring})
        out += on ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Sets all three permissions and the edit state, so every cell that follows the flags comes out 1.
CommandInput everythingAllowed(const QString &mode)
{
    CommandInput in;
    in.mode = mode;
    in.allowAddNew = in.allowDelete = in.allowEdit = true;
    in.edit = true;
    return in; // bof, eof false: a current record in the middle
}

// Leaves every permission unset and marks both ends, so every cell that follows the flags comes
// out 0.
CommandInput nothingAllowed(const QString &mode)
{
    CommandInput in;
    in.mode = mode;
    in.bof = in.eof = true; // an empty set
    return in;
}

} // namespace

// Each data function feeds the slot of the same name, one row per QFETCH run.
class CommandStatesTest : public QObject {
    Q_OBJECT

private slots:
    void modeWordTable_data();
    void modeWordTable();
    void flagValues_data();
    void flagValues();
    void navigationFollowsPositionOnly_data();
    void navigationFollowsPositionOnly();
};

// Each row of the mode-word table is run twice: once with every flag value
// True and once with every one False. A cell that follows the flags reads "f";
// it must then come out 1 in the first run and 0 in the second.
void CommandStatesTest::modeWordTable_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("cells"); // New Save Restore Correct Delete

    // "ALLNR" forces New on and everything else off, whatever the flags, so both runs give
    // "10000".
    QTest::addRow("ALLNR") << "ALLNR" << "10000";
    QTest::addRow("ALL") << "ALL" << "00000";
    QTest::addRow("SAVE") << "SAVE" << "0fff0";
    QTest::addRow("SAVEED") << "SAVEED" << "0ff10";
    QTest::addRow("SAVENE") << "SAVENE" << "01000";
    QTest::addRow("SAVENR") << "SAVENR" << "0f010";
    QTest::addRow("LOCK") << "LOCK" << "0ff00";
    QTest::addRow("Delete") << "Delete" << "00f01";
    // Only exact, case-sensitive mode words are recognised; every other word leaves all five cells
    // to the flags.
    QTest::addRow("empty word") << "" << "fffff";
    QTest::addRow("unknown word") << "EDIT" << "fffff";
    QTest::addRow("other case: all") << "all" << "fffff";
    QTest::addRow("other case: Save") << "Save" << "fffff";
    QTest::addRow("other case: DELETE") << "DELETE" << "fffff";
    // A single trailing blank is enough to make the word unrecognised.
    QTest::addRow("trailing blank") << "ALL " << "fffff";
}

void CommandStatesTest::modeWordTable()
{
    QFETCH(QString, mode);
    QFETCH(QString, cells);
    // Worked example: "0ff10" becomes "01110" for the all-true run and "00010" for the all-false
    // run.
    QString whenTrue = cells, whenFalse = cells;
    whenTrue.replace(QLatin1Char('f'), QLatin1Char('1'));
    whenFalse.replace(QLatin1Char('f'), QLatin1Char('0'));

    // The all-true input is a record in the middle of the set; the all-false input is an empty set
    // with nothing permitted.
    QCOMPARE(ruled(commandStates(everythingAllowed(mode))), whenTrue);
    QCOMPARE(ruled(commandStates(nothingAllowed(mode))), whenFalse);
}

void CommandStatesTest::flagValues_data()
{
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<bool>("allowAddNew");
    QTest::addColumn<bool>("allowDelete");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("addNew");
    QTest::addColumn<bool>("allowEdit");
    QTest::addColumn<QString>("expected"); // New Save Restore Correct Delete, mode ""

    // The mode word is left empty, so every cell follows the flags alone.
    QTest::addRow("empty set, all permitted, not editing") << true << true << true << true << false << false << true << "10000";
    QTest::addRow("empty set, adding") << true << true << true << true << false << true << true << "11100";
    // When only bof is set there is still a current record, so Correct and Delete stay on; only
    // bof and eof together mean there is no record.
    QTest::addRow("first of several") << true << false << true << true << false << false << true << "10011";
    QTest::addRow("last of several") << false << true << true << true << false << false << true << "10011";
    // Editing with every permission granted turns all five commands on.
    QTest::addRow("correcting") << false << false << true << true << true << false << true << "11111";
    QTest::addRow("nothing permitted") << false << false << false << false << false << false << false << "00000";
    // Each permission switches on its own command and nothing else, as this row and the next show.
    QTest::addRow("delete only") << false << false << false << true << false << false << false << "00001";
    QTest::addRow("edit only") << false << false << false << false << false << false << true << "00010";
}

void CommandStatesTest::flagValues()
{
    CommandInput in;
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(bool, allowAddNew);
    QFETCH(bool, allowDelete);
    QFETCH(bool, edit);
    QFETCH(bool, addNew);
    QFETCH(bool, allowEdit);
    QFETCH(QString, expected);
    in.bof = bof;
    in.eof = eof;
    in.allowAddNew = allowAddNew;
    in.allowDelete = allowDelete;
    in.edit = edit;
    in.addNew = addNew;
    in.allowEdit = allowEdit;
    QCOMPARE(ruled(commandStates(in)), expected);
}

void CommandStatesTest::navigationFollowsPositionOnly_data()
{
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");
    QTest::addColumn<bool>("recur");
    QTest::addColumn<QString>("expected"); // First Previous Next Last SaveRecurring UseRecurring

    // Columns are bof, eof and recur. A middle record enables all four moves and neither recurring
    // command.
    QTest::addRow("middle") << false << false << false << "111100";
    QTest::addRow("first") << true << false << false << "001100";
    QTest::addRow("last") << false << true << false << "110000";
    QTest::addRow("empty") << true << true << false << "000000";
    // The two recurring commands follow recur even when the set is empty.
    QTest::addRow("empty, recurring") << true << true << true << "000011";
}

void CommandStatesTest::navigationFollowsPositionOnly()
{
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    QFETCH(bool, recur);
    QFETCH(QString, expected);
    // Whatever the mode word and the flags.
    for (const char *mode : {"", "ALL", "ALLNR", "SAVE", "SAVEED", "SAVENE", "SAVENR", "LOCK", "Delete", "x"}) {
        // Each input is a copy, so setting the position flags does not change the helpers' results
        // for the next pass.
        for (CommandInput in : {everythingAllowed(mode), nothingAllowed(mode)}) {
            in.bof = bof;
            in.eof = eof;
            in.recur = recur;
            QCOMPARE(navigation(commandStates(in)), expected);
        }
    }
}

QTEST_GUILESS_MAIN(CommandStatesTest)
#include "tst_commandstates.moc"
