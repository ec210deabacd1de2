#include "filestorage/StorageVfs.h"

#include "filestorage/SharedFiles.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

sqlite3_vfs g_vfs;
sqlite3_vfs *g_base = nullptr;

using OpenCall = int (*)(const char *, int, int);
OpenCall g_open = nullptr;

// The file the storage is opening on this thread through this layer: its
// open flags (0 outside an open), and the file a database open must find.
struct Opening {
    int flags = 0;
    bool expected = false;
    dev_t device = 0;
    ino_t inode = 0;
};
thread_local Opening t_opening;
thread_local std::optional<RefusedFile> t_refused;

void noteRefusal(const char *path, const QString &what)
{
    const QString name = QFile::decodeName(path);
    t_refused = RefusedFile{name, what.isEmpty() ? sharedfiles::whatStandsAt(name) : what};
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The storage's open(2), as it opens each file by name. Within an open
// through this layer the file must be a regular file reached without a link;
// outside one (the folder it syncs, the system's random source) it is left as
// it was.
int guardedOpen(const char *path, int flags, int mode)
{
    if (t_opening.flags == 0 || std::strcmp(path, "/dev/null") == 0)
        return g_open(path, flags, mode);
    const int fd = g_open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            noteRefusal(path, QStringLiteral("a symbolic link"));
        else if (error == EISDIR)
            noteRefusal(path, QStringLiteral("a folder"));
        else if (error == ENXIO)
            noteRefusal(path, QString());
        errno = error;
        return -1;
    }
    struct stat st {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = QStringLiteral("not a regular file");
    else if (!S_ISREG(st.st_mode))
        refusal = kindOf(st.st_mode);
    else if ((t_opening.flags & SQLITE_OPEN_MAIN_JOURNAL) && st.st_nlink > 1)
        // The storage never gives a journal two names: this one is some other file.
        refusal = QStringLiteral("a file with a second name");
    else if ((t_opening.flags & SQLITE_OPEN_MAIN_DB) && t_opening.expected
             && (st.st_dev != t_opening.device || st.st_ino != t_opening.inode))
        refusal = QStringLiteral("another file than the one that was checked under its name");
    if (!refusal.isEmpty()) {
        ::close(fd);
        noteRefusal(path, refusal);
        errno = EPERM;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const Opening outer = t_opening;
    t_opening.flags = flags; // an access mode at least: never 0 within an open
    const int rc = g_base->xOpen(g_base, name, file, flags, outFlags);
    t_opening.flags = outer.flags;
    // Root's journals already get the database's owner and group from the storage.
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && ::geteuid() != 0) {
        const QByteArray journal(name);
        if (journal.endsWith("-journal"))
            sharedfiles::followDatabaseGroup(journal, journal.chopped(int(sizeof "-journal") - 1));
    }
    return rc;
}

// A database is never reached through a link: the storage would open the
// file the link leads to, wherever that is.
int fullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    struct stat st {};
    if (::lstat(name, &st) == 0 && S_ISLNK(st.st_mode)) {
        noteRefusal(name, QStringLiteral("a symbolic link"));
        return SQLITE_CANTOPEN;
    }
    return g_base->xFullPathname(g_base, name, size, out);
}

} // namespace

const char *storageVfsName()
{
    static const char *const name = []() -> const char * {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return nullptr;
        // Every layer of the platform shares its table of system calls: the
        // storage's open goes through guardedOpen, which checks only the
        // opens made through this layer. (The platform's own layer always
        // lets it; Database checks the database and its journal by name
        // before the storage opens them in any case.)
        if (g_base->iVersion >= 3 && g_base->xGetSystemCall && g_base->xSetSystemCall) {
            g_open = reinterpret_cast<OpenCall>(g_base->xGetSystemCall(g_base, "open"));
            if (g_open && g_base->xSetSystemCall(g_base, "open", reinterpret_cast<sqlite3_syscall_ptr>(guardedOpen)) != SQLITE_OK)
                g_open = nullptr;
        }
        g_vfs = *g_base;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "velmora";
        g_vfs.xOpen = openFile;
        g_vfs.xFullPathname = fullPathname;
        return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK ? g_vfs.zName : nullptr;
    }();
    return name;
}

std::optional<RefusedFile> takeRefusedFile()
{
    std::optional<RefusedFile> refused;
    refused.swap(t_refused);
    return refused;
}

ExpectedDatabaseFile::ExpectedDatabaseFile(dev_t device, ino_t inode)
{
    t_opening.expected = true;
    t_opening.device = device;
    t_opening.inode = inode;
}

ExpectedDatabaseFile::~ExpectedDatabaseFile()
{
    t_opening.expected = false;
}

} // namespace engine
