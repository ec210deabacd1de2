// Four copies of the program edit, save, restore and delete at random on one
// file while one of them is killed every few seconds and started again. No
// operation waits past the busy timeout or fails for a busy file, the file
// stays whole, and every acknowledged save is there exactly once.
#include "SaveLog.h"
#include "WorkerRun.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <array>

using namespace testsupport;

class TstSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }

    void fourCopiesWithKills()
    {
        // VELMORA_SOAK_SECONDS sets the length (scripts/soak.sh runs ten minutes).
        const int seconds = envInt("VELMORA_SOAK_SECONDS", 20);
        const quint64 seed = runSeed();
        qInfo("%d seconds", seconds);
        QRandomGenerator rng(seed);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QHash<QString, QString> initial;
        const QString path = makeDatabase(dir.filePath(QStringLiteral("soak.mdb")), {}, startingRows(300, &initial));

        // Mostly corrections, on 300 rows shared by all four: record locks meet often.
        const QString ops = QStringLiteral("eeeeeiirrcddo");
        constexpr int kCopies = 4;
        std::array<std::unique_ptr<WorkerRun>, kCopies> copies;
        int started = 0;
        auto start = [&](int i) {
            ++started;
            copies[i] = std::make_unique<WorkerRun>(path, seed + quint64(started) * 7919,
                                                    QStringLiteral("p%1s%2").arg(i).arg(started), ops, 5);
            return copies[i]->waitReady();
        };
        for (int i = 0; i < kCopies; ++i)
            QVERIFY2(start(i), qPrintable(QString::fromUtf8(copies[i]->output()) + copies[i]->errors()));

        SaveLog log;
        int kills = 0;
        QElapsedTimer clock;
        clock.start();
        qint64 nextKill = 1000 + rng.bounded(3000);
        while (clock.elapsed() < qint64(seconds) * 1000) {
            QTest::qWait(20);
            for (int i = 0; i < kCopies; ++i) {
                QVERIFY2(copies[i]->poll(), qPrintable(QStringLiteral("copy %1 ended by itself: %2 %3")
                                                           .arg(i)
                                                           .arg(QString::fromUtf8(copies[i]->output().right(500)), copies[i]->errors())));
                // Nothing waits longer than the busy timeout: a copy that says nothing for longer is stuck.
                QVERIFY2(copies[i]->silentFor() < 15000, qPrintable(QStringLiteral("copy %1 is stuck").arg(i)));
            }
            if (clock.elapsed() >= nextKill) {
                const int victim = int(rng.bounded(kCopies));
                log.addRun(copies[victim]->kill(), true);
                ++kills;
                QVERIFY2(start(victim), qPrintable(QString::fromUtf8(copies[victim]->output()) + copies[victim]->errors()));
                nextKill = clock.elapsed() + 1000 + rng.bounded(3000);
            }
        }
        for (auto &copy : copies) {
            bool clean = false;
            log.addRun(copy->stop(&clean), false);
            QVERIFY2(clean, qPrintable(copy->errors()));
        }

        auto db = engine::Database::open(path, password());
        QCOMPARE(db->integrityCheck(), QStringLiteral("ok"));
        db->close();
        const QStringList problems = log.check(notesByKey(path), initial);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 10).join(u'\n')));
        QVERIFY2(log.complaints().isEmpty(), qPrintable(log.complaints().mid(0, 10).join(u'\n')));
        // Conflicts between copies are expected; anything else is not, a busy file least of all.
        for (auto it = log.errors().cbegin(); it != log.errors().cend(); ++it) {
            const bool expected = it.key() == engine::ErrRecordLocked || it.key() == engine::ErrWriteConflict
                                  || it.key() == engine::ErrRecordDeleted;
            QVERIFY2(expected, qPrintable(QStringLiteral("error %1 seen %2 times").arg(it.key()).arg(it.value())));
        }
        QVERIFY(log.acknowledgedSaves() > 0);
        QVERIFY(log.acknowledgedDeletes() > 0);
        qint64 conflicts = 0;
        for (qint64 n : log.errors())
            conflicts += n;
        qInfo("%lld operations: %lld saves, %lld deletes, %lld restores, %lld refused (3260 locked: %lld, "
              "3197 changed: %lld, 3167 deleted: %lld); %d kills, %lld of them with a save in flight",
              log.acknowledgedSaves() + log.acknowledgedDeletes() + log.restores() + conflicts, log.acknowledgedSaves(),
              log.acknowledgedDeletes(), log.restores(), conflicts, log.errors().value(engine::ErrRecordLocked),
              log.errors().value(engine::ErrWriteConflict), log.errors().value(engine::ErrRecordDeleted), kills,
              log.killedInFlight());
    }
};

QTEST_GUILESS_MAIN(TstSoak)
#include "tst_soak.moc"
