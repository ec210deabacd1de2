#include "filestorage/FileLocks.h"

#include "engine/Error.h"
#include "filestorage/SharedFiles.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr off_t kOpenLockByte = 0;
// The open lock on the database file itself, for copies without a side file.
constexpr off_t kDatabaseGuardByte = 0;

QString databaseOf(const QString &lockFilePath)
{
    return lockFilePath.chopped(4); // ".lck"
}

// The repair's exclusive lock on the database file, by the descriptor of its side file.
QMutex g_guardsMutex;
QHash<int, int> g_guards;

// The database file itself, by its own name (never a link, a FIFO or a
// device). -1 with errno set otherwise (EINVAL for a name that is not a regular file).
int openDatabaseFile(const QString &path, int access)
{
    int error = 0;
    const int fd = sharedfiles::openRegularFile(QFile::encodeName(path), access, &error);
    if (fd < 0)
        errno = error == sharedfiles::kNotRegularFile ? EINVAL : error;
    return fd;
}

struct flock oneByte(short type, off_t offset)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    return fl;
}

// One byte at `offset`; F_OFD_SETLK never waits. Returns 0, or errno.
int ofdLock(int fd, short type, off_t offset)
{
    struct flock fl = oneByte(type, offset);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// Whether another description holds any lock on the byte at `offset`; works
// on a descriptor opened for reading only.
bool heldElsewhere(int fd, off_t offset)
{
    struct flock fl = oneByte(F_WRLCK, offset);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool isBusyErrno(int err)
{
    return err == EAGAIN || err == EACCES;
}

[[noreturn]] void throwLockFailure(const QString &path, int err)
{
    throw Error(err == EROFS || err == EACCES || err == EPERM ? ErrReadOnly : ErrIo,
                QStringLiteral("Cannot use the lock file '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
}

Error inUse(const QString &databasePath)
{
    return Error(ErrFileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(databasePath));
}

} // namespace

FileLocks::FileLocks(const QString &lockFilePath, Access access) : m_databasePath(databaseOf(lockFilePath))
{
    const bool forWriting = access == Access::Write;
    const sharedfiles::LockFile side = sharedfiles::openLockFile(lockFilePath, m_databasePath, forWriting);
    if (forWriting && !side.writable) {
        if (!sharedfiles::isRefusal(side.error))
            throwLockFailure(lockFilePath, side.error);
        m_refusal = sharedfiles::lockFileRefusal(lockFilePath, side.error);
    }
    m_canLock = forWriting && side.writable;
    off_t openByte = kOpenLockByte;
    m_fd = side.fd;
    if (m_fd < 0) {
        // No side file to read (none could be made here): the database file itself.
        m_fd = openDatabaseFile(m_databasePath, O_RDONLY);
        if (m_fd < 0) {
            const int err = errno;
            throw Error(err == EACCES || err == EPERM ? ErrReadOnly : ErrIo,
                        QStringLiteral("Cannot open database '%1': %2")
                            .arg(m_databasePath, QString::fromLocal8Bit(std::strerror(err))));
        }
        m_onDatabaseFile = true;
        openByte = kDatabaseGuardByte;
    }
    const int err = ofdLock(m_fd, F_RDLCK, openByte);
    if (err != 0) {
        ::close(m_fd);
        m_fd = -1;
        if (isBusyErrno(err))
            throw inUse(m_databasePath);
        throwLockFailure(lockFilePath, err);
    }
}

FileLocks::~FileLocks()
{
    // Closing the file description drops every lock taken through it.
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 FileLocks::offsetOf(const QString &table, qint64 rowid)
{
    // FNV-1a of the lower-case table name (SQL names ignore letter case): the
    // same in every copy and every build. 20 bits of table, 40 bits of row id,
    // and byte 0 stays free for the open lock.
    quint64 hash = 14695981039346656037ULL;
    for (const char c : table.toLower().toUtf8()) {
        hash ^= quint8(c);
        hash *= 1099511628211ULL;
    }
    const quint64 tableBits = (hash ^ (hash >> 20) ^ (hash >> 40)) & 0xFFFFFULL;
    const quint64 rowBits = quint64(rowid) & 0xFFFFFFFFFFULL;
    return qint64(((tableBits << 40) | rowBits) + 1);
}

bool FileLocks::take(const QString &key, qint64 rowid, const QString &)
{
    if (m_fd < 0)
        return false;
    const int err = ofdLock(m_fd, F_WRLCK, offsetOf(key, rowid));
    if (err != 0) {
        if (isBusyErrno(err))
            return false;
        throwLockFailure(QStringLiteral("record lock"), err);
    }
    return true;
}

void FileLocks::release(const QString &key, qint64 rowid) noexcept
{
    if (m_fd >= 0)
        ofdLock(m_fd, F_UNLCK, offsetOf(key, rowid));
}

bool FileLocks::lockedElsewhere(const QString &table, qint64 rowid) const
{
    if (m_fd < 0 || m_onDatabaseFile)
        return false;
    return heldElsewhere(m_fd, offsetOf(table, rowid));
}

bool FileLocks::tryExclusive(const QString &lockFilePath, int *fdOut)
{
    const QString databasePath = databaseOf(lockFilePath);
    const int fd = sharedfiles::openLockFileForRepair(lockFilePath, databasePath);
    if (fd < 0)
        throwLockFailure(lockFilePath, errno);
    int err = ofdLock(fd, F_WRLCK, kOpenLockByte);
    // Readers without a side file hold the database file itself. An account
    // that may not write that file cannot lock it either, only look.
    int guard = -1;
    if (err == 0) {
        guard = openDatabaseFile(databasePath, O_RDWR);
        if (guard >= 0) {
            err = ofdLock(guard, F_WRLCK, kDatabaseGuardByte);
        } else if ((guard = openDatabaseFile(databasePath, O_RDONLY)) >= 0) {
            err = heldElsewhere(guard, kDatabaseGuardByte) ? EAGAIN : 0;
        } else if (errno != ENOENT) {
            err = errno;
        }
    }
    if (err != 0 || !fdOut) {
        ::close(fd);
        if (guard >= 0)
            ::close(guard);
        if (err == 0)
            return true; // a probe only
        if (isBusyErrno(err))
            return false;
        throwLockFailure(lockFilePath, err);
    }
    *fdOut = fd;
    if (guard >= 0) {
        const QMutexLocker locker(&g_guardsMutex);
        g_guards.insert(fd, guard);
    }
    return true;
}

void FileLocks::releaseExclusive(int fd)
{
    if (fd < 0)
        return;
    int guard = -1;
    {
        const QMutexLocker locker(&g_guardsMutex);
        if (g_guards.contains(fd))
            guard = g_guards.take(fd);
    }
    if (guard >= 0)
        ::close(guard);
    ::close(fd);
}

} // namespace engine
