#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace engine {

/// What a compaction saved.
struct CompactReport {
    qint64 rowsCopied = 0;   ///< rows written to the new file, all tables
    qint64 rowsLost = 0;     ///< rows that could not be read from the source
    QStringList tables;      ///< tables copied, in schema order
};

/// Copies the database at `source` into a new file `destination` with the same
/// password: schema, every readable row (row ids kept), indexes and user_version.
/// On a damaged source it saves every row that can still be read: a copy in row
/// id order that skips a damaged range (jump ahead, then bisect back to where it
/// ends). A file cut short is read through a sparse, lengthened copy made
/// beside `destination` and removed afterwards. `destination` must not exist.
/// Throws Error: 3024 no source file, 3031 wrong password, 3049 when not even
/// the schema can be read, 3026 disk full, 3000 when `destination` exists,
/// others as they come. A failed compaction removes the partial destination.
/// The source is read without taking its side lock, in many short reads: a
/// caller that needs a copy consistent with other copies' writes holds the
/// file exclusively first (as repairDatabase does).
CompactReport compactDatabase(const QString &source, const QString &destination, const QString &password);

/// What a repair did.
struct RepairReport {
    CompactReport compact;
    QString backupPath; ///< where the damaged original is kept
};

/// Repairs the damaged database at `path` in place, crash-safely:
///  1. takes the side lock file exclusively (3045 when another copy has the file open);
///  2. compacts into "Temp.mdb" in the same folder (an older Temp.mdb is removed first);
///  3. checks the copy (integrity check, row counts equal to the rows copied) and syncs it;
///  4. keeps the damaged original beside it under a dated backup name
///     ("<name>.damaged-YYYYMMDD-HHMMSS", a hard link, so the original path never goes missing);
///  5. puts the copy in place with an atomic rename and syncs the folder.
/// At any moment a crash leaves either the original or the repaired file at `path`.
/// `stepHook`, when set, is called with the number of each step before it runs (for crash tests).
/// Throws Error: 3024 no file, 3045 open elsewhere, 3049 when the copy does not
/// check out (the original stays in place), and the errors of compactDatabase.
RepairReport repairDatabase(const QString &path, const QString &password,
                            const std::function<void(int step)> &stepHook = {});

} // namespace engine
