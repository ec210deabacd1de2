// The judge of the crash and soak tests: what it accepts and what it catches.
#include "SaveLog.h"

#include <QtTest>

using Table = QMultiHash<QString, QString>;
// QFETCH needs the multi-hash registered as a metatype, and the alias keeps the comma out of the
// macro.
Q_DECLARE_METATYPE(Table)

class TstSaveLog : public QObject {
    Q_OBJECT

private slots:
    // Each row gives one or two run logs and the table found afterwards. verdict starts every case
    // from k1=i1, k2=i2.
    void verdict_data()
    {
        QTest::addColumn<QByteArray>("run1");   // killed
        QTest::addColumn<QByteArray>("run2");   // stopped cleanly (empty: none)
        QTest::addColumn<Table>("table");
        QTest::addColumn<bool>("sound");

        // k1 is saved as a1 and acknowledged, then saved as a2 with no answer before the kill.
        // That leaves k1 as a1 or a2, never i1.
        const QByteArray edits = "READY\nEDIT 10 k1\nTRY 11 k1 a1\nACK k1 a1\nEDIT 20 k1\nTRY 21 k1 a2\n";
        QTest::addRow("acknowledged save kept") << edits << QByteArray() << Table{{"k1", "a1"}, {"k2", "i2"}} << true;
        QTest::addRow("save in flight applied") << edits << QByteArray() << Table{{"k1", "a2"}, {"k2", "i2"}} << true;
        QTest::addRow("acknowledged save lost") << edits << QByteArray() << Table{{"k1", "i1"}, {"k2", "i2"}} << false;
        // k2 was never edited, so any change to it is wrong. A key that no run wrote is wrong as
        // well.
        QTest::addRow("untouched row changed") << edits << QByteArray() << Table{{"k1", "a1"}, {"k2", "zz"}} << false;
        QTest::addRow("row from nowhere") << edits << QByteArray() << Table{{"k1", "a1"}, {"k2", "i2"}, {"k9", "x"}} << false;

        // A later writer in another run overrides the earlier in-flight save.
        const QByteArray later = "READY\nEDIT 30 k1\nTRY 31 k1 b1\nACK k1 b1\nDONE\n";
        QTest::addRow("later save wins") << edits << later << Table{{"k1", "b1"}, {"k2", "i2"}} << true;
        // b1 was acknowledged in the later run. Finding the earlier in-flight a2 means the later
        // save was lost.
        QTest::addRow("in-flight save after a later one") << edits << later << Table{{"k1", "a2"}, {"k2", "i2"}} << false;

        // n-1 was acknowledged and must exist once. n-2 was in flight, so it may be missing. Table
        // is a multi-hash, so a stored duplicate shows up.
        const QByteArray inserts = "READY\nTRY 5 n-1 v1\nACK n-1 v1\nTRY 6 n-2 v2\n";
        QTest::addRow("insert kept, insert in flight missing") << inserts << QByteArray()
                                                                << Table{{"k1", "i1"}, {"k2", "i2"}, {"n-1", "v1"}} << true;
        QTest::addRow("acknowledged insert missing") << inserts << QByteArray() << Table{{"k1", "i1"}, {"k2", "i2"}} << false;
        QTest::addRow("insert stored twice") << inserts << QByteArray()
                                              << Table{{"k1", "i1"}, {"k2", "i2"}, {"n-1", "v1"}, {"n-1", "v1"}} << false;

        // DEL confirms k2's delete, so k2 must stay gone. k1's DELTRY had no answer, so k1 may be
        // present or gone.
        const QByteArray deletes = "READY\nEDIT 7 k2\nDELTRY k2\nDEL k2\nEDIT 8 k1\nDELTRY k1\n";
        QTest::addRow("deleted stays deleted") << deletes << QByteArray() << Table{{"k1", "i1"}} << true;
        QTest::addRow("delete in flight applied") << deletes << QByteArray() << Table{} << true;
        QTest::addRow("deleted row back") << deletes << QByteArray() << Table{{"k1", "i1"}, {"k2", "i2"}} << false;

        // ERR 3197 refused the save, so k1 must keep i1.
        const QByteArray refused = "READY\nEDIT 9 k1\nTRY 9 k1 r1\nERR 3197 k1\n";
        QTest::addRow("refused save not applied") << refused << QByteArray() << Table{{"k1", "i1"}, {"k2", "i2"}} << true;
        QTest::addRow("refused save applied") << refused << QByteArray() << Table{{"k1", "r1"}, {"k2", "i2"}} << false;
    }

    void verdict()
    {
        QFETCH(QByteArray, run1);
        QFETCH(QByteArray, run2);
        QFETCH(Table, table);
        QFETCH(bool, sound);
        SaveLog log;
        // true marks the run as killed, so its unanswered saves count as in flight. The second run
        // stopped cleanly.
        log.addRun(run1, true);
        if (!run2.isEmpty())
            log.addRun(run2, false);
        // Every log here is well formed, so a complaint would mean the parser itself went wrong.
        QVERIFY2(log.complaints().isEmpty(), qPrintable(log.complaints().join(u'\n')));
        const QStringList problems = log.check(table, {{"k1", "i1"}, {"k2", "i2"}});
        QVERIFY2(problems.isEmpty() == sound, qPrintable(problems.join(u'\n')));
    }

    void complaints()
    {
        SaveLog log;
        // Each run holds one fault, and all four are counted. The comment at the end of each line
        // names the fault.
        log.addRun("starting\n", true);                                   // never got the file open
        log.addRun("READY\nEDIT 1 k1\nTRY 2 k1 v\nDONE\n", false);        // stopped with a save unanswered
        log.addRun("READY\nSLOW 12000 e\nDONE\n", false);                 // waited past the busy timeout
        log.addRun("READY\nERR 1 k1 restore kept the dropped value\nDONE\n", false);
        QCOMPARE(log.complaints().size(), 4);
        // A line cut off by the kill is not an acknowledgement.
        SaveLog cut;
        // With no newline after it, the ACK line is incomplete. The save stays in flight instead
        // of acknowledged.
        cut.addRun("READY\nEDIT 1 k1\nTRY 2 k1 v\nACK k1 v", true);
        QCOMPARE(cut.acknowledgedSaves(), 0);
        QCOMPARE(cut.killedInFlight(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSaveLog)
#include "tst_savelog.moc"
