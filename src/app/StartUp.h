#pragma once

#include <QString>

/// The program's start: resolves the database path, opens the database
/// (recovering once from a missing or a damaged file), then creates and shows
/// the main window. A database opened read-only is said once, after the window
/// shows (label ER50 and the reason). Returns false when the database could not be opened; the
/// reason has been shown to the user and nothing was saved. Exceptions of the
/// main window's load are not caught here.
bool Main();

/// Opens gcDatabasePath with gcPassword into goDatabase. A missing file
/// (3024) falls back to the default database once; a damaged file (3049) is
/// repaired once and opened again. Any other failure, a second failure of the
/// same kind, or a failed repair shows "Unexpected Error: " with the engine's
/// description and returns false.
bool OpenDatabaseFile();

/// ProgramFolder() + "/DATA/Velmora.mdb"; for an installed program the user's
/// own copy of that file (UserDatabase::path()), made first when it is missing.
QString DefaultDatabasePath();

/// Keeps the open database's checked stamp in the setting "CheckedDatabase"
/// (empty when the file is not known sound), so the next start need not read
/// a large, unchanged file through once more. Called after the open and
/// before the close.
void RememberCheckedDatabase();
