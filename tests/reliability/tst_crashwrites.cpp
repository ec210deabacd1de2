// A copy of the program killed (SIGKILL) at random moments while it saves
// records, restarted on the same file each round: the file stays whole and
// keeps every save that was acknowledged.
#include "SaveLog.h"
#include "WorkerRun.h"

#include "engine/Database.h"
#include "support/TestDb.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace testsupport;

class TstCrashWrites : public QObject {
    Q_OBJECT

private slots:
    void killedWhileSaving()
    {
        // VELMORA_CRASH_KILLS sets the number of rounds (scripts/soak.sh runs 1000).
        const int kills = envInt("VELMORA_CRASH_KILLS", 100);
        const quint64 seed = runSeed();
        QRandomGenerator rng(seed);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QHash<QString, QString> initial;
        const QString path = makeDatabase(dir.filePath(QStringLiteral("crash.mdb")), {}, startingRows(200, &initial));

        SaveLog log;
        for (int round = 0; round < kills; ++round) {
            WorkerRun writer(path, seed + quint64(round), QStringLiteral("r%1").arg(round), QStringLiteral("ie"));
            // Every round's open (with its quick check) must succeed after the last kill.
            QVERIFY2(writer.waitReady(), qPrintable(QString::fromUtf8(writer.output()) + writer.errors()));
            QThread::msleep(rng.bounded(51));
            log.addRun(writer.kill(), true);
        }

        auto db = engine::Database::open(path, password());
        QCOMPARE(db->integrityCheck(), QStringLiteral("ok"));
        db->close();
        const QStringList problems = log.check(notesByKey(path), initial);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 10).join(u'\n')));
        QVERIFY2(log.complaints().isEmpty(), qPrintable(log.complaints().mid(0, 10).join(u'\n')));
        QVERIFY2(log.errors().isEmpty(), qPrintable(QStringLiteral("engine error %1").arg(log.errors().isEmpty() ? 0 : log.errors().firstKey())));
        // The kills must have landed in the saving loop, not only at start-up.
        QVERIFY(log.acknowledgedSaves() > 0);
        QVERIFY(log.killedInFlight() >= kills / 4);
        qInfo("%d kills survived, %lld acknowledged saves checked, %lld kills with a save in flight", kills,
              log.acknowledgedSaves(), log.killedInFlight());
    }
};

QTEST_GUILESS_MAIN(TstCrashWrites)
#include "tst_crashwrites.moc"
