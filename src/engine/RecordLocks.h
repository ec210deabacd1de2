#pragma once

#include <QString>
#include <QSet>
#include <QPair>

namespace engine {

/// Record locks across copies of the program.
///
/// One byte per (table, row) of the side file "<database>.lck" is locked with an
/// open-file-description lock (F_OFD_SETLK): the kernel frees it when the holder
/// closes the file or dies, so a crash leaves no stale lock, and unlike classic
/// F_SETLK locks it is not dropped by an unrelated close() in the process. The
/// file is opened with O_CLOEXEC so a child process never inherits it. Byte 0
/// carries the shared "file is open" lock that a repair must take exclusively.
///
/// Locks are also tracked in-process, so two cursors of one process (two
/// windows on the same connection) exclude each other as well.
class RecordLocks {
public:
    /// Opens (creating if needed) the side file and takes the shared open lock.
    /// Throws Error 3045 when a repair holds the file exclusively.
    explicit RecordLocks(const QString &lockFilePath);
    ~RecordLocks();

    /// Takes the write lock of (table, rowid) for `owner`. Returns false when
    /// another copy, or another owner in this process, holds it.
    bool tryLock(const QString &table, qint64 rowid, const void *owner);
    /// Releases a lock taken by `owner`; no-op when not held.
    void unlock(const QString &table, qint64 rowid, const void *owner);
    /// Releases every lock of `owner`.
    void unlockAll(const void *owner);
    /// True when some other copy holds the lock right now (probe, takes nothing).
    bool isLockedElsewhere(const QString &table, qint64 rowid) const;

    /// Byte offset of (table, rowid) in the side file (stable across copies).
    static qint64 offsetOf(const QString &table, qint64 rowid);

    /// Tries to take the whole file exclusively (no other copy has it open).
    /// Used by the repair; returns false when any other copy holds its shared lock.
    /// On success the lock stays held on *fdOut until releaseExclusive; with a
    /// null fdOut the call only probes and keeps nothing.
    static bool tryExclusive(const QString &lockFilePath, int *fdOut);
    static void releaseExclusive(int fd);

private:
    int m_fd = -1;
    struct Held { QString table; qint64 rowid; const void *owner; };
    QList<Held> m_held;
};

} // namespace engine
