#pragma once
// What the storage reads of a database file, as a yardstick for the
// compaction: every row it gets out of the file must be in the compacted copy.

#include "Rows.h"

#include <QString>

namespace fuzzing {

/// Asks the storage reader (storage_reader.cpp, a process of its own, kept
/// for the next call) for the rows it reads from the file at `path` under
/// `key`, and returns at once: the reader reads the file while the caller goes
/// on. The file must not change until the answer is taken.
void askStorageReadable(const QString &path, const QString &key);

/// The answer to the last askStorageReadable(): the rows by table and row id.
/// Sets `unavailable` when the reader could not be asked or the file crashed
/// it; the result is then empty.
Tables storageReadable(bool *unavailable);

/// True when the table `table` of the database at `path` refuses `row` with
/// row id `rowid` (a constraint of its own: a value it requires, a key it
/// holds once). Nothing is stored.
bool refusedBy(const QString &path, const QString &key, const QString &table, qint64 rowid, const Row &row);

} // namespace fuzzing
