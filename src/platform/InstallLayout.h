#pragma once

#include <QString>

/// Where the program finds its shipped files. Two layouts:
/// - the build folder: `DATA/` (the database) and `HELP/` beside the executable,
///   which is also where the database is used and written;
/// - installed: the executable in `<prefix>/bin`, the shipped files in
///   `<prefix>/share/velmora` (`DATA/Velmora.mdb`, `HELP/`), which nobody but
///   the package manager writes; each user works on a copy of the database in
///   their own data folder.
/// The rule: the program is installed when there is no `DATA` folder beside the
/// executable and `../share/velmora/DATA/Velmora.mdb` (relative to it) exists.
/// Anything else counts as the build folder, as before.
class InstallLayout {
public:
    /// The layout seen from an executable in `executableFolder`.
    explicit InstallLayout(const QString &executableFolder);

    /// The layout of the running program (its executable's real folder; usable
    /// before the application object exists).
    static const InstallLayout &current();

    bool installed() const { return m_installed; }

    /// The folder that holds `DATA/` and `HELP/`: the executable's folder, or
    /// `<prefix>/share/velmora` when installed.
    QString programFolder() const { return m_programFolder; }

private:
    bool m_installed = false;
    QString m_programFolder;
};
