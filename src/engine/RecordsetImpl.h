#pragma once
// Inside the cursor only: the state of a Recordset (Recordset.cpp moves
// through it, RecordsetEditing.cpp edits through it).

#include "engine/CursorSql.h"
#include "engine/Error.h"
#include "engine/Database.h"
#include "engine/RowSource.h"
#include "engine/TableRows.h"

#include <QMap>

#include <optional>

namespace engine {

using cursor::Fetch;
using cursor::Found;
using cursor::Row;
using cursor::TableRows;

[[noreturn]] inline void noCurrentRecord()
{
    throw Error(ErrNoCurrentRecord, QStringLiteral("No current record."));
}

[[noreturn]] inline void recordDeleted()
{
    throw Error(ErrRecordDeleted, QStringLiteral("Record is deleted."));
}

// The cursor's position and its open Edit; the rows come from `rows`.
struct RecordsetState {
    explicit RecordsetState(Database &database) : db(database) {}

    Database &db;
    QString table; // of the record locks
    std::unique_ptr<cursor::RowSource> rows;
    bool closed = false;

    enum class At { Row, Bof, Eof, Removed };
    At at = At::Bof;
    size_t cur = 0; // slot of the current row, or of the row just deleted
    std::optional<Row> current;

    bool locked = false;
    qint64 lockedRowid = 0;
    QList<QVariant> readValues; // the row as Edit read it
    QMap<int, QVariant> assigned;

    // Makes the first live row from slot `from` in direction `step` current.
    bool land(qint64 from, int step, Fetch mode)
    {
        for (qint64 i = from; i >= 0; i += step) {
            if (i >= qint64(rows->count())) {
                if (rows->keysetComplete() || step < 0)
                    break;
                rows->readAll();
                if (i >= qint64(rows->count()))
                    break;
            }
            if (rows->gone(size_t(i)))
                continue;
            const Row *row = rows->rowAt(size_t(i), mode);
            if (!row) {
                mode = step > 0 ? Fetch::Forward : Fetch::Backward;
                continue;
            }
            cur = size_t(i);
            current = *row;
            at = At::Row;
            return true;
        }
        return false;
    }

    void remember(const Row &row)
    {
        current = row;
        rows->keep(cur, row);
    }

    void moveTo(const Found &found)
    {
        cur = found.slot;
        at = At::Row;
        remember(found.row);
    }

    TableRows &requireUpdatable() const
    {
        TableRows *table = rows->writable();
        if (!table || closed)
            throw Error(ErrReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
        if (!db.isOpen())
            throw Error(ErrInternal, QStringLiteral("The database is closed."));
        return *table;
    }

    int column(const QString &name) const { return cursorsql::fieldColumn(rows->columns(), name); }
};

} // namespace engine
