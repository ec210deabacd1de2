#include "platform/UserDatabase.h"

#include "filestorage/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

// The whole of a copy under way is locked (an open file description lock,
// which the system lets go when its holder ends, however it ends): a copy
// whose lock can be taken is one that a start left behind when it was killed.
bool lockWhole(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &whole);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The name of a copy under way: ".Velmora.mdb." and six characters of mkstemp.
QString temporaryTemplate(const QString &target)
{
    return QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX");
}

// Copies of the shipped database that a first start made and never moved
// into place, because it was killed: only regular files of this account by
// that name whose lock is free (no start is copying into it right now).
void removeLeftoverCopies(const QString &target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QRegularExpression ours(QStringLiteral("^\\.%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(info.fileName())));
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        int error = 0;
        FileDescriptor leftover(engine::sharedfiles::openRegularFile(path, O_RDWR, &error));
        struct stat st {};
        if (leftover.get() < 0 || ::fstat(leftover.get(), &st) != 0 || st.st_uid != ::geteuid() || !lockWhole(leftover.get()))
            continue;
        // Still the file this lock is on: only then is the name removed.
        struct stat now {};
        if (::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            ::unlink(path.constData());
    }
}

} // namespace

QString UserDatabase::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmora/Velmora.mdb");
}

bool UserDatabase::provide(const QString &shipped, const QString &target, QString *error)
{
    removeLeftoverCopies(target);
    struct stat there {};
    if (::lstat(QFile::encodeName(target).constData(), &there) == 0)
        return true; // whatever it is, opening it tells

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
    // The installation's own file, which only the package manager writes: it
    // may be reached through a link of the package, never a FIFO or a device.
    FileDescriptor in(::open(QFile::encodeName(shipped).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat source {};
    if (in.get() >= 0 && (::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode)))
        errno = S_ISDIR(source.st_mode) ? EISDIR : EINVAL;
    if (in.get() < 0 || !S_ISREG(source.st_mode)) {
        *error = systemError(QStringLiteral("Cannot read"), shipped, errno);
        return false;
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray temporary;
    int made = -1;
    for (int attempt = 0; attempt < 8 && made < 0; ++attempt) {
        temporary = QFile::encodeName(temporaryTemplate(target));
        // mkostemp creates the name exclusively, with mode 0600 whatever the umask.
        made = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (made < 0)
            break;
        // Locked at once; a start that removed the name in the moment
        // before (taking it for a killed one's) leaves it without a name.
        struct stat st {};
        if (!lockWhole(made) || ::fstat(made, &st) != 0 || st.st_nlink == 0) {
            ::close(made);
            made = -1;
            errno = EAGAIN;
        }
    }
    FileDescriptor out(made);
    if (out.get() < 0) {
        *error = systemError(QStringLiteral("Cannot write in"), folder, errno);
        return false;
    }
    Failure failure = copyInto(in.get(), out.get());
    // The lock stays on the copy until it has its name (a second descriptor
    // of the same open file keeps it while the first is closed and checked).
    const FileDescriptor keepsLock(::dup(out.get()));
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
