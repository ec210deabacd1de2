// Compaction of healthy and damaged files, and the in-place repair.
#include "LockHolder.h"

#include "engine/Database.h"
#include "engine/Salvage.h"
#include "support/TestDb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace testsupport;

namespace {

// Row count of ZipCodeE in the fixture; initTestCase and compact both check against it, and it is
// large enough that the table spreads over more than 100 leaf pages.
constexpr int kEnglishRows = 5000;

// Builds count rows tagged with tag: zip codes run from 10000 upward, the state cycles through 77
// values, and the PO column is null when i % 5 is 0. For example, i = 0 gives "10000", "en city
// 0", "State 0", null, and i = 7 gives "10007", "en city 7", "State 7", "PO 7". The long note
// makes each row take enough room to fill many pages.
QList<ZipRow> rows(int count, const QString &tag)
{
    QList<ZipRow> result;
    for (int i = 0; i < count; ++i)
        result << ZipRow{QString::number(10000 + i), QStringLiteral("%1 city %2").arg(tag).arg(i),
                         QStringLiteral("State %1").arg(i % 77), i % 5 ? QVariant(QStringLiteral("PO %1").arg(i)) : QVariant(),
                         QStringLiteral("A note that makes row %1 long enough to spread over many pages").arg(i)};
    return result;
}

// Returns an empty array when the file can't be opened, so a destination that doesn't exist
// compares equal before and after a refused call.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists "type name" for every schema entry, sorted by name, so a compacted copy can be compared
// entry for entry with the fixture, indexes included.
QStringList schemaNames(const QString &path)
{
    auto db = engine::Database::open(path, password());
    engine::Statement st = db->prepare(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

} // namespace

// Builds one damaged-free fixture in initTestCase, and records its page map and ZipCodeE rows.
// Each test copies the fixture into its own folder with fresh(), breaks chosen pages, and then
// checks the compact or repair result against those records. Rows lost are worked out from m_map
// rather than from the engine's own report.
class TstSalvage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shared fixture; tests never write to it.
    QString m_fixture;
    // Page map of the fixture, used to find pages to break and the row ids each holds.
    QList<PageInfo> m_map;
    QStringList m_english; // the rows of ZipCodeE; row id = position + 1

    // Wipes the folder first so a data row never sees files left by an earlier row. It then copies
    // the fixture to Velmora.mdb and makes it owner read/write so it can be damaged and replaced.
    QString fresh(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Velmora.mdb");
        QFile::copy(m_fixture, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Pages of the fixture in the order of the rows they hold.
    QList<PageInfo> leaves() const
    {
        QList<PageInfo> result;
        for (const PageInfo &p : m_map)
            if (p.type == TableLeaf && p.owner == QLatin1String("ZipCodeE"))
                result << p;
        // Sorting by the first row id orders leaves by position in the table, so first, middle and
        // last mean the lowest, middle and highest row ranges.
        std::sort(result.begin(), result.end(),
                  [](const PageInfo &a, const PageInfo &b) { return a.rowids.first() < b.rowids.first(); });
        return result;
    }

    PageInfo page(int type, const QString &owner, bool root) const
    {
        for (const PageInfo &p : m_map)
            if (p.type == type && p.owner == owner && p.root == root)
                return p;
        return {};
    }

    // Because row id equals position + 1, index i matches row id i + 1. For example, lost = {3}
    // drops m_english.at(2).
    QStringList expectedEnglish(const QList<qint64> &lost) const
    {
        QStringList expected;
        for (qsizetype i = 0; i < m_english.size(); ++i)
            if (!lost.contains(i + 1))
                expected << m_english.at(i);
        return expected;
    }

private slots:
    // The database handle is opened in its own scope, so it closes after the user version is set
    // to 7 and before pageMap and readTable read the file.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = makeDatabase(m_dir.filePath(QStringLiteral("fixture.mdb")), rows(300, QStringLiteral("th")),
                                 rows(kEnglishRows, QStringLiteral("en")));
        {
            auto db = engine::Database::open(m_fixture, password());
            db->setUserVersion(7);
        }
        m_map = pageMap(m_fixture);
        m_english = readTable(m_fixture, QStringLiteral("ZipCodeE"));
        QCOMPARE(m_english.size(), kEnglishRows);
        // With more than 100 leaves, the fractions and fixed indices the tests pick (1/4, 1/3,
        // 1/2, 2/3, 20, 40) land on distinct leaves.
        QVERIFY(leaves().size() > 100);
    }

    // Each row names the page, or pages, that compact() breaks in the source before compacting.
    void compact_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("healthy") << "none";
        QTest::addRow("first table leaf") << "first leaf";
        QTest::addRow("middle table leaf") << "middle leaf";
        QTest::addRow("last table leaf") << "last leaf";
        QTest::addRow("two table leaves apart") << "two leaves";
        QTest::addRow("table interior page") << "interior";
        QTest::addRow("index leaf") << "index leaf";
        QTest::addRow("index interior page") << "index interior";
        QTest::addRow("zeroed table leaf") << "zeroed leaf";
        QTest::addRow("table root page") << "root";
        QTest::addRow("zeroed index root") << "zeroed index root";
    }

