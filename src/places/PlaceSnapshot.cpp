#include "places/PlaceSnapshot.h"

#include "engine/ColumnBytes.h"
#include "engine/Database.h"
#include "places/NoteParser.h"
#include "places/PlaceData.h"
#include "places/RowCache.h"

#include <limits>

namespace places {

namespace {

// A cancelled read ends within this many rows, a few milliseconds.
constexpr int kCheckRows = 1024;

} // namespace

bool PlaceSnapshot::read(engine::Database &db, PlaceData &data, const std::atomic_bool *cancelled, int blockRows)
{
    for (const Table table : {Table::Thai, Table::English}) {
        // The table name is one of two literals; values are bound.
        engine::Statement block = db.prepare(
            QStringLiteral("SELECT rowid, ZipCode, City, State, Note FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT %2")
                .arg(tableName(table))
                .arg(qMax(1, blockRows)));
        qint64 last = std::numeric_limits<qint64>::min();
        // Rows are known by their note's shape: the large files repeat a
        // place with many house and village numbers.
        RowCache seen;
        QByteArray shape;
        // The rows are handed over once the table is read: each list of
        // places is counted once, not once a row.
        std::vector<qint64> rowids;
        std::vector<quint32> sets;
        for (;;) {
            if (cancelled && cancelled->load())
                return false;
            engine::Statement::ResetOnExit done(block);
            block.bind(1, last);
            int rows = 0;
            while (block.step()) {
                if (rows % kCheckRows == kCheckRows - 1 && cancelled && cancelled->load())
                    return false;
                last = block.int64(0);
                const RowCache::Fields fields{engine::columnBytes(block, 1), engine::columnBytes(block, 2),
                                              engine::columnBytes(block, 3),
                                              NoteParser::shape(engine::columnBytes(block, 4), shape)};
                quint32 places = seen.find(fields);
                if (places == RowCache::kNone) {
                    places = data.placesOf(table, {block.text(1), block.text(2), block.text(3), block.text(4)});
                    seen.insert(fields, places);
                }
                rowids.push_back(last);
                sets.push_back(places);
                ++rows;
            }
            if (rows < blockRows)
                break;
        }
        data.appendRows(table, std::move(rowids), std::move(sets));
    }
    return true;
}

} // namespace places
