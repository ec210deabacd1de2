#pragma once

#include <QString>

/// The user's own copy of the shipped database, used by an installed program,
/// whose shipped files nobody but the package manager may write.
class UserDatabase {
public:
    /// Where the copy lives: `Velmora/Velmora.mdb` in the user's data folder
    /// ($XDG_DATA_HOME, by default ~/.local/share).
    static QString path();

    /// Makes sure a file is at `target`: when there is none, copies `shipped`
    /// there. The copy is written under a new, exclusively created name in the
    /// target's folder (".Velmora.mdb.XXXXXX"), with mode 0600, locked while it
    /// is made, flushed to disk and then moved into place without replacing
    /// anything: an existing file at `target` is never touched, even when two
    /// first starts race (the one that loses drops its own copy). A copy that a
    /// start killed meanwhile left behind (a file of that name, this account's,
    /// that no start holds locked) is removed first. The target's folder is
    /// made when missing (mode 0700).
    /// Returns false and sets `error` to the system's description when the copy
    /// could not be made; nothing is left behind then.
    static bool provide(const QString &shipped, const QString &target, QString *error);
};
