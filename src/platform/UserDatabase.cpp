#include "platform/UserDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const QString &what, const QString &path, int number)
{
    return QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(number)));
}

/// Closes the descriptor on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    /// Closes now; false (errno set) when the close reports a failed write.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

/// What went wrong in a copy: the errno, and whether reading the source failed.
struct Failure {
    int number = 0;
    bool reading = false;
};

/// Copies the open file `in` into the open, empty file `out` and flushes it to disk.
Failure copyInto(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {errno, true};
        if (got == 0)
            break;
        if (!writeAll(out, buffer, got))
            return {errno, false};
    }
    return {::fsync(out) == 0 ? 0 : errno, false};
}

/// Gives `temporary` the name `target` unless a file is there already.
/// Returns 0, EEXIST when another file holds the name, or another errno.
int moveIntoPlace(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a hard link is just as
    // exclusive; the temporary name goes afterwards.
    if (::link(temporary.constData(), target.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

void syncFolder(const QString &folder)
{
    FileDescriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

QString UserDatabase::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmora/Velmora.mdb");
}

bool UserDatabase::provide(const QString &shipped, const QString &target, QString *error)
{
    if (QFileInfo::exists(target))
        return true;

    const QString folder = QFileInfo(target).absolutePath();
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) {
        *error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(parent));
        return false;
    }
    // The user's own data: the last folder is theirs alone.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *error = systemError(QStringLiteral("Cannot create the folder"), folder, errno);
        return false;
    }
    FileDescriptor in(::open(QFile::encodeName(shipped).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        *error = systemError(QStringLiteral("Cannot read"), shipped, errno);
        return false;
    }

    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.Velmora.mdb.XXXXXX"));
    // mkostemp creates the name exclusively, with mode 0600 whatever the umask.
    FileDescriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) {
        *error = systemError(QStringLiteral("Cannot write in"), folder, errno);
        return false;
    }
    Failure failure = copyInto(in.get(), out.get());
    if (!out.close() && failure.number == 0)
        failure.number = errno;
    if (failure.number == 0)
        failure.number = moveIntoPlace(temporary, QFile::encodeName(target));
    if (failure.number == EEXIST) {
        // Another start made the copy first: theirs stays, ours goes.
        ::unlink(temporary.constData());
        return true;
    }
    if (failure.number != 0) {
        ::unlink(temporary.constData());
        *error = failure.reading ? systemError(QStringLiteral("Cannot read"), shipped, failure.number)
                                 : systemError(QStringLiteral("Cannot copy the database to"), target, failure.number);
        return false;
    }
    syncFolder(folder);
    return true;
}
