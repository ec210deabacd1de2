#include "filestorage/SharedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace sharedfiles {

namespace {

int retryOpen(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Read and write bits of the database's mode: who may write the database may
// take record locks, who may read it may take the shared open lock. The owner
// always keeps both.
mode_t lockModeFor(mode_t databaseMode, bool sameGroup)
{
    mode_t mode = S_IRUSR | S_IWUSR;
    for (const int shift : {6, 3, 0}) {
        const mode_t bits = (databaseMode >> shift) & 07;
        if (bits & 06)
            mode |= mode_t(04) << shift;
        if (bits & 02)
            mode |= mode_t(02) << shift;
    }
    // A group this account could not give the file gets no more than others.
    if (!sameGroup)
        mode = (mode & ~mode_t(S_IRWXG)) | ((mode & S_IRWXO) << 3);
    return mode;
}

// Group and mode of the database for the file on `fd`, where this account may
// set them: its owner, or root. A file with a second name is left alone: the
// change would reach that name too.
void followDatabase(int fd, const QByteArray &databasePath)
{
    struct stat db {};
    struct stat st {};
    if (::stat(databasePath.constData(), &db) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink != 1)
        return;
    if (st.st_uid != ::geteuid() && ::geteuid() != 0)
        return;
    if (st.st_gid != db.st_gid && ::fchown(fd, uid_t(-1), db.st_gid) == 0)
        st.st_gid = db.st_gid;
    const mode_t mode = lockModeFor(db.st_mode, st.st_gid == db.st_gid);
    if ((st.st_mode & 07777) != mode)
        (void)::fchmod(fd, mode);
}

bool noHardLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

// A new lock file, complete with group and mode before any other account can
// see it. Returns -1 with *error set; EEXIST when another copy was first.
int createLockFile(const QByteArray &path, const QByteArray &databasePath, int *error)
{
    QByteArray temporary = path + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    followDatabase(fd, databasePath);
    const int linked = ::link(temporary.constData(), path.constData());
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked == 0)
        return fd;
    ::close(fd);
    if (!noHardLinks(linkError)) {
        *error = linkError;
        return -1;
    }
    // A file system without hard links: create it in place and set it up at once.
    fd = retryOpen(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    followDatabase(fd, databasePath);
    return fd;
}

bool sameFile(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The lock file opened for writing, created when missing. An older file of
// this account with a narrow mode is widened first. -1 with *error set.
int openForWriting(const QByteArray &path, const QByteArray &databasePath, int *error)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = openRegularFile(path, O_RDWR, error);
        if (fd >= 0) {
            followDatabase(fd, databasePath);
            return fd;
        }
        if (*error == ENOENT) {
            fd = createLockFile(path, databasePath, error);
            if (fd >= 0 || *error != EEXIST)
                return fd;
            continue; // another copy made it first: open that one
        }
        if (*error != EACCES)
            return -1;
        // Ours but too narrow to write (an older version made it under its
        // umask): set its mode through a read-only descriptor, then reopen.
        const int reader = openRegularFile(path, O_RDONLY, error);
        if (reader < 0)
            return -1;
        followDatabase(reader, databasePath);
        fd = openRegularFile(path, O_RDWR, error);
        if (fd >= 0 && !sameFile(fd, reader)) {
            ::close(fd);
            fd = -1;
            *error = EAGAIN;
        }
        ::close(reader);
        if (fd >= 0 || *error != EAGAIN)
            return fd;
    }
    return -1;
}

} // namespace

