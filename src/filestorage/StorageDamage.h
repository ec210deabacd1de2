#pragma once

#include <QString>

#include <functional>

namespace engine {

/// Damage that the storage met in a database file while it was in use (a
/// page that fails its check, a tree that makes no sense). A file checked
/// sound at its open may be damaged since, on a disk that changes it without
/// any write the file's stamp would show: from the moment such damage is met,
/// the file counts as unchecked (Database::checkedStamp() is empty), so the
/// next open reads it through and finds the damage.
namespace storagedamage {

/// Notes damage met in the database file `file` and tells the observer.
/// Called by the engine as it raises error 3049, during use or at an open
/// (the check at open of another connection to the file, such as the index
/// of places, finds it too); any thread.
void note(const QString &file);

/// True when damage was met in `file`, as it is now, during this run: another
/// file put at its path since (a repaired copy) starts afresh.
bool met(const QString &file);

/// Called with the file's path each time damage is noted, on the thread that
/// met it (empty: none). Set once by the program; it must not throw.
void setObserver(std::function<void(const QString &file)> observer);

/// Forgets every file noted (tests; a repaired file is a new one).
void forget();

} // namespace storagedamage
} // namespace engine
