// bench_engine [folder [figure]]: times the engine layer against plain SQLCipher
// statements doing the same work on the same connection, in the same run.
//
// The database (1,000,000 rows in ZipCodeE over 77 states, 1,000 labels) is
// built once into the folder (default: the system temp folder) and reused.
// Each figure is the median of 5 runs of the thread's CPU time; raw and engine
// runs alternate so both see the same caches. `figure` (open, find, seek or memory) runs one figure
// alone, for a profiler.
#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Recordset.h"
#include "engine/Schema.h"
#include "engine/TableRecordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace engine;

namespace {

constexpr int kRows = 1000000;
constexpr int kStates = 77;
constexpr int kLabels = 1000;
constexpr int kRuns = 5;
constexpr int kFinds = 2000; // finds per run: one find alone is too short to time
constexpr int kSeeks = 1000; // label seeks per run

QString password()
{
    return QString::fromUtf8(kDefaultPasswordUtf8);
}

// Codes spread over 10000..99999, about eleven rows each, in no order of row id.
QString codeOf(int i)
{
    return QString::number(10000 + int((qint64(i) * 7919) % 90000));
}

QString labelId(int i)
{
    return QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

size_t allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool usable(const QString &path)
{
    if (!QFile::exists(path))
        return false;
    try {
        auto db = Database::open(path, password());
        return db->rowCount(QStringLiteral("ZipCodeE")) == kRows && db->rowCount(QStringLiteral("FormLabel")) == kLabels;
    } catch (const Error &) {
        return false;
    }
}

void build(const QString &path)
{
    QFile::remove(path);
    std::printf("building %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    auto db = Database::create(path, password());
    schema::create(*db);
    WriteTransaction tx(*db);
    Statement insert = db->prepare(QStringLiteral(
        "INSERT INTO ZipCodeE (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        insert.reset();
        insert.bind(1, codeOf(i))
            .bind(2, QStringLiteral("City %1").arg(i % 9973))
            .bind(3, QStringLiteral("State %1").arg(i % kStates))
            .bind(4, QStringLiteral("Post office %1").arg(i))
            .bind(5, i % 10 ? QVariant() : QVariant(QStringLiteral("Note %1").arg(i)));
        insert.run();
    }
    Statement label = db->prepare(QStringLiteral("INSERT INTO FormLabel (ID, English, Other) VALUES (?, ?, ?)"));
    for (int i = 0; i < kLabels; ++i) {
        label.reset();
        label.bind(1, labelId(i)).bind(2, QStringLiteral("Label %1").arg(i)).bind(3, QStringLiteral("ป้าย %1").arg(i));
        label.run();
    }
    tx.commit();
    std::printf("built in %.1f s\n", double(t.elapsed()) / 1000);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of this thread in ms: other work on a shared machine does not
// count against either side, as wall time would.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs raw and ours alternately kRuns times; returns the medians in ms.
std::pair<double, double> compare(const std::function<void()> &raw, const std::function<void()> &ours)
{
    raw(); // warm the caches for both
    ours();
    std::vector<double> r, o;
    for (int i = 0; i < kRuns; ++i) {
        double start = cpuMs();
        raw();
        r.push_back(cpuMs() - start);
        start = cpuMs();
        ours();
        o.push_back(cpuMs() - start);
    }
    return {median(o), median(r)};
}

void report(const char *name, std::pair<double, double> times)
{
    std::printf("%-34s ours %9.3f ms   raw %9.3f ms   ratio %5.2f   peak %ld kB\n", name, times.first, times.second,
                times.first / times.second, peakKb());
    std::fflush(stdout);
}

// Keeps the optimiser from dropping reads.
volatile qint64 g_sink = 0;

void sink(const QVariant &v)
{
    g_sink = g_sink + v.toString().size();
}

void readRawRow(sqlite3_stmt *st)
{
    for (int c = 1; c <= 5; ++c) {
        const auto *text = sqlite3_column_text(st, c);
        g_sink = g_sink + (text ? sqlite3_column_bytes(st, c) : 0);
    }
}

void readOurRow(const Recordset &rs)
{
    for (const char *f : {"ZipCode", "City", "State", "Postoffice", "Note"})
        sink(rs.field(QString::fromLatin1(f)));
}

sqlite3_stmt *prepareRaw(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("prepare failed: %s", sqlite3_errmsg(db));
    return st;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("velmora-bench-1m.db"));
    if (!usable(path))
        build(path);

    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    auto wanted = [&only](const char *figure) { return only.isEmpty() || only == QLatin1String(figure); };
    auto db = Database::open(path, password());
    sqlite3 *h = db->handle();
    const QString codeOrder = QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode");

    // (1) Open a cursor in code order and move to its last record.
    if (wanted("open")) {
        report("open cursor + MoveLast", compare(
            [&] {
                sqlite3_stmt *ids = prepareRaw(h, "SELECT rowid FROM ZipCodeE ORDER BY ZipCode, rowid");
                std::vector<qint64> keys;
                while (sqlite3_step(ids) == SQLITE_ROW)
                    keys.push_back(sqlite3_column_int64(ids, 0));
                sqlite3_finalize(ids);
                sqlite3_stmt *row = prepareRaw(h, "SELECT rowid, ZipCode, City, State, Postoffice, Note "
                                                  "FROM ZipCodeE WHERE rowid = ?");
                sqlite3_bind_int64(row, 1, keys.back());
                if (sqlite3_step(row) == SQLITE_ROW)
                    readRawRow(row);
                sqlite3_finalize(row);
            },
            [&] {
                auto rs = QueryDef(*db, codeOrder).OpenRecordset();
                rs->MoveLast();
                readOurRow(*rs);
            }));
    }

    // (2) Finds by codes near the end of the cursor in code order. A find is a
    // one-off lookup, so the raw side prepares its statement each time; the
    // second line reuses one prepared statement, as the cursor does.
    if (wanted("find")) {
        std::vector<QString> codes;
        for (int i = 0; i < kFinds; ++i)
            codes.push_back(QString::number(99999 - i % 500 * 7));
        auto cursor = QueryDef(*db, codeOrder).OpenRecordset();
        const char *lookup = "SELECT rowid, ZipCode, City, State, Postoffice, Note FROM ZipCodeE WHERE ZipCode = ?";
        auto rawFind = [&](sqlite3_stmt *st, const QString &code) {
            const QByteArray utf8 = code.toUtf8();
            sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                readRawRow(st);
        };
        auto ours = [&] {
            for (const QString &code : codes) {
                cursor->FindFirst(Criteria().eq(QStringLiteral("ZipCode"), code));
                if (!cursor->NoMatch())
                    readOurRow(*cursor);
            }
        };
        const auto oneShot = compare(
            [&] {
                for (const QString &code : codes) {
                    sqlite3_stmt *st = prepareRaw(h, lookup);
                    rawFind(st, code);
                    sqlite3_finalize(st);
                }
            },
            ours);
        report("FindFirst by code near the end", {oneShot.first / kFinds, oneShot.second / kFinds});
        const auto prepared = compare(
            [&] {
                sqlite3_stmt *st = prepareRaw(h, lookup);
                for (const QString &code : codes) {
                    rawFind(st, code);
                    sqlite3_reset(st);
                }
                sqlite3_finalize(st);
            },
            ours);
        report("  (raw statement prepared once)", {prepared.first / kFinds, prepared.second / kFinds});
    }

    // (3) Label seeks through the table record set, against the same indexed
    // SELECT run once per key.
    if (wanted("seek")) {
        std::vector<QString> ids;
        for (int i = 0; i < kSeeks; ++i)
            ids.push_back(labelId(int((qint64(i) * 613) % kLabels)));
        report("1000 label seeks (TableRecordset)", compare(
            [&] {
                for (const QString &id : ids) {
                    sqlite3_stmt *st = prepareRaw(h, "SELECT rowid, ID, English, Other, FontSize FROM FormLabel "
                                                     "WHERE ID = ?1 LIMIT 1");
                    const QByteArray utf8 = id.toUtf8();
                    sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(st) == SQLITE_ROW) {
                        const auto *text = sqlite3_column_text(st, 2);
                        g_sink = g_sink + (text ? sqlite3_column_bytes(st, 2) : 0);
                    }
                    sqlite3_finalize(st);
                }
            },
            [&] {
                TableRecordset labels(*db, QStringLiteral("FormLabel"));
                labels.setIndex(QStringLiteral("ID"));
                for (const QString &id : ids) {
                    labels.Seek(QStringLiteral("="), id);
                    if (!labels.NoMatch())
                        sink(labels.field(QStringLiteral("English")));
                }
            }));
    }

    // Memory the open cursor keeps, beyond what the connection already holds:
    // the growth of allocated memory while it is open (freed memory of the
    // earlier runs would hide growth of the resident size).
    if (wanted("memory")) {
        const size_t before = allocatedBytes();
        auto held = QueryDef(*db, codeOrder).OpenRecordset();
        held->MoveLast();
        const size_t after = allocatedBytes();
        std::printf("cursor memory: %.1f bytes per row (%d rows)   peak %ld kB\n", double(after - before) / kRows,
                    held->RecordCount(), peakKb());
    }
    return 0;
}
