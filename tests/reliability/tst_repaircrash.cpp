// A repair killed at random moments (not only between its steps): the folder
// always holds the original or the repaired file at the database's path, the
// damaged original is never lost, and the next repair finishes the work.
#include "engine/LockHolder.h"

#include "engine/Database.h"
#include "repair/Salvage.h"
#include "support/TestDb.h"
#include "WorkerRun.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

// Four thousand rows with long notes spread ZipCodeE over many leaf pages. Damaging one leaf then
// loses only the rows on that page.
QList<ZipRow> rows(int count)
{
    QList<ZipRow> result;
    for (int i = 0; i < count; ++i)
        result << ZipRow{QString::number(10000 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State %1").arg(i % 77),
                         {}, QStringLiteral("A note that makes row %1 long enough to spread over many pages").arg(i)};
    return result;
}

} // namespace

class TstRepairCrash : public QObject {
    Q_OBJECT

private slots:
    void killedAtRandomMoments()
    {
        // The round count comes from VELMORA_REPAIR_KILLS, with a default of 15. Every sleep
        // length comes from a generator seeded by runSeed, so the same seed gives the same kill
        // moments.
        const int kills = envInt("VELMORA_REPAIR_KILLS", 15);
        const quint64 seed = runSeed();
        QRandomGenerator rng(seed);
        QTemporaryDir dir;
        const QString fixture = makeDatabase(dir.filePath(QStringLiteral("fixture.mdb")), {}, rows(4000));
        // Only ZipCodeE's table leaves are candidates. The middle one is damaged, so rows survive
        // on both sides of it.
        QList<PageInfo> leaves;
        for (const PageInfo &p : pageMap(fixture))
            if (p.type == TableLeaf && p.owner == QLatin1String("ZipCodeE"))
                leaves << p;
        damagePage(fixture, leaves.at(leaves.size() / 2).number);
        // The damaged bytes are kept so that later rounds can tell the original apart from
        // anything else at the path.
        const QByteArray damaged = testsupport::fileContents(fixture);

        // How long an uninterrupted repair takes here.
        const QString folder = dir.filePath(QStringLiteral("db"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Velmora.mdb");
        QFile::copy(fixture, path);
        QElapsedTimer timer;
        timer.start();
        {
            // A separate worker process runs the repair. The scope ends the holder before the
            // timer is read.
            LockHolder repairer(path, {QStringLiteral("repair"), QStringLiteral("0")});
            QVERIFY(repairer.process().waitForFinished(60000));
            QCOMPARE(repairer.answer(), QStringLiteral("ok"));
        }
        const qint64 duration = timer.elapsed();
        const QStringList expected = readTable(path, QStringLiteral("ZipCodeE"));
        // The repaired table loses exactly the rows of the damaged leaf. If that leaf held 40
        // rowids, 3960 rows remain.
        QCOMPARE(expected.size(), 4000 - leaves.at(leaves.size() / 2).rowids.size());

        for (int round = 0; round < kills; ++round) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            QFile::copy(fixture, path);
            {
                LockHolder repairer(path, {QStringLiteral("repair"), QStringLiteral("0")});
                QVERIFY(repairer.started());
                // The sleep is drawn from 0 to duration milliseconds inclusive, so the kill can
                // land anywhere from the start to about the end of a normal repair.
                QThread::msleep(rng.bounded(quint32(duration + 1)));
                repairer.kill();
            }
            const QByteArray atPath = testsupport::fileContents(path);
            // Byte equality with the damaged fixture means the repair had not yet replaced the
            // file at the path.
            const bool original = atPath == damaged;
            bool repaired = false;
            if (!original) {
                // A file caught halfway may not even open. The thrown engine::Error then counts as
                // "not repaired" instead of aborting the round.
                try {
                    repaired = engine::Database::open(path, password())->integrityCheck() == QLatin1String("ok")
                               && readTable(path, QStringLiteral("ZipCodeE")) == expected;
                } catch (const engine::Error &) {
                }
            }
            QVERIFY2(original || repaired, qPrintable(QStringLiteral("round %1: neither the original nor the repaired file").arg(round)));
            bool kept = original;
            // The damaged original may survive as a Velmora.mdb.damaged-* side file. Any one of
            // them holding the exact bytes is enough.
            for (const QString &name : QDir(folder).entryList({QStringLiteral("Velmora.mdb.damaged-*")}, QDir::Files))
                kept = kept || testsupport::fileContents(QDir(folder).filePath(name)) == damaged;
            QVERIFY2(kept, qPrintable(QStringLiteral("round %1: the damaged original is gone").arg(round)));

            // If the original is still in place, an in-process repair runs now. Either way, the
            // table must end up equal to the uninterrupted result.
            if (original)
                engine::repairDatabase(path, password());
            QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expected);
        }
        qInfo("%d repairs killed at random moments within %lld ms", kills, duration);
    }
};

QTEST_GUILESS_MAIN(TstRepairCrash)
#include "tst_repaircrash.moc"
