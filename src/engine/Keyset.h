#pragma once

#include "engine/KeyChunks.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Database;
class Statement;
}

namespace engine::cursor {

struct TableQuery;

// A keyset slot whose row left the cursor (deleted here or by another copy).
// Slots are never removed, so positions stay stable for the samples below.
constexpr qint64 kGone = std::numeric_limits<qint64>::min();

// The row ids of a table cursor in its order: the rows read from the query
// (the sorted part), then the rows the cursor stored since, in their order.
//
// An open reads the first rows only when an index gives the order; the rest
// is read when first needed (complete). Every kSampleEvery-th row of the
// sorted part keeps its order key, so a row can be placed in the keyset by a
// binary search in memory, without reading rows.
class Keyset {
public:
    // `query` must outlive the keyset; `progress` is called while it reads.
    Keyset(Database &db, const TableQuery &query, std::function<void(qint64)> progress);

    // Reads the first row ids, or all of them when the storage sorts.
    void open();
    // Reads the rest of the keyset: the rows that sort after the last one the
    // open read. Positions already handed out stay as they are. On an error
    // the keyset is as it was and a later call tries again.
    void complete();
    bool isComplete() const { return m_complete; }
    bool completing() const { return m_completing; }

    size_t count() const { return m_sorted.size() + m_added.size(); }
    size_t sortedCount() const { return m_sorted.size(); }
    // The row id in slot i, or kGone.
    qint64 slot(size_t i) const { return i < m_sorted.size() ? m_sorted[i] : m_added[i - m_sorted.size()]; }
    // Slots that are not kGone.
    qint64 live() const { return m_live; }
    void bury(size_t i);
    // Gone slots before slot i.
    qint64 goneBefore(size_t i) const;
    // Appends a row the cursor stored (the keyset must be complete).
    void append(qint64 rowid);
    bool isAdded(qint64 rowid) const;

    // Places a row of the sorted part by its order key: a binary search over the
    // samples, then a look through one block of kSampleEvery slots.
    std::optional<size_t> locateFast(qint64 id, std::string_view key) const;
    std::optional<size_t> locateSlow(qint64 id) const;

    // Forgets every row id; a read going on stops at its next row.
    void close();

private:
    Statement prepareRead() const;
    // Adds row `id`, the statement's current row (row id, then the order
    // fields), to the end of the sorted part.
    void appendKey(const Statement &st, qint64 id);
    // The order key of the statement's current row.
    void readKey(const Statement &st, std::string &key) const;
    void limitSamples();
    std::string_view sampleKey(size_t j) const;
    // A filter in front of m_firstIds: the rest of a keyset is a million rows,
    // nearly none of them among the first few hundred.
    static size_t firstBit(qint64 id) { return size_t(quint64(id) % kFirstBits); }
    bool mayBeFirst(qint64 id) const
    {
        const size_t bit = firstBit(id);
        return (m_firstBits[bit / 64] >> (bit % 64)) & 1;
    }
    void forget();

    Database &m_db;
    const TableQuery &m_query;
    std::function<void(qint64)> m_progress; // while a read of the keyset goes on
    bool m_closed = false;
    bool m_sampled = false; // the order keys compare in memory exactly as the storage orders them

    KeyChunks m_sorted;          // row ids in query order, as read at open
    std::vector<qint64> m_added; // rows the cursor stored after open, in their order
    qint64 m_live = 0;
    std::vector<size_t> m_gone; // gone slots, in order: few, rows deleted while the cursor is open

    std::string m_sampleKeys;
    std::vector<quint32> m_sampleEnds; // end of sample j's key in m_sampleKeys
    std::vector<qint64> m_sampleRowids;

    // Until the rest is read, `m_complete` is false and the last row read is
    // kept by its order key: the rest is every row that sorts after it.
    // `m_firstIds` (sorted) keeps a row another copy moved past that point
    // from being taken twice.
    bool m_complete = true;
    bool m_completing = false;
    QString m_sql;
    std::string m_lastKey;
    qint64 m_lastRowid = 0;
    std::vector<qint64> m_firstIds;
    static constexpr size_t kFirstBits = 4096;
    std::array<quint64, kFirstBits / 64> m_firstBits{}; // bit id % kFirstBits of every first id
};

} // namespace engine::cursor
