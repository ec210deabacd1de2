// bench_places <large database> [<shipped database> [figure]]: finding places.
// `figure` (build, typing, shipped or check) runs one figure alone, for a profiler.
//
//  build    the place index read from both tables (on this thread), against
//           reading the same rows once with raw statements; then the index's
//           heap per row against the size of the text it indexes.
//  typing   a scripted typing session (every keystroke of Thai, English and
//           code queries, the first 50 places each), against the obvious
//           implementation: SQL LIKE '%text%' over City, State and Note of
//           both tables, 50 rows each. Median and 95th percentile of the
//           keystrokes; one frame is 16 ms.
//  shipped  the same session on the shipped database.
//  check    the check of an address on the shipped database, against
//           thai-address-universal's splitAddress on the same generated
//           addresses in the same run (node and tools/gen-data's packages;
//           skipped, saying why, without them): median and 95th percentile
//           of one check, the ratio of the medians; then the check of Thai
//           text without a blank of growing length (the time per character
//           stays flat) and of a text longer than any address (refused).
#include "BenchCommon.h"
#include "filestorage/FileStorage.h"

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "places/AddressChecker.h"
#include "places/PlaceData.h"
#include "places/PlaceQuery.h"
#include "places/PlaceSnapshot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

using namespace places;

namespace {

constexpr int kShown = 50;

volatile qint64 g_sink = 0;

struct Query {
    const char *text;
    Table shownIn;
};

// Typed one character at a time: every prefix is a keystroke.
const Query kSession[] = {
    {"ลุมพินี", Table::Thai},      {"Lumpini", Table::English},       {"สุเทพ", Table::Thai},
    {"Suthep", Table::English},     {"50200", Table::English},          {"หัวหมาก", Table::Thai},
    {"Chiang Mai", Table::English}, {"ศรีภูมิ", Table::English},       {"pathumthani", Table::English},
    {"10330", Table::Thai},         {"เมืองเชียงใหม่", Table::Thai},    {"Hua Mak", Table::English},
    {"บางกะปิ", Table::Thai},       {"Korat", Table::English},          {"๕๐๒๐๐", Table::Thai},
    {"นครราชสีมา", Table::Thai},    {"Mueang Khon Kaen", Table::English}, {"หาดใหญ่", Table::Thai},
    {"Tambon Si Phum", Table::English}, {"90110", Table::English},      {"ต.ช้างคลาน", Table::Thai},
    {"Bang Kapi", Table::English},  {"กรุงเทพ", Table::Thai},           {"Phuket", Table::English},
    {"84320", Table::Thai},         {"ฟาฮาม", Table::Thai},             {"Nakhon Si Thammarat", Table::English},
    {"Ko Samui", Table::English},   {"10250", Table::Thai},
    // Several names at once, misspelt names, variants.
    {"Suthep Chiang Mai", Table::English}, {"ลุมพินี ปทุมวัน", Table::Thai}, {"Nong Prue Bang Lamung", Table::English},
    {"Chiang Mia", Table::English}, {"เชียงไหม่", Table::Thai},          {"Had Yai", Table::English},
};

QStringList keystrokes()
{
    QStringList typed;
    for (const Query &q : kSession) {
        const QString text = QString::fromUtf8(q.text);
        for (qsizetype n = 1; n <= text.size(); ++n)
            typed << text.left(n);
    }
    return typed;
}

Table shownInOf(qsizetype keystroke)
{
    qsizetype at = 0;
    for (const Query &q : kSession) {
        at += QString::fromUtf8(q.text).size();
        if (keystroke < at)
            return q.shownIn;
    }
    return Table::English;
}

sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("prepare failed: %s", sqlite3_errmsg(db));
    return st;
}

QString text(sqlite3_stmt *st, int column)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, column)) : QString();
}

