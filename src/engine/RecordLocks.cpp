#include "engine/RecordLocks.h"

#include "engine/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr off_t kOpenLockByte = 0;

int openSideFile(const QString &path)
{
    const QByteArray native = path.toLocal8Bit();
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// One byte at `offset`; F_OFD_SETLK never waits. Returns 0, or errno.
int ofdLock(int fd, short type, off_t offset)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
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

} // namespace

RecordLocks::RecordLocks(const QString &lockFilePath)
{
    m_fd = openSideFile(lockFilePath);
    if (m_fd < 0)
        throwLockFailure(lockFilePath, errno);
    const int err = ofdLock(m_fd, F_RDLCK, kOpenLockByte);
    if (err != 0) {
        ::close(m_fd);
        m_fd = -1;
        if (isBusyErrno(err)) {
            QString databasePath = lockFilePath;
            databasePath.chop(4);
            throw Error(ErrFileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(databasePath));
        }
        throwLockFailure(lockFilePath, err);
    }
}

RecordLocks::~RecordLocks()
{
    // Closing the file description drops every lock taken through it.
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 RecordLocks::offsetOf(const QString &table, qint64 rowid)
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

bool RecordLocks::tryLock(const QString &table, qint64 rowid, const void *owner)
{
    if (m_fd < 0)
        return false;
    const QString key = table.toLower();
    for (const Held &h : std::as_const(m_held)) {
        if (h.table == key && h.rowid == rowid)
            return h.owner == owner;
    }
    const int err = ofdLock(m_fd, F_WRLCK, offsetOf(key, rowid));
    if (err != 0) {
        if (isBusyErrno(err))
            return false;
        throwLockFailure(QStringLiteral("record lock"), err);
    }
    m_held.append({key, rowid, owner});
    return true;
}

void RecordLocks::unlock(const QString &table, qint64 rowid, const void *owner)
{
    const QString key = table.toLower();
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        const Held &h = m_held.at(i);
        if (h.table == key && h.rowid == rowid && h.owner == owner) {
            if (m_fd >= 0)
                ofdLock(m_fd, F_UNLCK, offsetOf(key, rowid));
            m_held.removeAt(i);
            return;
        }
    }
}

void RecordLocks::unlockAll(const void *owner)
{
    for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
        const Held h = m_held.at(i);
        if (h.owner == owner)
            unlock(h.table, h.rowid, owner);
    }
}

bool RecordLocks::isLockedElsewhere(const QString &table, qint64 rowid) const
{
    if (m_fd < 0)
        return false;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offsetOf(table, rowid);
    fl.l_len = 1;
    if (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool RecordLocks::tryExclusive(const QString &lockFilePath, int *fdOut)
{
    const int fd = openSideFile(lockFilePath);
    if (fd < 0)
        throwLockFailure(lockFilePath, errno);
    const int err = ofdLock(fd, F_WRLCK, kOpenLockByte);
    if (err != 0) {
        ::close(fd);
        if (isBusyErrno(err))
            return false;
        throwLockFailure(lockFilePath, err);
    }
    if (fdOut)
        *fdOut = fd;
    else
        ::close(fd); // a probe only
    return true;
}

void RecordLocks::releaseExclusive(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace engine
