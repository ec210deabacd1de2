#pragma once

#include "engine/Database.h"

#include <QString>
#include <memory>

class frmMain;

// Program-wide state, owned by the start-up module and alive for the whole run.
// The design's globals keep their names.
extern QString gcDatabasePath;                       ///< full path of the database file
extern QString gcPassword;                           ///< the database password (never logged or shown)
extern std::unique_ptr<engine::Database> goDatabase; ///< the one open database
extern frmMain *goMainForm;                          ///< the one main window
extern qint16 giToolbarCount;                        ///< open child windows that take record commands
extern QString gcLanguage;                           ///< "E" English; anything else the other language (Thai)

/// The program's folder, holding DATA/ and HELP/: where the executable lives, or
/// the shipped files' folder of an installed program (InstallLayout); with
/// surrounding blanks removed.
QString programFolder();
/// Replaces the program folder (tests run the program from a temporary one);
/// an empty value goes back to the folder of the installation.
void setProgramFolder(const QString &folder);

/// The language chosen for this run only (the command line's), or empty: the
/// stored language applies. The language switch ends it.
QString &languageForThisRun();

/// Puts every piece of program-wide state back as it is before a start: no
/// database, path, password, main window or language, no record-taking child,
/// the program folder of the installation, and no setting or language chosen
/// for this run, and failures said in the engine's own words. Tests call it
/// before and after each case. The database is
/// closed; the main window (which its owner deletes) is only forgotten.
void resetProgramState();
