#include "places/PlaceSnapshot.h"

#include "engine/Database.h"
#include "places/PlaceData.h"

namespace places {

bool PlaceSnapshot::read(engine::Database &db, PlaceData &data, const std::atomic_bool *cancelled, int blockRows)
{
    for (const Table table : {Table::Thai, Table::English}) {
        // The table name is one of two literals; values are bound.
        engine::Statement block = db.prepare(
            QStringLiteral("SELECT rowid, ZipCode, City, State, Note FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT %2")
                .arg(tableName(table))
                .arg(qMax(1, blockRows)));
        qint64 last = std::numeric_limits<qint64>::min();
        for (;;) {
            if (cancelled && cancelled->load())
                return false;
            engine::Statement::ResetOnExit done(block);
            block.bind(1, last);
            int rows = 0;
            PlaceRow row;
            while (block.step()) {
                last = block.int64(0);
                row.zipCode = block.text(1);
                row.city = block.text(2);
                row.state = block.text(3);
                row.note = block.text(4);
                data.appendRow(table, last, row);
                ++rows;
            }
            if (rows < blockRows)
                break;
        }
    }
    return true;
}

} // namespace places
