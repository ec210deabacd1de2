// bench_server <server address>: times the engine on a database on a
// PostgreSQL server against plain libpq statements doing the same work, on a
// connection of their own, in the same run.
//
// The database holds the shipped format with a large table (scripts/bench.sh
// copies the 1,000,000-row file there once with velmora-copydb).
#include "BenchCommon.h"

#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"

#include <QCoreApplication>
#include <QStringList>

#include <libpq-fe.h>

#include <vector>

using namespace engine;
using bench::compare;
using bench::report;

namespace {

constexpr int kFinds = 200; // finds per run
constexpr int kSaves = 50;  // saves per run

volatile qint64 g_sink = 0;

void readOurRow(const Recordset &rs)
{
    for (const char *f : {"ZipCode", "City", "State", "Postoffice", "Note"})
        g_sink = g_sink + rs.field(QString::fromLatin1(f)).toString().size();
}

// A plain libpq connection and the statements the reference runs.
class Raw {
public:
    explicit Raw(const QByteArray &address) : m_conn(PQconnectdb(address.constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("connect: %s", PQerrorMessage(m_conn));
    }
    ~Raw() { PQfinish(m_conn); }

    PGresult *run(const char *sql, const std::vector<QByteArray> &values = {}) const
    {
        std::vector<const char *> params;
        for (const QByteArray &v : values)
            params.push_back(v.constData());
        PGresult *r = PQexecParams(m_conn, sql, int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("%s: %s", sql, PQresultErrorMessage(r));
        return r;
    }
    void exec(const char *sql, const std::vector<QByteArray> &values = {}) const { PQclear(run(sql, values)); }

    // All row ids in the order given, then the last row read whole.
    void idsThenLast(const char *ids, const std::vector<QByteArray> &values) const
    {
        PGresult *r = run(ids, values);
        std::vector<qint64> keys;
        keys.reserve(size_t(PQntuples(r)));
        for (int i = 0; i < PQntuples(r); ++i)
            keys.push_back(QByteArray(PQgetvalue(r, i, 0)).toLongLong());
        PQclear(r);
        readRow(QByteArray::number(keys.back()));
    }
    void readRow(const QByteArray &rowid) const
    {
        PGresult *row = run("SELECT rowid, zipcode, city, state, postoffice, note FROM zipcodee WHERE rowid = $1", {rowid});
        for (int c = 1; c < PQnfields(row); ++c)
            g_sink = g_sink + PQgetlength(row, 0, c);
        PQclear(row);
    }

private:
    PGconn *m_conn;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_server <postgresql://...>\n");
        return 2;
    }
    const QByteArray address(argv[1]);
    auto db = Database::open(QString::fromUtf8(address), QString());
    const Raw raw(address);
    std::printf("database: %s, %lld rows in ZipCodeE\n", qPrintable(db->path()),
                static_cast<long long>(db->rowCount(QStringLiteral("ZipCodeE"))));
    const QString codeOrder = QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode");

    // The window's data: a cursor in code order, moved to its last record.
    report("server: open cursor + MoveLast", compare(
        [&] {
            raw.idsThenLast("SELECT rowid FROM zipcodee ORDER BY lower(zipcode) NULLS FIRST, rowid", {});
        },
        [&] {
            auto rs = QueryDef(*db, codeOrder).OpenRecordset();
            rs->MoveLast();
            readOurRow(*rs);
        }));

    // The largest state's list, in city order.
    PGresult *largest = raw.run("SELECT state FROM zipcodee GROUP BY lower(state), state ORDER BY count(*) DESC LIMIT 1");
    const QByteArray state(PQgetvalue(largest, 0, 0));
    PQclear(largest);
    report("server: largest state's list + MoveLast", compare(
        [&] {
            raw.idsThenLast("SELECT rowid FROM zipcodee WHERE lower(state) = lower($1::nocase_text) "
                            "ORDER BY lower(city) NULLS FIRST, rowid",
                            {state});
        },
        [&] {
            QueryDef q(*db, QStringLiteral("SELECT * FROM ZipCodeE Where State = ? order by City"));
            q.setParameter(1, QString::fromUtf8(state));
            auto rs = q.OpenRecordset();
            rs->MoveLast();
            readOurRow(*rs);
        }));

    // Finds by codes near the end of the code order.
    PGresult *last = raw.run("SELECT DISTINCT lower(zipcode) FROM zipcodee ORDER BY 1 DESC LIMIT 100");
    std::vector<QByteArray> codes;
    for (int i = 0; i < kFinds; ++i)
        codes.emplace_back(PQgetvalue(last, i % PQntuples(last), 0));
    PQclear(last);
    auto cursor = QueryDef(*db, codeOrder).OpenRecordset();
    report("server: FindFirst by code near the end (each)", bench::perOperation(compare(
        [&] {
            for (const QByteArray &code : codes) {
                PGresult *r = raw.run("SELECT rowid, zipcode, city, state, postoffice, note FROM zipcodee "
                                      "WHERE lower(zipcode) = lower($1::nocase_text) ORDER BY rowid LIMIT 1",
                                      {code});
                for (int c = 1; c < PQnfields(r) && PQntuples(r) > 0; ++c)
                    g_sink = g_sink + PQgetlength(r, 0, c);
                PQclear(r);
            }
        },
        [&] {
            for (const QByteArray &code : codes) {
                cursor->FindFirst(Criteria().eq(QStringLiteral("ZipCode"), QString::fromUtf8(code)));
                if (!cursor->NoMatch())
                    readOurRow(*cursor);
            }
        }), kFinds));

    // A save: the record lock, the row read again in a short transaction,
    // compared, written, the lock let go.
    cursor->MoveFirst();
    const QByteArray firstId = [&] {
        PGresult *r = raw.run("SELECT rowid FROM zipcodee ORDER BY lower(zipcode) NULLS FIRST, rowid LIMIT 1");
        const QByteArray id(PQgetvalue(r, 0, 0));
        PQclear(r);
        return id;
    }();
    int round = 0;
    report("server: Edit + Update of one field (each)", bench::perOperation(compare(
        [&] {
            for (int i = 0; i < kSaves; ++i) {
                const QByteArray note = "raw " + QByteArray::number(++round);
                raw.exec("SELECT pg_try_advisory_lock(1, $1::int4)", {firstId});
                raw.exec("BEGIN");
                raw.exec("SELECT zipcode, city, state, postoffice, note FROM zipcodee WHERE rowid = $1 FOR UPDATE", {firstId});
                raw.exec("UPDATE zipcodee SET note = $1 WHERE rowid = $2", {note, firstId});
                raw.exec("COMMIT");
                raw.exec("SELECT pg_advisory_unlock(1, $1::int4)", {firstId});
            }
        },
        [&] {
            for (int i = 0; i < kSaves; ++i) {
                cursor->Edit();
                cursor->setField(QStringLiteral("Note"), QStringLiteral("ours %1").arg(++round));
                cursor->Update();
            }
        }), kSaves));
    return 0;
}
