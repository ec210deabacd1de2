/*
 * Keeps a process-wide set of file names where damage was met, guarded by one mutex. An optional
 * observer is told of each note.
 */
#include "engine/StorageDamage.h"

#include <QMutex>
#include <QSet>

namespace engine::storagedamage {

namespace {

QMutex g_mutex;

QSet<QString> &damagedFiles()
{
    static QSet<QString> files;
    return files;
}

std::function<void(const QString &)> &observer()
{
    static std::function<void(const QString &)> callback;
    return callback;
}

} // namespace

void note(const QString &file)
{
    // The callback is copied under the lock and called after the lock is released. So the observer
    // may call met() or setObserver() without deadlocking. It is called on every note, even for a
    // file already in the set.
    std::function<void(const QString &)> callback;
    {
        const QMutexLocker locker(&g_mutex);
        damagedFiles().insert(file);
        callback = observer();
    }
    if (callback)
        callback(file);
}

bool met(const QString &file)
{
    const QMutexLocker locker(&g_mutex);
    return damagedFiles().contains(file);
}

void setObserver(std::function<void(const QString &file)> callback)
{
    const QMutexLocker locker(&g_mutex);
    observer() = std::move(callback);
}

void forget()
{
    const QMutexLocker locker(&g_mutex);
    // The observer is kept; only the set is cleared.
    damagedFiles().clear();
}

} // namespace engine::storagedamage
