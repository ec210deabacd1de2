#pragma once

namespace engine {

/// The name of the storage's file layer that every database of the engine is
/// opened through: the platform's own, except that a rollback journal this
/// account creates gets the group of its database. The storage already gives
/// a journal the database's mode; with its group as well, another account that
/// may write the database can also roll back a journal that a crashed copy
/// left, in a shared folder that does not pass its group on to new files.
/// Null when the platform's layer cannot be found (the storage's default is used).
const char *storageVfsName();

} // namespace engine