    // Breaks the chosen pages, adds up the row ids under them from the fixture's map, and expects
    // compactDatabase to copy everything else unchanged with the same row ids, schema, user
    // version and a passing integrity check.
    void compact()
    {
        QFETCH(QString, damage);
        const QString source = fresh(QStringLiteral("compact"));
        const QString destination = QFileInfo(source).absolutePath() + QStringLiteral("/Copy.mdb");
        const QList<PageInfo> leafPages = leaves();
        QList<int> damaged;
        if (damage == QLatin1String("first leaf"))
            damaged << leafPages.first().number;
        else if (damage == QLatin1String("middle leaf"))
            damaged << leafPages.at(leafPages.size() / 2).number;
        else if (damage == QLatin1String("last leaf"))
            damaged << leafPages.last().number;
        else if (damage == QLatin1String("two leaves"))
            damaged << leafPages.at(leafPages.size() / 3).number << leafPages.at(2 * leafPages.size() / 3).number;
        else if (damage == QLatin1String("interior"))
            damaged << page(TableInterior, QStringLiteral("ZipCodeE"), false).number;
        else if (damage == QLatin1String("index leaf"))
            damaged << page(IndexLeaf, QStringLiteral("ZipCodeE_CityState"), false).number;
        else if (damage == QLatin1String("index interior"))
            damaged << page(IndexInterior, QStringLiteral("ZipCodeE_StateCity"), true).number;
        // A page of zeros (a write that never reached the disk) rather than garbage.
        QList<int> zeroed;
        // Zeroed pages are kept apart from garbled ones because they are written directly as
        // all-zero bytes rather than through damagePage.
        if (damage == QLatin1String("zeroed leaf"))
            zeroed << leafPages.at(leafPages.size() / 4).number;
        else if (damage == QLatin1String("root"))
            damaged << page(TableInterior, QStringLiteral("ZipCodeE"), true).number;
        else if (damage == QLatin1String("zeroed index root"))
            zeroed << page(IndexInterior, QStringLiteral("ZipCodeE_ZipCode"), true).number;
        // Row ids under every broken page, taken from the map; for an interior or root page this
        // covers all rows beneath it.
        QList<qint64> lost;
        for (int number : std::as_const(damaged)) {
            // Page 1 holds the schema and is broken on purpose only in compactRefuses, where the
            // copy must be refused.
            QVERIFY(number > 1);
            damagePage(source, number);
            lost += rowidsUnder(m_map, number);
        }
        for (int number : std::as_const(zeroed)) {
            QVERIFY(number > 1);
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Pages are numbered from 1, so page n starts at (n − 1) × kPageSize bytes. With a
            // page size of 4096, page 3 would start at 8192.
            f.seek(qint64(number - 1) * kPageSize);
            f.write(QByteArray(kPageSize, '\0'));
            lost += rowidsUnder(m_map, number);
        }
        // Losing the table's root page loses every row under it, so all kEnglishRows are expected
        // lost.
        if (damage == QLatin1String("root"))
            QCOMPARE(lost.size(), kEnglishRows);
        if (damage == QLatin1String("interior"))
            QVERIFY(lost.size() > 50);

        const engine::CompactReport report = engine::compactDatabase(source, destination, password());
        qInfo("%lld rows saved, %lld lost", report.rowsCopied, report.rowsLost);
        QCOMPARE(report.rowsLost, qint64(lost.size()));
        const qsizetype labels = readTable(m_fixture, QStringLiteral("FormLabel")).size();
        // Every surviving row of the three tables is copied: 300 + 5000 − lost + the label count.
        // For example, losing 40 rows with L labels gives 5260 + L.
        QCOMPARE(report.rowsCopied, qint64(300 + kEnglishRows - lost.size() + labels));
        // Tables are reported in this fixed order.
        QCOMPARE(report.tables, QStringList({QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel")}));

        // Every row of the pages that were not damaged, equal to the original.
        QCOMPARE(readTable(destination, QStringLiteral("ZipCodeE")), expectedEnglish(lost));
        QCOMPARE(readTable(destination, QStringLiteral("ZipCode")), readTable(m_fixture, QStringLiteral("ZipCode")));
        QCOMPARE(readTable(destination, QStringLiteral("FormLabel")), readTable(m_fixture, QStringLiteral("FormLabel")));
        // The schema must match even when an index page was broken, so indexes are rebuilt rather
        // than copied page by page.
        QCOMPARE(schemaNames(destination), schemaNames(m_fixture));
        auto copy = engine::Database::open(destination, password());
        QCOMPARE(copy->userVersion(), 7);
        QCOMPARE(copy->integrityCheck(), QStringLiteral("ok"));
        // Row ids are kept.
        engine::Statement last = copy->prepare(QStringLiteral("SELECT max(rowid) FROM ZipCodeE"));
        QVERIFY(last.step());
        // When row 5000 is lost, the highest surviving id is one below the first lost id. For
        // example, a last leaf holding 4971–5000 leaves 4970.
        QCOMPARE(last.int64(0), lost.contains(kEnglishRows) ? lost.first() - 1 : kEnglishRows);
    }

    // Each problem is paired with the error code errorOf must report for it.
    void compactRefuses_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("expected");
        QTest::addRow("wrong password") << "password" << 3031;
        QTest::addRow("missing source") << "missing" << 3024;
        QTest::addRow("schema unreadable") << "first page" << 3049;
        QTest::addRow("destination exists") << "destination" << 3000;
    }

    void compactRefuses()
    {
        QFETCH(QString, problem);
        QFETCH(int, expected);
        QString source = fresh(QStringLiteral("refuse"));
        const QString destination = QFileInfo(source).absolutePath() + QStringLiteral("/Copy.mdb");
        QString pw = password();
        if (problem == QLatin1String("password"))
            pw = QStringLiteral("wrong");
        else if (problem == QLatin1String("missing"))
            source += QStringLiteral(".gone");
        else if (problem == QLatin1String("first page"))
            damagePage(source, 1, 200, 300);
        else if (problem == QLatin1String("destination"))
            QFile::copy(m_fixture, destination);
        // Read before the call: it is empty when no destination exists, and it holds the fixture's
        // bytes in the "destination" case.
        const QByteArray before = readFile(destination);

        QCOMPARE(errorOf([&] { engine::compactDatabase(source, destination, pw); }), expected);
        QCOMPARE(readFile(destination), before); // left alone, or not created
    }

    // Breaks leaf 20 so that opening fails, leaves stale Temp.mdb and Temp.mdb-journal behind, and
    // expects the repair to report steps 1–5, remove both stale files, keep the damaged bytes as a
    // timestamped backup, and leave a repaired file at the original path.
    void repairInPlace()
    {
        const QString path = fresh(QStringLiteral("repair"));
        const QString folder = QFileInfo(path).absolutePath();
        const PageInfo leaf = leaves().at(20);
        damagePage(path, leaf.number);
        const QByteArray damagedBytes = readFile(path);
        QCOMPARE(errorOf([&] { engine::Database::open(path, password()); }), 3049);
        // Left over from an earlier repair that died: both must go.
        QFile stale(folder + QStringLiteral("/Temp.mdb"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("junk");
        stale.close();
        // The journal is a copy of the junk file, so both stale names exist.
        QVERIFY(QFile::copy(folder + QStringLiteral("/Temp.mdb"), folder + QStringLiteral("/Temp.mdb-journal")));

        QList<int> steps;
        const engine::RepairReport report =
            engine::repairDatabase(path, password(), [&](int step) { steps << step; });
        QCOMPARE(steps, QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(report.compact.rowsLost, qint64(leaf.rowids.size()));
        // The backup name is the file name plus ".damaged-", eight digits, a dash and six digits.
        QVERIFY2(QFileInfo(report.backupPath).fileName().contains(
                     QRegularExpression(QStringLiteral("^Velmora\\.mdb\\.damaged-\\d{8}-\\d{6}$"))),
                 qPrintable(report.backupPath));
        QCOMPARE(readFile(report.backupPath), damagedBytes);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Temp.mdb")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Temp.mdb-journal")));
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        QCOMPARE(engine::Database::open(path, password())->userVersion(), 7);

        // A second repair, even within the same second, keeps both backups.
        const engine::RepairReport again = engine::repairDatabase(path, password());
        QVERIFY(again.backupPath != report.backupPath);
        QCOMPARE(readFile(report.backupPath), damagedBytes);
    }

    void repairRefuses_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("expected");
        QTest::addRow("open in another copy") << "open elsewhere" << 3045;
        QTest::addRow("wrong password") << "password" << 3031;
    }

    // Whichever way the repair is refused, the file at the path must be byte-identical, and no
    // backup or Temp.mdb may be left in the folder.
    void repairRefuses()
    {
        QFETCH(QString, problem);
        QFETCH(int, expected);
        const QString path = fresh(QStringLiteral("refused"));
        std::unique_ptr<LockHolder> holder;
        QString pw = password();
        if (problem == QLatin1String("open elsewhere")) {
            // Another copy has the (healthy) file open.
            holder = std::make_unique<LockHolder>(path);
            QCOMPARE(holder->answer(), QStringLiteral("ready"));
        } else {
            // The file is also broken here, so only the wrong password stops the repair.
            damagePage(path, leaves().at(3).number);
            pw = QStringLiteral("wrong");
        }
        const QByteArray before = readFile(path);

        QCOMPARE(errorOf([&] { engine::repairDatabase(path, pw); }), expected);
        QCOMPARE(readFile(path), before);
        const QStringList left = QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*damaged*"), QStringLiteral("Temp.mdb")});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }

    void repairUnusualPaths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("file named Temp.mdb") << "temp";
        QTest::addRow("through a symbolic link") << "link";
    }

    // Repairs a database whose own name is Temp.mdb, the name the repair uses for its scratch
    // file, and one reached through a symbolic link. In the link case, damage goes to the real
    // file, the link must stay a link, and the target must hold the repaired rows.
    void repairUnusualPaths()
    {
        QFETCH(QString, kind);
        const QString original = fresh(QStringLiteral("unusual"));
        const QString folder = QFileInfo(original).absolutePath();
        QString path = folder + QStringLiteral("/Temp.mdb");
        QString file = path;
        if (kind == QLatin1String("temp")) {
            QVERIFY(QFile::rename(original, path));
        } else {
            path = folder + QStringLiteral("/link.mdb");
            file = original;
            QVERIFY(QFile::link(original, path));
        }
        const PageInfo leaf = leaves().at(5);
        damagePage(file, leaf.number);
        const engine::RepairReport report = engine::repairDatabase(path, password());
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        QVERIFY(QFile::exists(report.backupPath));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(readTable(file, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        }
    }

    // A repair killed at any step leaves a file at the path that is either the
    // damaged original or the repaired copy, keeps the original somewhere, and
    // a later repair finishes the work.
    void repairKilledAtEachStep_data()
    {
        QTest::addColumn<int>("step");
        // One row per step the repair reports, so it is killed before each of steps 1–5.
        for (int step = 1; step <= 5; ++step)
            QTest::addRow("before step %d", step) << step;
    }

    void repairKilledAtEachStep()
    {
        QFETCH(int, step);
        const QString path = fresh(QStringLiteral("killed"));
        const QString folder = QFileInfo(path).absolutePath();
        const PageInfo leaf = leaves().at(40);
        damagePage(path, leaf.number);
        const QByteArray damagedBytes = readFile(path);

        {
            // A helper process runs the repair up to the given step and is expected to crash
            // there; the wait is capped at 60 seconds.
            LockHolder repairer(path, {QStringLiteral("repair"), QString::number(step)});
            QVERIFY(repairer.process().waitForFinished(60000));
            QCOMPARE(repairer.process().exitStatus(), QProcess::CrashExit);
        }

        const QByteArray atPath = readFile(path);
        // The path must hold either the damaged bytes unchanged or a file that opens without error
        // (errorOf returning 0).
        const bool original = atPath == damagedBytes;
        const bool repaired = !original && errorOf([&] { engine::Database::open(path, password()); }) == 0;
        QVERIFY2(original || repaired, "the path holds neither the original nor the repaired file");
        bool originalKept = original;
        // The damaged original counts as kept if it is still at the path or any
        // Velmora.mdb.damaged-* file matches it byte for byte.
        for (const QString &name : QDir(folder).entryList({QStringLiteral("Velmora.mdb.damaged-*")}, QDir::Files))
            originalKept = originalKept || readFile(QDir(folder).filePath(name)) == damagedBytes;
        QVERIFY(originalKept);

        // A fresh repair after the crash must end with the same rows as an uninterrupted one and
        // no Temp.mdb left.
        engine::repairDatabase(path, password());
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/Temp.mdb")));
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstSalvage)
#include "tst_salvage.moc"
