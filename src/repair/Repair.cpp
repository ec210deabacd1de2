#include "repair/Salvage.h"

#include "engine/Database.h"
#include "filestorage/FileLocks.h"
#include "repair/SalvageAccess.h"
#include "filestorage/SharedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

const QString kCopyInfix = QStringLiteral(".repair-");
constexpr int kCopySuffixLength = 6;

[[noreturn]] void throwErrno(const QString &what, const QString &path, int err)
{
    const int number = err == ENOSPC ? ErrDiskFull : (err == EACCES || err == EPERM || err == EROFS) ? ErrReadOnly : ErrIo;
    throw Error(number, QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Something stands at `path`, a dangling link included.
bool standsAt(const QString &path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

// A regular file by its own name (never a link, a FIFO or a device), for `flags`.
int openFile(const QString &path, int flags)
{
    int error = 0;
    const int fd = sharedfiles::openRegularFile(native(path), flags, &error);
    if (fd < 0 && error == sharedfiles::kNotRegularFile)
        throw sharedfiles::refusedFile(path);
    if (fd < 0)
        throwErrno(QStringLiteral("Cannot open"), path, error);
    return fd;
}

void syncPath(const QString &path, bool directory)
{
    const int fd = directory ? ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : openFile(path, O_RDWR);
    if (fd < 0)
        throwErrno(QStringLiteral("Cannot open"), path, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throwErrno(QStringLiteral("Cannot write"), path, err);
}

// Gives the file open on `fd` the owner, group and mode of `original`. Where
// the owner cannot be given (only the superuser may), the file stays ours;
// where not even the group can, the group loses its rights rather than
// passing them to a group of ours.
void takeOwnershipOf(int fd, const struct stat &original, const QString &path)
{
    mode_t mode = original.st_mode & 07777;
    if (::fchown(fd, original.st_uid, original.st_gid) != 0 && ::fchown(fd, uid_t(-1), original.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    if (::fchmod(fd, mode) != 0)
        throwErrno(QStringLiteral("Cannot set the permissions of"), path, errno);
}

void copyOwnership(const QString &from, const QString &to)
{
    struct stat original {};
    if (::stat(native(from).constData(), &original) != 0)
        throwErrno(QStringLiteral("Cannot read"), from, errno);
    const int fd = openFile(to, O_RDWR);
    try {
        takeOwnershipOf(fd, original, to);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// A byte copy of `from`, created exclusively at `to` with the original's
// owner, group and mode, and synced.
void copyFile(const QString &from, const QString &to)
{
    QFile in;
    if (!in.open(openFile(from, O_RDONLY), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throwErrno(QStringLiteral("Cannot read"), from, EIO);
    const int fd = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throwErrno(QStringLiteral("Cannot create"), to, errno);
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        throwErrno(QStringLiteral("Cannot create"), to, EIO);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.close();
            QFile::remove(to);
            throwErrno(QStringLiteral("Cannot write"), to, ENOSPC);
        }
    }
    out.flush();
    struct stat original {};
    if (::fstat(in.handle(), &original) == 0)
        takeOwnershipOf(fd, original, to);
    if (::fsync(fd) != 0)
        throwErrno(QStringLiteral("Cannot write"), to, errno);
}

QString freshCopyName(const QString &path)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString suffix;
    for (int i = 0; i < kCopySuffixLength; ++i)
        suffix += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return path + kCopyInfix + suffix;
}

// Copies left by an earlier repair of this file that died before it ended.
// The caller holds the file exclusively, so no repair of it is running; a
// copy that some copy of the program has open (its side lock is held) stays.
void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QRegularExpression ours(QStringLiteral("^%1%2[A-Za-z0-9]{%3}$")
                                      .arg(QRegularExpression::escape(info.fileName()), QRegularExpression::escape(kCopyInfix))
                                      .arg(kCopySuffixLength));
    const QDir folder = info.absoluteDir();
    // Only regular files: a link or anything else under such a name is not
    // a copy of ours, whatever it leads to, and is left alone.
    auto regular = [](const QString &path) {
        struct stat st {};
        return ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    };
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QString leftover = folder.filePath(name);
        if (!ours.match(name).hasMatch() || !regular(leftover))
            continue;
        // The folder is the real one already: the side file is beside the name.
        const QString lock = leftover + QStringLiteral(".lck");
        int fd = -1;
        const bool lockFile = regular(lock);
        if (lockFile && !FileLocks::tryExclusive(lock, &fd))
            continue;
        QFile::remove(leftover);
        if (regular(leftover + QStringLiteral("-journal")))
            QFile::remove(leftover + QStringLiteral("-journal"));
        if (lockFile) {
            QFile::remove(lock);
            FileLocks::releaseExclusive(fd);
        }
    }
}

} // namespace

Repair::Repair(const QString &givenPath, const QString &password, const std::function<void(int)> &stepHook)
    : m_password(password), m_stepHook(stepHook)
{
    auto step = [this](int n) {
        if (m_stepHook)
            m_stepHook(n);
    };
    struct stat given {};
    if (::lstat(native(givenPath).constData(), &given) != 0)
        throw Error(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(givenPath));
    // The database by its own name, as every open of it: a link is not
    // followed, whatever it leads to.
    if (!S_ISREG(given.st_mode))
        throw sharedfiles::refusedFile(givenPath);
    // The folder's real path: renaming there is renaming beside the file.
    m_path = QFileInfo(givenPath).canonicalFilePath();
    m_folder = QFileInfo(m_path).absolutePath();

    step(1);
    if (!FileLocks::tryExclusive(Database::lockFilePath(m_path), &m_lockFd))
        throw Error(ErrFileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(m_path));
    try {
        step(2);
        removeLeftovers(m_path);
        for (int attempt = 0;; ++attempt) {
            QString candidate = freshCopyName(m_path);
            if (standsAt(candidate))
                continue;
            try {
                m_copy = candidate;
                m_report = compactDatabase(m_path, candidate, password);
                break;
            } catch (const Error &e) {
                m_copy.clear();
                // Another file took the name between the look and the creation.
                if (e.number() != ErrInternal || !standsAt(candidate) || attempt > 100)
                    throw;
            }
        }

        step(3);
        {
            std::unique_ptr<Database> copy = Salvage::openCopy(m_copy, password);
            qint64 rows = 0;
            for (const QString &table : std::as_const(m_report.tables))
                rows += copy->rowCount(table);
            const QString verdict = copy->integrityCheck();
            if (verdict != QLatin1String("ok") || rows != m_report.rowsCopied)
                throw Error(ErrDatabaseDamaged,
                            QStringLiteral("The repaired copy of '%1' does not check out: %2")
                                .arg(m_path, verdict == QLatin1String("ok") ? QStringLiteral("row counts differ") : verdict));
        }
        copyOwnership(m_path, m_copy);
        syncPath(m_copy, false);
    } catch (...) {
        if (!m_copy.isEmpty()) {
            QFile::remove(m_copy);
            QFile::remove(m_copy + QStringLiteral("-journal"));
        }
        FileLocks::releaseExclusive(m_lockFd);
        throw;
    }
}

Repair::~Repair()
{
    if (!m_committed) {
        QFile::remove(m_copy);
        QFile::remove(m_copy + QStringLiteral("-journal"));
    }
    FileLocks::releaseExclusive(m_lockFd);
}

std::unique_ptr<Database> Repair::openCopy() const
{
    return Salvage::openCopy(m_copy, m_password);
}

RepairReport Repair::commit(const std::function<void(const RepairReport &)> &beforeReplace)
{
    if (m_stepHook)
        m_stepHook(4);
    // A second name for the damaged original: the path never goes missing.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup;
    for (int n = 1;; ++n) {
        backup = m_path + QStringLiteral(".damaged-") + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        if (standsAt(backup))
            continue;
        if (::link(native(m_path).constData(), native(backup).constData()) == 0)
            break;
        const int err = errno;
        if (err == EEXIST)
            continue;
        // Some network shares have no hard links: a full copy keeps it just as well.
        if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EXDEV && err != EMLINK)
            throwErrno(QStringLiteral("Cannot keep a backup of"), m_path, err);
        copyFile(m_path, backup);
        break;
    }
    // Whatever journal the original had belongs with it, not with the copy.
    const QString journal = m_path + QStringLiteral("-journal");
    if (standsAt(journal)
        && ::renameat2(AT_FDCWD, native(journal).constData(), AT_FDCWD, native(backup + QStringLiteral("-journal")).constData(),
                       RENAME_NOREPLACE) != 0)
        throwErrno(QStringLiteral("Cannot move"), journal, errno);
    syncPath(m_folder, true);

    RepairReport report{m_report, backup, 0, 0};
    struct stat copy {};
    if (::lstat(native(m_copy).constData(), &copy) != 0)
        throwErrno(QStringLiteral("Cannot read"), m_copy, errno);
    report.device = quint64(copy.st_dev);
    report.inode = quint64(copy.st_ino);
    // What the repair did is kept before the copy takes the file's place: a
    // kill from here on leaves the repaired file, and its report, behind.
    if (beforeReplace)
        beforeReplace(report);

    if (m_stepHook)
        m_stepHook(5);
    if (::rename(native(m_copy).constData(), native(m_path).constData()) != 0)
        throwErrno(QStringLiteral("Cannot replace"), m_path, errno);
    m_committed = true;
    syncPath(m_folder, true);
    if (m_stepHook)
        m_stepHook(6);
    return report;
}

RepairReport repairDatabase(const QString &path, const QString &password, const std::function<void(int step)> &stepHook)
{
    return Repair(path, password, stepHook).commit();
}

} // namespace engine
