#pragma once

#include "engine/RowSource.h"

#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Database;
class Statement;
}

namespace engine::cursor {

class Keyset;
struct TableQuery;

// The rows of a table cursor, read by row id a page at a time: stepping
// through the cursor costs one query per page, and only the page shown is
// held beyond the keyset. Rows that vanished from the file leave the keyset
// when a read misses them.
class RowPages {
public:
    // `query` and `keyset` must outlive the pages.
    RowPages(Database &db, const TableQuery &query, Keyset &keyset);
    ~RowPages();

    // The row in slot i, from the cache or read now; null when it vanished.
    // A jump always reads the row afresh; steps read a page ahead.
    const Row *rowAt(size_t i, Fetch mode);
    // Puts `row`, just read, in the cache when slot i is in it.
    void keep(size_t i, const Row &row);
    // The row `id` as the file holds it now, and its order key in `key`.
    // `forUpdate`: read inside a write transaction, to be stored over.
    std::optional<Row> readById(qint64 id, std::string *key = nullptr, bool forUpdate = false);
    void forget();

private:
    // Reads rows [begin, end) into the cache; rows that vanished leave the cursor.
    void fetch(size_t begin, size_t end);

    Database &m_db;
    const TableQuery &m_query;
    Keyset &m_keyset;
    size_t m_cacheBegin = 0;
    std::vector<std::optional<Row>> m_cache;
    // The read of one full page of rows by id, kept prepared (and reset after
    // every use, so it holds nothing on the file).
    std::unique_ptr<Statement> m_pageStatement;
};

} // namespace engine::cursor
