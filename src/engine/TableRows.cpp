#include "engine/TableRows.h"

#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/Error.h"

#include <algorithm>

namespace engine::cursor {

using namespace cursorsql;

namespace {

// Matches a find on a server asks for before it asks for all of them.
constexpr int kFirstMatches = 16;

[[noreturn]] void recordDeleted()
{
    throw Error(ErrRecordDeleted, QStringLiteral("Record is deleted."));
}

} // namespace

TableRows::TableRows(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params,
                     const std::function<void(qint64)> &progress)
    : m_db(db), m_query(db, parsed, params), m_keyset(db, m_query, progress), m_pages(db, m_query, m_keyset)
{
    m_keyset.open();
}

TableRows::~TableRows() = default;

std::optional<Row> TableRows::refresh(size_t slot, qint64 rowid)
{
    std::optional<Row> fresh = m_pages.readById(rowid);
    if (!fresh)
        m_keyset.bury(slot);
    return fresh;
}

std::optional<Found> TableRows::locate(qint64 rowid)
{
    std::string key;
    std::optional<Row> row = m_pages.readById(rowid, &key);
    if (!row) {
        if (m_keyset.locateSlow(rowid))
            recordDeleted(); // in the cursor, but another copy deleted it
        return std::nullopt;
    }
    std::optional<size_t> index = m_keyset.locateFast(rowid, key);
    if (!index)
        index = m_keyset.locateSlow(rowid);
    if (!index)
        return std::nullopt;
    return Found{*index, std::move(*row)};
}

std::optional<Found> TableRows::findFirst(const Criteria &criteria, const QList<int> &termColumns)
{
    // The storage finds the matches in cursor order through its indexes; each
    // is placed in the keyset in memory. A match that cannot be placed that
    // way (its order fields changed, or this cursor added it) is looked for
    // by one pass over the keyset when no other match was placed.
    if (!m_db.isOpen())
        throw Error(ErrInternal, QStringLiteral("The database is closed."));
    std::vector<qint64> unplaced;
    std::optional<Found> found = placeMatch(criteria, termColumns, unplaced);
    if (!found && !unplaced.empty())
        found = scanFor(std::move(unplaced));
    return found;
}

Statement &TableRows::findStatement(const QList<int> &termColumns, bool first)
{
    if (!m_findStatement || m_findColumns != termColumns) {
        m_findStatement.reset();
        m_findFirst.reset();
        QStringList terms = m_query.whereTerms();
        for (int c : termColumns)
            terms.append(m_query.equals(c));
        QString sql = m_query.selectFrom;
        if (!terms.isEmpty())
            sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        QList<int> pinned = termColumns;
        for (const QString &f : std::as_const(m_query.whereFields))
            pinned.append(fieldColumn(m_query.columns, f));
        sql += m_query.orderBy(pinned);
        m_findStatement = std::make_unique<Statement>(m_db.prepare(sql));
        if (m_db.onServer())
            m_findFirst = std::make_unique<Statement>(m_db.prepare(sql + QStringLiteral(" LIMIT %1").arg(kFirstMatches)));
        m_findColumns = termColumns;
    }
    return first && m_findFirst ? *m_findFirst : *m_findStatement;
}

std::optional<Found> TableRows::placeMatch(const Criteria &criteria, const QList<int> &termColumns,
                                           std::vector<qint64> &unplaced)
{
    // The first match in the cursor's order is nearly always placed: on a
    // server the first few are asked for, and all only when none of them is.
    for (const bool first : {m_db.onServer(), false}) {
        Statement &st = findStatement(termColumns, first);
        // Reset on return, before the scan reads rows: the file is not held between statements.
        const Statement::ResetOnExit rewind(st);
        int p = 1;
        for (const QVariant &v : std::as_const(m_query.params))
            st.bind(p++, v);
        for (const Criteria::Term &t : criteria.terms())
            st.bind(p++, t.value);
        unplaced.clear();
        int read = 0;
        while (st.step()) {
            ++read;
            const qint64 id = st.int64(0);
            if (auto index = m_keyset.locateFast(id, m_query.orderKey(st, m_query.rowKeyColumns)))
                return Found{*index, m_query.readRow(st)};
            unplaced.push_back(id);
        }
        if (!first || read < kFirstMatches)
            break;
    }
    return std::nullopt;
}

std::optional<Found> TableRows::scanFor(std::vector<qint64> unplaced)
{
    std::sort(unplaced.begin(), unplaced.end());
    // Rows this cursor added follow the sorted part: when every match
    // left is one of them (a record just saved as new), the pass can
    // start there instead of at the first of a million rows.
    const auto isAdded = [this](qint64 id) { return m_keyset.isAdded(id); };
    const size_t from = std::all_of(unplaced.cbegin(), unplaced.cend(), isAdded) ? m_keyset.sortedCount() : 0;
    const size_t n = m_keyset.count();
    for (size_t i = from; i < n; ++i) {
        const qint64 id = m_keyset.slot(i);
        if (id == kGone || !std::binary_search(unplaced.cbegin(), unplaced.cend(), id))
            continue;
        if (const Row *r = m_pages.rowAt(i, Fetch::Jump))
            return Found{i, *r};
    }
    return std::nullopt;
}

void TableRows::close()
{
    m_keyset.close();
    m_pages.forget();
    m_findStatement.reset();
}

} // namespace engine::cursor
