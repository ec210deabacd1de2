// bench_engine <database> [figure]: times the engine layer against plain
// SQLCipher statements doing the same work on the same connection.
//
// <database> is a large database in the shipped format (tools/genbig makes
// one; scripts/bench.sh passes it). `figure` (open, find, seek or memory) runs
// one figure alone, for a profiler.
#include "BenchCommon.h"
#include "filestorage/FileStorage.h"

#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"
#include "engine/TableRecordset.h"

#include <QCoreApplication>
#include <QStringList>

#include <sqlite3.h>

using namespace engine;
using bench::compare;
using bench::report;

namespace {

constexpr int kFinds = 2000; // finds per run: one find alone is too short to time
constexpr int kSeeks = 1000; // label seeks per run

// Keeps the optimiser from dropping reads.
volatile qint64 g_sink = 0;

// Turns the value into text and adds its length, so the engine side pays the same kind of
// conversion as Raw::text.
void sink(const QVariant &v)
{
    g_sink = g_sink + v.toString().size();
}

void readRawRow(sqlite3_stmt *st)
{
    // Columns 1 to 5 skip the rowid. A NULL counts 0, and the bytes are read after
    // sqlite3_column_text so they count the UTF-8 length.
    for (int c = 1; c <= 5; ++c) {
        const auto *text = sqlite3_column_text(st, c);
        g_sink = g_sink + (text ? sqlite3_column_bytes(st, c) : 0);
    }
}

void readOurRow(const Recordset &rs)
{
    // These are the same five fields the raw side reads, fetched by name, so both sides touch the
    // same data.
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

QStringList column(sqlite3 *db, const char *sql)
{
    QStringList values;
    sqlite3_stmt *st = prepareRaw(db, sql);
    while (sqlite3_step(st) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return values;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_engine <database> [open|find|seek|memory]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    auto wanted = [&only](const char *figure) { return only.isEmpty() || only == QLatin1String(figure); };
    // `h` is the raw handle of this same connection, so both sides of each figure share one page
    // cache.
    auto db = Database::open(path, QString::fromUtf8(kDefaultPasswordUtf8));
    sqlite3 *h = engine::fileHandle(*db);
    const qint64 rows = db->rowCount(QStringLiteral("ZipCodeE"));
    std::printf("database: %s, %lld rows in ZipCodeE\n", qPrintable(path), static_cast<long long>(rows));
    const QString codeOrder = QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode");

    // Open a cursor in code order and move to its last record.
    if (wanted("open")) {
        report("engine: open cursor + MoveLast", compare(
            [&] {
                // The raw side rebuilds a keyset by hand: every rowid in code order, then the last
                // row fetched by its rowid, which is the work MoveLast needs.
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
                // Each timed run opens a fresh cursor, so the time of opening is counted along
                // with MoveLast.
                auto rs = QueryDef(*db, codeOrder).OpenRecordset();
                rs->MoveLast();
                readOurRow(*rs);
            }));
    }

    // Finds by the last codes of the cursor in code order, against the same
    // lookup with one prepared statement (as the cursor keeps its own).
    if (wanted("find")) {
        // Takes the 500 highest distinct codes. i % size repeats them to fill kFinds, so with 500
        // codes each one is looked up four times.
        const QStringList last = column(h, "SELECT DISTINCT ZipCode FROM ZipCodeE ORDER BY ZipCode DESC LIMIT 500");
        std::vector<QString> codes;
        for (int i = 0; i < kFinds; ++i)
            codes.push_back(last.at(i % last.size()));
        // The cursor is opened once, outside the timing, so only the finds are measured.
        auto cursor = QueryDef(*db, codeOrder).OpenRecordset();
        const char *lookup = "SELECT rowid, ZipCode, City, State, Postoffice, Note FROM ZipCodeE WHERE ZipCode = ? "
                             "ORDER BY rowid LIMIT 1";
        // perOperation divides the medians by kFinds, which turns the figure into milliseconds per
        // find.
        report("engine: FindFirst by code near the end (each)", bench::perOperation(compare(
            [&] {
                sqlite3_stmt *st = prepareRaw(h, lookup);
                for (const QString &code : codes) {
                    const QByteArray utf8 = code.toUtf8();
                    sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(st) == SQLITE_ROW)
                        readRawRow(st);
                    sqlite3_reset(st);
                }
                sqlite3_finalize(st);
            },
            [&] {
                for (const QString &code : codes) {
                    cursor->FindFirst(Criteria().eq(QStringLiteral("ZipCode"), code));
                    if (!cursor->NoMatch())
                        readOurRow(*cursor);
                }
            }), kFinds));
    }

    // Label seeks through the table record set, against one prepared indexed SELECT.
    if (wanted("seek")) {
        const QStringList all = column(h, "SELECT ID FROM FormLabel ORDER BY rowid");
        std::vector<QString> ids;
        for (int i = 0; i < kSeeks; ++i)
            ids.push_back(all.at(int((qint64(i) * 613) % all.size())));
        report("engine: 1000 label seeks (TableRecordset)", compare(
            [&] {
                sqlite3_stmt *st = prepareRaw(h, "SELECT rowid, ID, English, Other, FontSize FROM FormLabel "
                                                 "WHERE ID = ?1 LIMIT 1");
                for (const QString &id : ids) {
                    const QByteArray utf8 = id.toUtf8();
                    sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(st) == SQLITE_ROW) {
                        const auto *text = sqlite3_column_text(st, 2);
                        g_sink = g_sink + (text ? sqlite3_column_bytes(st, 2) : 0);
                    }
                    sqlite3_reset(st);
                }
                sqlite3_finalize(st);
            },
            [&] {
                // The record set and its index are set up inside the timed run, so that cost
                // counts against the engine side.
                TableRecordset labels(*db, QStringLiteral("FormLabel"));
                labels.setIndex(QStringLiteral("ID"));
                for (const QString &id : ids) {
                    // Each seek is an equality match on the ID index; NoMatch tells whether the
                    // seek found a row.
                    labels.Seek(QStringLiteral("="), id);
                    if (!labels.NoMatch())
                        sink(labels.field(QStringLiteral("English")));
                }
            }));
    }

    // Memory the open cursor keeps, beyond what the connection already holds.
    if (wanted("memory")) {
        const size_t before = bench::allocatedBytes();
        // The cursor is kept in `held` so that what it allocates is still live when the heap is
        // read again.
        auto held = QueryDef(*db, codeOrder).OpenRecordset();
        // Moves to the end before the second reading, so memory allocated while reaching the last
        // record is counted too.
        held->MoveLast();
        const size_t after = bench::allocatedBytes();
        std::printf("engine: cursor memory %.1f bytes per row (%d rows)  peak %ld kB\n",
                    double(after - before) / held->RecordCount(), held->RecordCount(), bench::peakKb());
    }
    return 0;
}
