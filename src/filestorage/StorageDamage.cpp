#include "filestorage/StorageDamage.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <sys/stat.h>

namespace engine::storagedamage {

namespace {

QMutex g_mutex;

QSet<QString> &damagedFiles()
{
    static QSet<QString> files;
    return files;
}

// The file as it is now, however it was named: its device, inode, size and
// change times. Another file put at the path later (a repaired copy, a
// backup put back) is not the damaged one; a write to the damaged file makes
// its stamp vouch for nothing anyway (Database::checkedStamp).
QString keyOf(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return QFileInfo(file).absoluteFilePath();
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

std::function<void(const QString &)> &observer()
{
    static std::function<void(const QString &)> callback;
    return callback;
}

} // namespace

void note(const QString &file)
{
    std::function<void(const QString &)> callback;
    {
        const QMutexLocker locker(&g_mutex);
        damagedFiles().insert(keyOf(file));
        callback = observer();
    }
    if (callback)
        callback(file);
}

bool met(const QString &file)
{
    const QMutexLocker locker(&g_mutex);
    return damagedFiles().contains(keyOf(file));
}

void setObserver(std::function<void(const QString &file)> callback)
{
    const QMutexLocker locker(&g_mutex);
    observer() = std::move(callback);
}

void forget()
{
    const QMutexLocker locker(&g_mutex);
    damagedFiles().clear();
}

} // namespace engine::storagedamage
