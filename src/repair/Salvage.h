#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace engine {

class Database;

/// What a compaction did with one table of the damaged file.
struct TableReport {
    QString table;
    qint64 saved = 0;      ///< rows written to the new file
    /// Rows the damaged file shows it held that are not in the new file: rows
    /// whose pages could not be read, counted from the entries that the
    /// table's intact pages and indexes still hold, one row for each unreadable
    /// part of the table that nothing else accounts for, and rows that could be
    /// read but not stored (a second row with the same row id or key).
    qint64 lost = 0;
    /// False when parts of the table could not be read and no complete index
    /// tells what they held: `lost` is then a floor, not the count.
    bool lostExact = true;
    /// False when nothing of the table could be read: its root page, or its
    /// entry in the schema, is gone.
    bool readable = true;
    /// With `lostExact` false: the most rows that the unreadable parts can
    /// have held, by the row ids around them (each row has a row id of its
    /// own, and the storage counts them from 1); -1 otherwise.
    qint64 lostAtMost = -1;
    /// Non-zero when the table's last part could not be read: `lostAtMost`
    /// counts it only up to this row id, the highest the damaged file still
    /// shows for the table; rows past it may be lost as well.
    qint64 countedUpTo = 0;
};

/// What a compaction saved.
struct CompactReport {
    qint64 rowsCopied = 0;       ///< rows written to the new file, all tables
    qint64 rowsLost = 0;         ///< the sum of TableReport::lost (a floor when any is not exact)
    QStringList tables;          ///< tables created in the new file, in schema order
    QList<TableReport> perTable; ///< every table of the damaged file that holds rows, in schema order
    bool schemaRebuilt = false;  ///< the schema was read from its pages without the first page
};

/// Copies the database at `source` into a new file `destination` with the same
/// password: schema, every readable row (row ids kept), indexes and user_version.
/// The source is read page by page, not through the storage: a page that does
/// not authenticate, lies past the end of a file cut short, or makes no sense
/// costs the rows stored on it and nothing else. Rows under a damaged inner
/// page of a table are found on their own pages and kept when the table's
/// indexes vouch for them (row id and key) and the free list can be read
/// (free pages hold deleted rows). A damaged first page is read
/// around: the schema is taken from its other pages, with the format's own
/// definitions for the tables and indexes of the shipped format
/// (schema::objects). The report says, table by table, what was saved and
/// what was lost. `destination` is created exclusively, readable by its maker
/// only, and must not exist. A journal left beside the source by a crash is
/// played back first, as any open would.
/// Throws Error: 3024 no source file, 3031 when no page authenticates under
/// the password (a wrong password, a damaged salt, or not a file of ours),
/// 3049 when no table can be found at all, 3026 disk full, 3000 when
/// `destination` exists, others as they come. A failed compaction removes the
/// partial destination.
/// The source is read without taking its side lock: a caller that needs a
/// copy consistent with other copies' writes holds the file exclusively first
/// (as Repair does).
CompactReport compactDatabase(const QString &source, const QString &destination, const QString &password);

/// What a repair did.
struct RepairReport {
    CompactReport compact;
    QString backupPath; ///< where the damaged original is kept
    /// The repaired file (device and inode), so a report kept for later can
    /// tell whether the file at the path is the one it is about.
    quint64 device = 0;
    quint64 inode = 0;
};

/// A repair of the damaged database at `path` in place, in two halves. The
/// constructor runs steps 1 to 3:
///  1. takes the side lock file exclusively (3045 when another copy has the file open);
///  2. compacts into a new file beside it, "<name>.repair-XXXXXX", under a name
///     no other file has, created exclusively (copies left by an earlier
///     repair of this file that died are removed first, unless some copy of
///     the program has one open);
///  3. checks the copy (integrity check, row counts equal to the rows copied),
///     gives it the mode, owner and group of the original, and syncs it.
/// Then the caller looks at what was saved and either calls commit():
///  4. keeps the damaged original beside it under a dated backup name
///     ("<name>.damaged-YYYYMMDD-HHMMSS", a hard link, so the original path never goes missing);
///  5. puts the copy in place with an atomic rename and syncs the folder
///     (`beforeReplace`, when given, is called with the report just before:
///     a caller keeps it there, so a kill after the rename loses nothing);
/// or destroys the object without commit, which removes the copy and leaves
/// the damaged file exactly as it was. The side lock is held until then.
/// At any moment a crash leaves either the original or the repaired file at `path`.
/// `stepHook`, when set, is called with the number of each step before it
/// runs, and with 6 once the copy is in place (for crash tests).
/// The database is taken by its own name: a link there is refused (3051).
/// Throws Error: 3024 no file, 3045 open elsewhere, 3049 when the copy does not
/// check out (the original stays in place), and the errors of compactDatabase.
class Repair {
public:
    Repair(const QString &path, const QString &password, const std::function<void(int step)> &stepHook = {});
    ~Repair();
    Repair(const Repair &) = delete;
    Repair &operator=(const Repair &) = delete;

    const CompactReport &report() const { return m_report; }
    /// The checked copy, open without the side lock, for a look before the
    /// decision. Close it before commit().
    std::unique_ptr<Database> openCopy() const;
    /// Steps 4 and 5. Throws Error as the file system refuses (3026, 3027, 3043).
    RepairReport commit(const std::function<void(const RepairReport &)> &beforeReplace = {});

private:
    QString m_path;
    QString m_folder;
    QString m_copy;
    QString m_password;
    std::function<void(int)> m_stepHook;
    CompactReport m_report;
    int m_lockFd = -1;
    bool m_committed = false;
};

/// Repair(path, password, stepHook) and commit() in one call.
RepairReport repairDatabase(const QString &path, const QString &password,
                            const std::function<void(int step)> &stepHook = {});

} // namespace engine
