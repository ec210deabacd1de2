/*
 * Builds a read-only cursor over the distinct values of the first selected field, read whole into
 * memory by the constructor. The values come from the storage's index walk, or else from a SELECT
 * DISTINCT query that is ordered only when the query had order fields. Slot i and row id i both
 * name value i, so rowAt, refresh and locate all read the same vector. findFirst matches criteria
 * by comparing collation keys in memory.
 */
#include "engine/DistinctSnapshot.h"

#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Storage.h"

#include <algorithm>

namespace engine::cursor {

using namespace cursorsql;

DistinctSnapshot::DistinctSnapshot(Database &db, const QueryDef::Parsed &parsed,
                                   const std::function<void(qint64)> &progress)
    : m_db(db), m_table(parsed.table), m_columns(parsed.selectFields),
      m_collation(columnCollation(db, parsed.table, parsed.selectFields.first())), m_progress(progress)
{
    // Only the first selected field is read. The progress hook is dropped afterwards, so nothing
    // calls it once the constructor has returned.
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

void DistinctSnapshot::open(const QString &field, bool ordered)
{
    // The storage walks the values from an index when it can.
    if (m_db.storage().walkDistinct(m_table, field, m_collation, [this](const Statement &st) { take(st); }))
        return;
    // Reached when walkDistinct returns false; the database itself then removes the duplicates.
    QString sql = QStringLiteral("SELECT DISTINCT ") + quoted(field) + QStringLiteral(" FROM ") + quoted(m_table);
    if (ordered)
        sql += QStringLiteral(" ORDER BY ") + quoted(field);
    Statement st = m_db.prepare(sql);
    while (st.step())
        take(st);
}

const Row *DistinctSnapshot::rowAt(size_t slot, Fetch)
{
    // Each call overwrites m_shown, so a pointer from an earlier rowAt now shows the newer row.
    m_shown = Row{qint64(slot), {m_values.at(slot)}};
    return &m_shown;
}

std::optional<Row> DistinctSnapshot::refresh(size_t slot, qint64)
{
    return *rowAt(slot, Fetch::Jump); // read at open; the values do not change
}

std::optional<Found> DistinctSnapshot::locate(qint64 rowid)
{
    // Row ids equal slots, so exactly the ids in [0, count()) are found: with 3 values, id 2 gives
    // slot 2 and id 3 gives nothing.
    if (rowid < 0 || quint64(rowid) >= count())
        return std::nullopt;
    return Found{size_t(rowid), *rowAt(size_t(rowid), Fetch::Jump)};
}

std::optional<Found> DistinctSnapshot::findFirst(const Criteria &criteria, const QList<int> &)
{
    // Each term's value becomes a key in the field's collation. A value matches only when it
    // equals every term's key; termColumns is ignored since there is one column.
    std::vector<std::string> wanted;
    for (const Criteria::Term &t : criteria.terms()) {
        std::string key;
        appendKeyField(key, QVariant(t.value), m_collation);
        wanted.push_back(std::move(key));
    }
    // A linear scan from slot 0, so the first match in stored order wins.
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