// Every row of both tables once; returns the bytes of the text the index reads.
qint64 rawRead(sqlite3 *db)
{
    qint64 bytes = 0;
    for (const char *table : {"ZipCode", "ZipCodeE"}) {
        sqlite3_stmt *st =
            prepare(db, QStringLiteral("SELECT rowid, ZipCode, City, State, Note FROM %1 ORDER BY rowid").arg(table));
        while (sqlite3_step(st) == SQLITE_ROW) {
            g_sink = g_sink + sqlite3_column_int64(st, 0);
            for (int c = 1; c <= 4; ++c) {
                sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
        }
        sqlite3_finalize(st);
    }
    return bytes;
}

std::unique_ptr<PlaceData> build(engine::Database &db)
{
    auto data = std::make_unique<PlaceData>();
    PlaceSnapshot::read(db, *data);
    data->prepare();
    return data;
}

// The obvious find: LIKE over City, State and Note of both tables.
class LikeFind {
public:
    explicit LikeFind(sqlite3 *db)
    {
        for (const char *table : {"ZipCode", "ZipCodeE"})
            m_statements.push_back(prepare(
                db, QStringLiteral("SELECT ZipCode, City, State, Note FROM %1 "
                                   "WHERE City LIKE ?1 OR State LIKE ?1 OR Note LIKE ?1 LIMIT %2")
                        .arg(table)
                        .arg(kShown)));
    }
    ~LikeFind()
    {
        for (sqlite3_stmt *st : m_statements)
            sqlite3_finalize(st);
    }

    void find(const QString &typed)
    {
        const QByteArray pattern = (u'%' + typed + u'%').toUtf8();
        for (sqlite3_stmt *st : m_statements) {
            sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < 4; ++c)
                    g_sink = g_sink + text(st, c).size();
            sqlite3_reset(st);
        }
    }

private:
    std::vector<sqlite3_stmt *> m_statements;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Wall time counts the moments the shared machine gives the thread to
// another program; CPU time does not: both are shown.
void typingSession(const char *name, engine::Database &db, const PlaceData &data)
{
    const QStringList typed = keystrokes();
    LikeFind like(engine::fileHandle(db));
    std::vector<double> ours, oursCpu, raw, rawCpu;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const bench::Times r = bench::timed([&] { like.find(typed.at(i)); });
        const bench::Times o = bench::timed([&] {
            const PlaceResults found = PlaceQuery::find(data, typed.at(i), shownInOf(i), kShown);
            g_sink = g_sink + found.total + found.hits.size();
        });
        raw.push_back(r.wall);
        rawCpu.push_back(r.cpu);
        ours.push_back(o.wall);
        oursCpu.push_back(o.cpu);
    }
    const double p95 = percentile(ours, 0.95);
    const double ref95 = percentile(raw, 0.95);
    std::printf("%-44s %lld keystrokes, p95 (median, max) in ms:\n", name, static_cast<long long>(typed.size()));
    std::printf("%-44s ours %8.3f (%7.3f, %7.3f) cpu %8.3f   ref %9.3f (%9.3f) cpu %9.3f   ratio %7.5f  %s one frame (16 ms)\n",
                "", p95, percentile(ours, 0.5), percentile(ours, 1.0), percentile(oursCpu, 0.95), ref95,
                percentile(raw, 0.5), percentile(rawCpu, 0.95), bench::ratio(p95, ref95), p95 < 16.0 ? "within" : "OVER");
    std::fflush(stdout);
}

// The peer's split of the generated addresses, and the addresses; empty when node cannot be asked.
QJsonObject peerSplit()
{
    const QString genData = QStringLiteral(VELMORA_SOURCE_DIR "/tools/gen-data");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty() || !QFileInfo::exists(genData + QStringLiteral("/node_modules/thai-address-universal/package.json")))
        return {};
    QProcess peer;
    peer.setWorkingDirectory(genData);
    peer.start(node, {QStringLiteral("bench-split.mjs"), QStringLiteral("--addresses"), QStringLiteral("1000")});
    if (!peer.waitForFinished(300000) || peer.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
}

std::vector<double> numbers(const QJsonArray &list)
{
    std::vector<double> v;
    for (const QJsonValue &x : list)
        v.push_back(x.toDouble());
    return v;
}

