#pragma once

#include <atomic>

namespace engine {
class Database;
}

namespace places {

class PlaceData;

/// Reads both postal-code tables into a PlaceData.
///
/// The rows are read in row id order, a block of rows per statement, each
/// block its own short read: a save of this or another copy waits for one
/// block at most, never for the whole read of a large file. A row another
/// copy changes meanwhile is read as it is when its block is read.
class PlaceSnapshot {
public:
    static constexpr int kBlockRows = 20000;

    /// Reads every row of both tables into `data`. Stops early (returning
    /// false) once `cancelled` is set. Engine errors reach the caller.
    static bool read(engine::Database &db, PlaceData &data, const std::atomic_bool *cancelled = nullptr,
                     int blockRows = kBlockRows);
};

} // namespace places
