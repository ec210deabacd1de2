/*
 * Reads a table cursor's rows by row id into a cache that covers one window of keyset slots. rowAt
 * serves a slot from that window or calls fetch, which reads the ids of the window's live slots in
 * one IN query. Any slot whose row does not come back is buried in the keyset. keep lets a freshly
 * read row replace its cached copy, readById reads one row outside the cache, and forget drops
 * both the cache and the kept statement.
 */
#include "engine/RowPages.h"

#include "engine/Database.h"
#include "engine/Keyset.h"
#include "engine/TableQuery.h"

#include <QHash>

namespace engine::cursor {

RowPages::RowPages(Database &db, const TableQuery &query, Keyset &keyset)
    : m_db(db), m_query(query), m_keyset(keyset)
{
}

// Defined here, where Statement is a complete type, because the unique_ptr member needs the full
// type to be destroyed.
RowPages::~RowPages() = default;

void RowPages::fetch(size_t begin, size_t end)
{
    // The earlier window is discarded, so a pointer from an earlier rowAt no longer points at a
    // valid entry.
    m_cache.assign(end - begin, std::nullopt);
    m_cacheBegin = begin;
    QList<qint64> ids;
    for (size_t i = begin; i < end; ++i) {
        if (m_keyset.slot(i) != kGone)
            ids.append(m_keyset.slot(i));
    }
    // A window of gone slots only is left all empty.
    if (ids.isEmpty())
        return;
    auto prepareFor = [this](qsizetype n) {
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < n; ++i)
            marks += QStringLiteral(",?");
        return m_db.prepare(m_query.selectFrom + QStringLiteral(" WHERE rowid IN (") + marks + u')');
    };
    // Stepping through the cursor reads page after page of the same size:
    // that statement stays prepared (and is reset after each use).
    std::optional<Statement> once;
    // A statement prepared before the database was closed is dropped and prepared again.
    if (!m_db.isOpen())
        m_pageStatement.reset();
    // Only a window with exactly kPageRows live ids reuses the kept statement; 40 ids, for
    // example, prepare a one-off statement with 40 marks.
    if (ids.size() == qsizetype(kPageRows) && !m_pageStatement)
        m_pageStatement = std::make_unique<Statement>(prepareFor(ids.size()));
    Statement &st = ids.size() == qsizetype(kPageRows) ? *m_pageStatement : once.emplace(prepareFor(ids.size()));
    const Statement::ResetOnExit rewind(st);
    for (qsizetype i = 0; i < ids.size(); ++i)
        st.bind(int(i) + 1, ids.at(i));
    QHash<qint64, Row> rows;
    rows.reserve(ids.size());
    // The IN query returns rows in no set order, so they are matched back to their slots by row
    // id.
    while (st.step()) {
        Row row = m_query.readRow(st);
        rows.insert(row.rowid, std::move(row));
    }
    for (size_t i = begin; i < end; ++i) {
        const qint64 id = m_keyset.slot(i);
        if (id == kGone)
            continue;
        auto it = rows.find(id);
        // An id the query did not return belongs to a row deleted meanwhile: its slot is buried
        // and its cache entry stays empty.
        if (it == rows.end())
            m_keyset.bury(i);
        else
            m_cache[i - begin] = std::move(it.value());
    }
}

const Row *RowPages::rowAt(size_t i, Fetch mode)
{
    // A jump always reads from the table, and so does an empty entry inside the window, whether
    // its row vanished or was never read.
    if (mode != Fetch::Jump && i >= m_cacheBegin && i < m_cacheBegin + m_cache.size() && m_cache[i - m_cacheBegin])
        return &*m_cache[i - m_cacheBegin];
    const size_t n = m_keyset.count();
    switch (mode) {
    case Fetch::Jump:
        fetch(i, i + 1);
        break;
    case Fetch::Forward:
        fetch(i, std::min(n, i + kPageRows));
        break;
    case Fetch::Backward:
        // Backward reads the page that ends at i: i = 300 reads slots 173 to 300, and i = 50 reads
        // slots 0 to 50.
        fetch(i + 1 - std::min(i + 1, kPageRows), i + 1);
        break;
    }
    // Each mode's range contains i when i is below the keyset count, so this index stays inside
    // the window.
    auto &entry = m_cache[i - m_cacheBegin];
    return entry ? &*entry : nullptr;
}

void RowPages::keep(size_t i, const Row &row)
{
    // A row outside the window is not cached, and the next read of its slot goes to the table.
    if (i >= m_cacheBegin && i < m_cacheBegin + m_cache.size())
        m_cache[i - m_cacheBegin] = row;
}

std::optional<Row> RowPages::readById(qint64 id, std::string *key, bool forUpdate)
{
    // A server row read to be stored over is locked until the transaction ends;
    // on a file the write transaction holds the whole file already.
    const QString lock = forUpdate && m_db.onServer() ? QStringLiteral(" FOR UPDATE") : QString();
    Statement st = m_db.prepare(m_query.selectFrom + QStringLiteral(" WHERE rowid = ?") + lock);
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    if (key)
        *key = m_query.orderKey(st, m_query.rowKeyColumns);
    return m_query.readRow(st);
}

void RowPages::forget()
{
    m_cache.clear();
    m_pageStatement.reset();
}

} // namespace engine::cursor
