#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace engine {
class Criteria;
}

namespace engine::cursor {

class TableRows;

struct Row {
    qint64 rowid = 0;
    QList<QVariant> values; // in column order
};

// A row and the slot it stands in.
struct Found {
    size_t slot = 0;
    Row row;
};

// How a row is wanted: a jump reads it afresh, steps read a page ahead.
enum class Fetch { Jump, Forward, Backward };

// Rows read per query while stepping through the cursor.
constexpr size_t kPageRows = 128;

// Where a cursor's rows come from: the slots it steps through, and the rows
// in them. A slot keeps its place for the cursor's life; the row in it may
// leave the cursor (another copy deleted it), and the slot is then gone.
class RowSource {
public:
    virtual ~RowSource() = default;

    virtual const QStringList &columns() const = 0;
    // Slots read so far, gone ones included.
    virtual size_t count() const = 0;
    // Slots that are not gone.
    virtual qint64 live() const = 0;
    virtual bool gone(size_t slot) const = 0;
    // Gone slots before `slot`: the slot's position among the rows is the
    // slot less these.
    virtual qint64 goneBefore(size_t slot) const = 0;

    virtual bool keysetComplete() const = 0;
    virtual bool reading() const = 0;
    // Reads the rest of the slots; on an error they are as they were.
    virtual void readAll() = 0;
    // Completes the keyset for a question that has no other way to be
    // answered exactly, keeping the rows read so far when the read fails.
    void readAllQuietly() noexcept
    {
        try {
            readAll();
        } catch (...) {
        }
    }

    // The row in `slot`; null when it vanished (the slot is then gone).
    virtual const Row *rowAt(size_t slot, Fetch mode) = 0;
    // Keeps `row`, just read, as the row in `slot` for the next steps.
    virtual void keep(size_t slot, const Row &row) = 0;
    // Reads the row in `slot` (row id `rowid`) again; nothing when another
    // copy deleted it, and the slot is then gone.
    virtual std::optional<Row> refresh(size_t slot, qint64 rowid) = 0;
    // The slot of the bookmarked row `rowid` and the row; nothing when it is
    // not in the cursor. Throws 3167 when it is, but another copy deleted it.
    virtual std::optional<Found> locate(qint64 rowid) = 0;
    // The first row in cursor order that meets `criteria`, whose fields are
    // the columns `termColumns`.
    virtual std::optional<Found> findFirst(const Criteria &criteria, const QList<int> &termColumns) = 0;

    // The table rows behind an updatable cursor; none when it is read-only.
    virtual TableRows *writable() { return nullptr; }
    // Forgets every slot and row: the cursor is closed.
    virtual void close() = 0;
};

} // namespace engine::cursor
