#pragma once

#include <QString>

#include <functional>

// The database file of the program: where it is, opening it (with the check
// at open and the repair of a damaged file), and the stamp of its last check.

/// Opens gcDatabasePath with gcPassword into goDatabase. A missing file
/// (3024) falls back to the default database once; a damaged file (3049) is
/// repaired once (repairDatabaseFile) and opened again. A file that nothing
/// authenticates under the password (3031) shows "Unexpected Error: " and that
/// the password is wrong or the file damaged (ER49). Any other failure, a
/// second failure of the same kind, or a failed repair shows "Unexpected
/// Error: " with the engine's description and returns false.
/// gcDatabasePath may be a PostgreSQL connection URI: its password, if any,
/// is taken out of it and becomes gcPassword (else the setting
/// "ServerPassword", else none: libpq's own sources); a refused login (3031)
/// then shows the server's words.
bool OpenDatabaseFile();

/// Repairs the damaged gcDatabasePath. When the copy keeps rows of every
/// table the program needs (or the damaged file shows the table was empty),
/// puts it in place and shows what each table lost and where the original is
/// kept; returns true. When one of them came back empty, says which and that
/// the damaged file is left as it was, removes the copy and returns false:
/// the program must then end. Texts from the copy's label table (ER40 to
/// ER48). Engine errors go to the caller.
/// The report is kept (KeptRepairReport.h) from just before the copy takes
/// the file's place until it has been shown; OpenDatabaseFile shows a report
/// that a killed start left. Damage met later while the file is in use clears
/// the setting "CheckedDatabase" at once (OpenDatabaseFile watches for it).
bool repairDatabaseFile();

/// Tests: called with each step of the repair at start (engine::Repair's
/// step hook); empty for none.
void setRepairStepHook(std::function<void(int step)> hook);

/// programFolder() + "/DATA/Velmora.mdb"; for an installed program the user's
/// own copy of that file (UserDatabase::path()), made first when it is missing.
QString defaultDatabasePath();

/// Keeps the open database's checked stamp in the setting "CheckedDatabase"
/// (empty when the file is not known sound), so the next start need not read
/// a large, unchanged file through once more. Called after the open and
/// before the close.
void rememberCheckedDatabase();

/// True when `path` names a file (not a folder); hidden files count like any
/// other. A server's address counts as there: opening it tells.
bool databaseFileExists(const QString &path);
