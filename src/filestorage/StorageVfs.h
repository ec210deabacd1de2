#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace engine {

/// The name of the storage's file layer that every database of the engine is
/// opened through: the platform's own, with these changes.
///
/// Every file the storage opens by name (the database, its rollback journal,
/// its temporary files) is opened without following a link and without
/// waiting on a FIFO, and used only when it is a regular file; a journal with
/// a second name (a hard link to some other file) is refused as well. A name
/// that holds anything else is not opened: the storage's call fails, and
/// takeRefusedFile() tells which name it was. A database named through a link
/// is refused in the same way.
///
/// A rollback journal this account creates gets the group of its database.
/// The storage already gives a journal the database's mode; with its group as
/// well, another account that may write the database can also roll back a
/// journal that a crashed copy left, in a shared folder that does not pass
/// its group on to new files.
/// Null when the platform's layer cannot be found (the storage's default is used).
const char *storageVfsName();

/// A name the storage's file layer refused on this thread.
struct RefusedFile {
    QString path;
    QString what; ///< what stands there, in words ("a symbolic link", "a FIFO", ...)
};

/// The latest name refused on this thread since the last call, if any; taken.
std::optional<RefusedFile> takeRefusedFile();

/// While it lives, the database file that the storage opens on this thread
/// must be the file (device and inode) that the caller checked under its
/// name: one put there meanwhile is refused.
class ExpectedDatabaseFile {
public:
    ExpectedDatabaseFile(dev_t device, ino_t inode);
    ~ExpectedDatabaseFile();
    ExpectedDatabaseFile(const ExpectedDatabaseFile &) = delete;
    ExpectedDatabaseFile &operator=(const ExpectedDatabaseFile &) = delete;
};

} // namespace engine
