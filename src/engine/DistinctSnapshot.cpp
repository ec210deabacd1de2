#include "engine/DistinctSnapshot.h"

#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/ServerConnection.h"

#include <sqlite3.h>

#include <algorithm>

namespace engine::cursor {

using namespace cursorsql;

namespace {

// True when the storage answers "the first value after ?" of `field` from
// an index, by a search and not by a scan or a sort.
bool indexedSkip(Database &db, const QString &skipSql)
{
    Statement plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + skipSql);
    bool search = false, other = false;
    while (plan.step()) {
        const QString detail = plan.text(3);
        if (detail.startsWith(QLatin1String("SEARCH")) && detail.contains(QLatin1String(" INDEX ")))
            search = true;
        else
            other = true;
    }
    return search && !other;
}

} // namespace

DistinctSnapshot::DistinctSnapshot(Database &db, const QueryDef::Parsed &parsed,
                                   const std::function<void(qint64)> &progress)
    : m_db(db), m_table(parsed.table), m_columns(parsed.selectFields),
      m_collation(columnCollation(db, parsed.table, parsed.selectFields.first())), m_progress(progress)
{
    open(m_columns.first(), !parsed.orderFields.isEmpty());
    m_progress = nullptr;
}

void DistinctSnapshot::take(const Statement &st)
{
    m_values.push_back(st.value(0));
    // Each distinct value may have cost a long run of the index.
    if (m_progress)
        m_progress(qint64(m_values.size()));
}

// The distinct values of an indexed field, one index search per value
// instead of a pass over every row: a table of a million rows has 77 states.
// Each value is bound again exactly as stored, so text that is not valid
// UTF-8 and blobs step on too. False (nothing read) when no index fits.
bool DistinctSnapshot::openBySkips(const QString &field)
{
    const QString from = QStringLiteral("SELECT ") + quoted(field) + QStringLiteral(" FROM ") + quoted(m_table);
    const QString order = QStringLiteral(" ORDER BY ") + quoted(field) + QStringLiteral(" LIMIT 1");
    const QString nextSql = from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" > ?") + order;
    if (!indexedSkip(m_db, nextSql))
        return false;
    {
        Statement st = m_db.prepare(from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" IS NULL LIMIT 1"));
        if (st.step())
            take(st);
    }
    Statement first = m_db.prepare(from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" IS NOT NULL") + order);
    if (!first.step())
        return true;
    take(first);
    sqlite3_value *last = sqlite3_value_dup(sqlite3_column_value(first.handle(), 0));
    first.reset();
    struct Free {
        sqlite3_value *&v;
        ~Free() { sqlite3_value_free(v); }
    } free{last};
    if (!last)
        throw Error(ErrInternal, QStringLiteral("Out of memory."));
    Statement next = m_db.prepare(nextSql);
    for (;;) {
        sqlite3_bind_value(next.handle(), 1, last);
        if (!next.step())
            break;
        take(next);
        sqlite3_value *value = sqlite3_value_dup(sqlite3_column_value(next.handle(), 0));
        if (!value)
            throw Error(ErrInternal, QStringLiteral("Out of memory."));
        sqlite3_value_free(last);
        last = value;
        next.reset();
    }
    return true;
}

// On a server, one statement walks an index of `field` from value to value,
// each value as the first row in that index's order holds it, as the file
// storage's searches above take it; without such an index, the value of the
// row with the lowest id. NULL comes first, as everywhere in a cursor.
void DistinctSnapshot::openOnServer(const QString &field)
{
    server::ServerConnection &server = *m_db.server();
    const server::ServerConnection::Table *table = server.table(m_table);
    if (!table)
        throw Error(ErrTableNotFound, QStringLiteral("Cannot find the table '%1'.").arg(m_table));
    const QString column = quoted(field);
    const QString from = QStringLiteral(" FROM ") + quoted(table->name);
    const QString key = m_collation == Collation::NoCase ? QStringLiteral("lower(%1)").arg(column) : column;
    QStringList order;
    for (const QString &k : server.indexKeys(*table, field))
        order << k + QStringLiteral(" NULLS FIRST");
    QString sql;
    if (order.isEmpty()) {
        sql = QStringLiteral("SELECT DISTINCT ON (%1) %2%3 ORDER BY %1 NULLS FIRST, rowid").arg(key, column, from);
    } else {
        const QString byIndex = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1");
        sql = QStringLiteral("WITH RECURSIVE walk(v, k, n) AS ("
                             "(SELECT %1, %2, 1%3 WHERE %1 IS NOT NULL%4) UNION ALL "
                             "SELECT s.v, s.k, w.n + 1 FROM walk w CROSS JOIN LATERAL "
                             "(SELECT %1 AS v, %2 AS k%3 WHERE %2 > w.k%4) s) "
                             "SELECT v FROM (SELECT NULL AS v, 0 AS n WHERE EXISTS (SELECT 1%3 WHERE %1 IS NULL) "
                             "UNION ALL SELECT v, n FROM walk) found ORDER BY n")
                  .arg(column, key, from, byIndex);
    }
    Statement st = m_db.prepare(sql);
    while (st.step())
        take(st);
}

void DistinctSnapshot::open(const QString &field, bool ordered)
{
    if (m_db.onServer()) {
        openOnServer(field);
        return;
    }
    if (openBySkips(field))
        return;
    QString sql = QStringLiteral("SELECT DISTINCT ") + quoted(field) + QStringLiteral(" FROM ") + quoted(m_table);
    if (ordered)
        sql += QStringLiteral(" ORDER BY ") + quoted(field);
    Statement st = m_db.prepare(sql);
    while (st.step())
        take(st);
}

const Row *DistinctSnapshot::rowAt(size_t slot, Fetch)
{
    m_shown = Row{qint64(slot), {m_values.at(slot)}};
    return &m_shown;
}

std::optional<Row> DistinctSnapshot::refresh(size_t slot, qint64)
{
    return *rowAt(slot, Fetch::Jump); // read at open; the values do not change
}

std::optional<Found> DistinctSnapshot::locate(qint64 rowid)
{
    if (rowid < 0 || quint64(rowid) >= count())
        return std::nullopt;
    return Found{size_t(rowid), *rowAt(size_t(rowid), Fetch::Jump)};
}

std::optional<Found> DistinctSnapshot::findFirst(const Criteria &criteria, const QList<int> &)
{
    std::vector<std::string> wanted;
    for (const Criteria::Term &t : criteria.terms()) {
        std::string key;
        appendKeyField(key, QVariant(t.value), m_collation);
        wanted.push_back(std::move(key));
    }
    for (size_t i = 0; i < m_values.size(); ++i) {
        std::string key;
        appendKeyField(key, m_values[i], m_collation);
        if (std::all_of(wanted.cbegin(), wanted.cend(),
                        [&key](const std::string &w) { return compareKeys(key, w) == 0; }))
            return Found{i, Row{qint64(i), {m_values[i]}}};
    }
    return std::nullopt;
}

} // namespace engine::cursor
