/*
 * Keeps this connection's record locks as a list of held entries (lower-cased table, rowid, owner)
 * and hands the actual taking and releasing to the storage's Keeper. An entry is added only after
 * the keeper grants its lock and is removed before the lock is released. Owners within this
 * process are told apart by the list, not by the keeper.
 */
#include "engine/RecordLocks.h"

#include "engine/Error.h"

namespace engine {

RecordLocks::RecordLocks(std::unique_ptr<Keeper> keeper) : m_keeper(std::move(keeper))
{
}

RecordLocks::~RecordLocks()
{
    // At once, not when the storage notices the connection has ended.
    if (!m_held.isEmpty())
        m_keeper->releaseAll();
}

void RecordLocks::takeAgain()
{
    // Walks backward so removeAt does not skip the entry after a dropped one; a table that no
    // longer exists counts as a lock not taken, and any other error stops the walk.
    for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
        const Held &h = m_held.at(i);
        bool taken = false;
        try {
            taken = m_keeper->take(h.table, h.rowid, h.table);
        } catch (const Error &e) {
            if (e.number() != ErrTableNotFound)
                throw;
        }
        if (!taken)
            m_held.removeAt(i); // another copy has it now
    }
}

bool RecordLocks::tryLock(const QString &table, qint64 rowid, const void *owner)
{
    if (!m_keeper->canLock())
        throw readOnlyDatabase(m_keeper->databasePath());
    // Lower case makes Orders and orders one and the same lock.
    const QString key = table.toLower();
    for (const Held &h : std::as_const(m_held)) {
        // A lock already held here is not asked for again: its own owner gets true, and any other
        // owner gets false.
        if (h.table == key && h.rowid == rowid)
            return h.owner == owner;
    }
    if (!m_keeper->take(key, rowid, table))
        return false;
    m_held.append({key, rowid, owner});
    return true;
}

void RecordLocks::unlock(const QString &table, qint64 rowid, const void *owner)
{
    const QString key = table.toLower();
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        const Held &h = m_held.at(i);
        if (h.table == key && h.rowid == rowid && h.owner == owner) {
            m_held.removeAt(i);
            m_keeper->release(key, rowid);
            return;
        }
    }
}

void RecordLocks::unlockAll(const void *owner)
{
    for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
        // Copied rather than referenced, since unlock removes this very entry from the list.
        const Held h = m_held.at(i);
        if (h.owner == owner)
            unlock(h.table, h.rowid, owner);
    }
}

bool RecordLocks::isLockedElsewhere(const QString &table, qint64 rowid) const
{
    return m_keeper->lockedElsewhere(table, rowid);
}

} // namespace engine