int openRegularFile(const QByteArray &path, int flags, int *error, mode_t mode)
{
    const int fd = retryOpen(path.constData(), flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) {
        // A link (ELOOP), a folder opened for writing (EISDIR), a socket or a
        // FIFO without a reader (ENXIO).
        *error = errno == ELOOP || errno == EISDIR || errno == ENXIO ? kNotRegularFile : errno;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = kNotRegularFile;
        return -1;
    }
    // Reads and writes of a regular file wait as they always do.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

QString whatStandsAt(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("not a regular file");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return QStringLiteral("a file with a second name");
    return QStringLiteral("not a regular file");
}

Error refusedFile(const QString &path, const QString &what)
{
    const QString standing = what.isEmpty() ? whatStandsAt(path) : what;
    if (path.endsWith(QLatin1String("-journal")))
        return Error(ErrFileRefused, QStringLiteral("The journal '%1' beside the database is %2, not a file the program "
                                                    "made: it is not used, and nothing is written through it. Remove "
                                                    "it, then try again.")
                                         .arg(path, standing));
    if (path.endsWith(QLatin1String(".lck")))
        return Error(ErrFileRefused, QStringLiteral("The lock file '%1' is %2, not a file the program made: it is not "
                                                    "used, and nothing is written through it. Remove it, then try again.")
                                         .arg(path, standing));
    const QString hint = standing == QLatin1String("a symbolic link")
        ? QStringLiteral(" Name the file itself (a link to the folder that holds it is fine).")
        : QString();
    return Error(ErrFileRefused, QStringLiteral("The database '%1' is %2, not a database file: it is not opened, and "
                                                "nothing is written through it.%3")
                                     .arg(path, standing, hint));
}

bool isRefusal(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == kNotRegularFile;
}

LockFile openLockFile(const QString &lockPath, const QString &databasePath, bool forWriting)
{
    const QByteArray path = QFile::encodeName(lockPath);
    const QByteArray database = QFile::encodeName(databasePath);
    LockFile result;
    if (forWriting) {
        result.fd = openForWriting(path, database, &result.error);
        if (result.fd >= 0) {
            result.writable = true;
            result.error = 0;
            return result;
        }
        if (!isRefusal(result.error))
            return result;
    }
    int readError = 0;
    result.fd = openRegularFile(path, O_RDONLY, &readError);
    if (!forWriting)
        result.error = readError;
    return result;
}

int openLockFileForRepair(const QString &lockPath, const QString &databasePath)
{
    int error = 0;
    const int fd = openForWriting(QFile::encodeName(lockPath), QFile::encodeName(databasePath), &error);
    if (fd < 0)
        errno = error == kNotRegularFile ? ELOOP : error;
    return fd;
}

QString writeRefusal(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // The effective ids decide, as they do for the writes themselves.
    if (::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            return QStringLiteral("The database '%1' is on a disk that cannot be written.").arg(databasePath);
        return QStringLiteral("This account may read the database '%1' but not write it.").arg(databasePath);
    }
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("This account may not write in the folder '%1', where each change to the database "
                              "is first written to a journal file.")
            .arg(info.absolutePath());
    return {};
}

QString lockFileRefusal(const QString &lockPath, int error)
{
    if (error == kNotRegularFile)
        return QStringLiteral("The lock file '%1' is not a regular file (a link, a folder or a device), so records "
                              "cannot be locked; remove it and start the program again.")
            .arg(lockPath);
    if ((error == EACCES || error == EPERM) && !QFileInfo::exists(lockPath))
        return QStringLiteral("The lock file '%1' cannot be created by this account, so records cannot be locked.")
            .arg(lockPath);
    if (error == EACCES || error == EPERM)
        return QStringLiteral("The lock file '%1' belongs to another account and this account may not write it, so "
                              "records cannot be locked. Start the program once from the account that owns the file "
                              "(it then takes the group and mode of the database), or give it the database's group "
                              "and mode.")
            .arg(lockPath);
    return QStringLiteral("The lock file '%1' cannot be written (%2), so records cannot be locked.")
        .arg(lockPath, QString::fromLocal8Bit(std::strerror(error)));
}

void followDatabaseGroup(const QByteArray &path, const QByteArray &databasePath)
{
    int error = 0;
    const int fd = openRegularFile(path, O_RDONLY, &error);
    if (fd < 0)
        return;
    struct stat db {};
    struct stat st {};
    if (::stat(databasePath.constData(), &db) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 1
        && st.st_gid != db.st_gid && (st.st_uid == ::geteuid() || ::geteuid() == 0))
        if (::fchown(fd, uid_t(-1), db.st_gid) != 0) {
            // An account outside the database's group cannot give it: the file keeps its own.
        }
    ::close(fd);
}

} // namespace sharedfiles
} // namespace engine
