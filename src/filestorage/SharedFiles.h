#pragma once

#include "engine/Error.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace engine {

/// The files beside a database that several OS accounts share: who may write
/// it, and its side lock file "<database>.lck".
///
/// Whoever may write the database may take locks: the lock file gets the
/// database file's group and the read and write bits of its mode (umask does
/// not narrow them). Only a copy that may write the database makes it, so its
/// owner is always one of those accounts. It appears under its final name already complete (made
/// under a temporary name and linked into place), so no other account ever
/// meets it half made. An existing lock file is never truncated, replaced or
/// removed, because another copy may hold locks in it and a second file would
/// split the locks in two; its owner (or root) puts its group and mode right
/// instead. A link, a folder, a device or a FIFO planted under the lock file's
/// name is never followed or used.
namespace sharedfiles {

/// errno-like value for a lock file name that is not a regular file.
constexpr int kNotRegularFile = -1;

/// Opens the regular file at `path` with `flags` (an access mode, O_CREAT,
/// O_EXCL, ...; `mode` for a new file): never through a link (O_NOFOLLOW),
/// never waiting on a FIFO or a device (O_NONBLOCK, cleared again once the
/// file is open), and only when the descriptor is a regular file. Returns -1
/// with *error set otherwise: kNotRegularFile for a link, a folder, a FIFO, a
/// device or a socket; the errno for the rest (ENOENT, EACCES, ...).
int openRegularFile(const QByteArray &path, int flags, int *error, mode_t mode = 0);

/// What stands at `path` when it is not a regular file, in words: "a symbolic
/// link", "a folder", "a FIFO", "a device", "a socket", "a file with a second
/// name"; "not a regular file" when it cannot be told.
QString whatStandsAt(const QString &path);

/// Error 3051 for a name the program opens that holds something else than
/// its own regular file (`what`, as whatStandsAt says it; looked up when
/// empty): the database itself, its journal or its lock file, by their names.
Error refusedFile(const QString &path, const QString &what = {});

/// True for the failures that only mean "not for this account" (permission,
/// read-only disk, not a regular file), as against a broken disk.
bool isRefusal(int error);

/// An open lock file.
struct LockFile {
    int fd = -1;           ///< -1 when nothing could be opened
    bool writable = false; ///< opened for writing: record locks can be taken
    int error = 0;         ///< why it is not open for writing (an errno, kNotRegularFile), 0 when it is
};

/// Opens `lockPath`, the lock file of `databasePath`. With `forWriting`, it is
/// opened for writing and created when missing; when that is refused (an
/// older file with a narrow mode that belongs to another account, a folder
/// that cannot be written, not a regular file), or without `forWriting`, an
/// existing lock file is opened for reading, which is enough for the shared
/// "file is open" lock.
LockFile openLockFile(const QString &lockPath, const QString &databasePath, bool forWriting);

/// The lock file for the repair: opened for writing (created when missing),
/// or -1 with errno set.
int openLockFileForRepair(const QString &lockPath, const QString &databasePath);

/// Why this account may not change the database at `databasePath` (the file or
/// its folder, where the journal of each change is written, cannot be written),
/// as a sentence for the user; empty when it may.
QString writeRefusal(const QString &databasePath);

/// Why the lock file cannot serve record locks, for the user: `error` is LockFile::error.
QString lockFileRefusal(const QString &lockPath, int error);

/// Gives the regular file at `path` (never through a link) the group of the
/// database `databasePath` when this account may: it owns the file and belongs
/// to the group, or is root. A file with more than one name is left alone.
void followDatabaseGroup(const QByteArray &path, const QByteArray &databasePath);

} // namespace sharedfiles
} // namespace engine
