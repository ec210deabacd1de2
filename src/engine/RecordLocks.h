#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace engine {

/// Record locks across copies of the program, of one connection.
///
/// Locks are tracked in-process, so two cursors of one process (two windows
/// on the same connection) exclude each other as well; between copies the
/// storage keeps them, through its Keeper: on a file one byte per (table,
/// row) of a side file (see FileLocks), on a server the connection's
/// session advisory locks (see server::ServerLocks). A lost connection to a
/// server loses them too; when it is made again takeAgain() takes them
/// again, and a lock another copy took meanwhile is dropped (tryLock then
/// says false for it).
class RecordLocks {
public:
    /// The storage's half: the locks between copies.
    class Keeper {
    public:
        virtual ~Keeper() = default;
        virtual bool canLock() const = 0;
        virtual QString refusal() const = 0;
        /// The database named in a refusal of a write; empty for none.
        virtual QString databasePath() const = 0;
        /// Takes the lock of (table, rowid); false when another copy holds
        /// it. `key` is the table's name in lower case, `table` as asked.
        virtual bool take(const QString &key, qint64 rowid, const QString &table) = 0;
        virtual void release(const QString &key, qint64 rowid) noexcept = 0;
        virtual bool lockedElsewhere(const QString &table, qint64 rowid) const = 0;
        /// Lets every lock go at once, as the connection's locks end.
        virtual void releaseAll() noexcept {}
    };

    explicit RecordLocks(std::unique_ptr<Keeper> keeper);
    ~RecordLocks();
    RecordLocks(const RecordLocks &) = delete;
    RecordLocks &operator=(const RecordLocks &) = delete;

    /// True when record locks can be taken (Write asked for, side file writable).
    bool canLock() const { return m_keeper->canLock(); }
    /// Why Write was asked for and record locks still cannot be taken, as a
    /// sentence for the user; empty otherwise.
    QString refusal() const { return m_keeper->refusal(); }

    /// Takes the write lock of (table, rowid) for `owner`. Returns false when
    /// another copy, or another owner in this process, holds it. Throws 3027
    /// when this copy cannot lock records (see canLock).
    bool tryLock(const QString &table, qint64 rowid, const void *owner);
    /// Releases a lock taken by `owner`; no-op when not held. Never throws.
    void unlock(const QString &table, qint64 rowid, const void *owner);
    /// Releases every lock of `owner`.
    void unlockAll(const void *owner);
    /// True when some other copy holds the lock right now (probe, takes nothing).
    bool isLockedElsewhere(const QString &table, qint64 rowid) const;

    /// Takes the held locks again on a new connection; drops those another
    /// copy holds now.
    void takeAgain();

private:
    std::unique_ptr<Keeper> m_keeper;
    struct Held { QString table; qint64 rowid; const void *owner; };
    QList<Held> m_held;
};

} // namespace engine