void checkFigure(const PlaceData &data)
{
    const QJsonObject peer = peerSplit();
    if (peer.isEmpty()) {
        std::printf("%-44s skipped: node or tools/gen-data's packages are not there (npm ci in tools/gen-data)\n",
                    "places: check an address");
    } else {
        const QJsonArray addresses = peer.value(u"addresses").toArray();
        for (const QJsonValue &a : addresses) // warm, as the peer was
            g_sink = g_sink + AddressChecker::check(data, a.toString()).fits.size();
        std::vector<double> ours, oursCpu;
        for (const QJsonValue &a : addresses) {
            const QString text = a.toString();
            const bench::Times t = bench::timed([&] { g_sink = g_sink + AddressChecker::check(data, text).fits.size(); });
            ours.push_back(t.wall);
            oursCpu.push_back(t.cpu);
        }
        const std::vector<double> cold = numbers(peer.value(u"cold").toArray());
        const std::vector<double> warm = numbers(peer.value(u"warm").toArray());
        const double median = percentile(ours, 0.5), peerMedian = percentile(cold, 0.5);
        std::printf("%-44s %lld addresses, median (p95) in ms:\n", "places: check an address",
                    static_cast<long long>(addresses.size()));
        std::printf("%-44s ours %7.3f (%7.3f) cpu %7.3f (%7.3f)   splitAddress %7.3f (%7.3f), again %7.3f   ratio %6.3f  %s 0.5 ms\n",
                    "", median, percentile(ours, 0.95), percentile(oursCpu, 0.5), percentile(oursCpu, 0.95), peerMedian,
                    percentile(cold, 0.95), percentile(warm, 0.5), bench::ratio(median, peerMedian),
                    median <= 0.5 ? "within" : "OVER");
    }
    // One pass over the text: Thai letters without a blank, of growing length.
    std::printf("%-44s", "places: check, Thai text without a blank");
    for (const int length : {1000, 2000, 4000}) {
        const QString text = QString::fromUtf8("ตำบลสุเทพ").repeated(length / 9 + 1).left(length);
        const bench::Times t = bench::timed([&] { g_sink = g_sink + AddressChecker::check(data, text).fits.size(); });
        std::printf("  %d chars %.2f ms (%.4f ms/char)", length, t.cpu, t.cpu / length);
    }
    const QString huge(40000, QChar(0x0E01));
    const bench::Times t = bench::timed([&] { g_sink = g_sink + AddressChecker::check(data, huge).refused; });
    std::printf("  40000 chars: refused in %.3f ms\n", t.wall);
    std::fflush(stdout);
}

std::unique_ptr<engine::Database> open(const char *path)
{
    return engine::Database::open(QString::fromLocal8Bit(path), QString::fromUtf8(engine::kDefaultPasswordUtf8));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_places <large database> [<shipped database> [build|typing|shipped|check]]\n");
        return 2;
    }
    const QString only = argc > 3 ? QString::fromLatin1(argv[3]) : QString();
    if (only == u"shipped" || only == u"check") {
        auto shipped = open(argv[2]);
        auto small = build(*shipped);
        if (only == u"shipped")
            typingSession("places: typing, shipped database", *shipped, *small);
        else
            checkFigure(*small);
        return 0;
    }
    auto db = open(argv[1]);
    const qint64 rows = db->rowCount(QStringLiteral("ZipCode")) + db->rowCount(QStringLiteral("ZipCodeE"));

    std::unique_ptr<PlaceData> data;
    if (only == u"typing") {
        data = build(*db);
        typingSession("places: typing, large database", *db, *data);
        return 0;
    }

    // Build: ours against one raw read of the same rows, on the same connection.
    qint64 textBytes = 0;
    const bench::Figure figure = bench::compare([&] { textBytes = rawRead(engine::fileHandle(*db)); },
                                                [&] { data = build(*db); }, [&] { data.reset(); });
    bench::report("places: build the index (both tables)", figure);

    // Heap of one index, kept alive, per row of the two tables.
    data.reset();
    const size_t before = bench::allocatedBytes();
    data = build(*db);
    const double perRow = double(bench::allocatedBytes() - before) / double(rows);
    std::printf("%-44s %lld rows, %zu places; %.1f bytes a row, indexed text %.1f bytes a row (ratio %.2f)\n",
                "places: index memory", static_cast<long long>(rows), data->places().size(), perRow,
                double(textBytes) / double(rows), bench::ratio(perRow, double(textBytes) / double(rows)));

    if (only == u"build")
        return 0;
    typingSession("places: typing, large database", *db, *data);

    if (argc > 2) {
        auto shipped = open(argv[2]);
        auto small = build(*shipped);
        typingSession("places: typing, shipped database", *shipped, *small);
        checkFigure(*small);
    }
    return 0;
}
