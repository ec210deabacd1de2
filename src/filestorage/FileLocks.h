#pragma once

#include "engine/RecordLocks.h"

#include <QString>

namespace engine {

/// The file storage's record locks across copies of the program.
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
///
/// Several OS accounts may share the file: see SharedFiles.h for the side
/// file's group and mode. A copy that cannot write the side file takes no
/// record locks (it cannot correct records; tryLock throws 3027) but still
/// takes the shared open lock through a read-only descriptor. Where there is no
/// side file and none can be made (a folder this account may only read), the
/// open lock is a shared lock on byte 0 of the database file itself, which the
/// repair takes exclusively as well: no repair can start under any reader.
/// The storage's own locks lie far above byte 0, so the two never meet. That
/// descriptor on the database file is closed only after the connection: closing
/// it earlier would drop the storage's locks of this process on the file.
///
class FileLocks : public RecordLocks::Keeper {
public:
    /// What the copy means to do with the database.
    enum class Access { Write, Read };

    /// Opens the side file (for Write: opened for writing, created when
    /// missing) and takes the shared open lock. Without write access to the
    /// side file the copy goes on as a reader (canLock() false, refusal() says
    /// why). Throws Error 3045 when a repair holds the file exclusively, 3043
    /// for other failures.
    explicit FileLocks(const QString &lockFilePath, Access access = Access::Write);
    ~FileLocks() override;

    bool canLock() const override { return m_canLock; }
    QString refusal() const override { return m_refusal; }
    QString databasePath() const override { return m_databasePath; }
    bool take(const QString &key, qint64 rowid, const QString &table) override;
    void release(const QString &key, qint64 rowid) noexcept override;
    bool lockedElsewhere(const QString &table, qint64 rowid) const override;

    /// Byte offset of (table, rowid) in the side file (stable across copies).
    static qint64 offsetOf(const QString &table, qint64 rowid);

    /// Tries to take the whole file exclusively (no other copy has it open).
    /// Used by the repair; returns false when any other copy holds its shared
    /// lock, on the side file or on the database file itself.
    /// On success the lock stays held on *fdOut until releaseExclusive; with a
    /// null fdOut the call only probes and keeps nothing.
    static bool tryExclusive(const QString &lockFilePath, int *fdOut);
    static void releaseExclusive(int fd);

private:
    int m_fd = -1;
    bool m_onDatabaseFile = false; // no side file: the open lock is on the database file
    bool m_canLock = false;
    QString m_databasePath;
    QString m_refusal;
};

} // namespace engine
