#pragma once

#include "engine/Keyset.h"
#include "engine/QueryDef.h"
#include "engine/RowPages.h"
#include "engine/RowSource.h"
#include "engine/TableQuery.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine::cursor {

// The rows of a SELECT * cursor: a keyset of row ids in the query's order,
// and the rows read a page at a time by id. Updatable.
class TableRows final : public RowSource {
public:
    // Opens the keyset; storage errors as they come.
    TableRows(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params,
              const std::function<void(qint64)> &progress);
    ~TableRows() override;

    const QStringList &columns() const override { return m_query.columns; }
    size_t count() const override { return m_keyset.count(); }
    qint64 live() const override { return m_keyset.live(); }
    bool gone(size_t slot) const override { return m_keyset.slot(slot) == kGone; }
    qint64 goneBefore(size_t slot) const override { return m_keyset.goneBefore(slot); }
    bool keysetComplete() const override { return m_keyset.isComplete(); }
    bool reading() const override { return m_keyset.completing(); }
    void readAll() override { m_keyset.complete(); }
    const Row *rowAt(size_t slot, Fetch mode) override { return m_pages.rowAt(slot, mode); }
    void keep(size_t slot, const Row &row) override { m_pages.keep(slot, row); }
    std::optional<Row> refresh(size_t slot, qint64 rowid) override;
    std::optional<Found> locate(qint64 rowid) override;
    std::optional<Found> findFirst(const Criteria &criteria, const QList<int> &termColumns) override;
    TableRows *writable() override { return this; }
    void close() override;

    const QString &table() const { return m_query.table; }
    // The row `rowid` as the file holds it now.
    std::optional<Row> readById(qint64 rowid) { return m_pages.readById(rowid); }
    // The same inside a write transaction, for the store that follows.
    std::optional<Row> readForUpdate(qint64 rowid) { return m_pages.readById(rowid, nullptr, true); }
    void bury(size_t slot) { m_keyset.bury(slot); }
    // Appends a row the cursor stored; it follows every row of the keyset.
    void append(qint64 rowid) { m_keyset.append(rowid); }

private:
    // The find's statement for fields `termColumns`, prepared once for a run
    // of finds on the same fields.
    // On a server, `first` gives the statement limited to the first few
    // matches: a server sends a whole result at once.
    Statement &findStatement(const QList<int> &termColumns, bool first = false);
    // The first match of the storage's own look-up that the keyset places in
    // memory; the matches it cannot place go to `unplaced`.
    std::optional<Found> placeMatch(const Criteria &criteria, const QList<int> &termColumns,
                                    std::vector<qint64> &unplaced);
    // The first slot of the keyset that holds one of the rows `unplaced`.
    std::optional<Found> scanFor(std::vector<qint64> unplaced);

    Database &m_db;
    TableQuery m_query;
    Keyset m_keyset;
    RowPages m_pages;
    // The last find's statement, kept prepared (and reset after every use, so
    // it holds nothing on the file) for the next find on the same fields: the
    // window looks in the same field again and again.
    std::unique_ptr<Statement> m_findStatement;
    std::unique_ptr<Statement> m_findFirst; // on a server: the same, limited
    QList<int> m_findColumns;
};

} // namespace engine::cursor
