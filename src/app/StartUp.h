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
/// repaired once (RepairDatabaseFile) and opened again. A file that nothing
/// authenticates under the password (3031) shows "Unexpected Error: " and that
/// the password is wrong or the file damaged (ER49). Any other failure, a
/// second failure of the same kind, or a failed repair shows "Unexpected
/// Error: " with the engine's description and returns false.
bool OpenDatabaseFile();

/// Repairs the damaged gcDatabasePath. When the copy keeps rows of every
/// table the program needs (or the damaged file shows the table was empty),
/// puts it in place and shows what each table lost and where the original is
/// kept; returns true. When one of them came back empty, says which and that
/// the damaged file is left as it was, removes the copy and returns false:
/// the program must then end. Texts from the copy's label table (ER40 to
/// ER48). Engine errors go to the caller.
bool RepairDatabaseFile();

/// ProgramFolder() + "/DATA/Velmora.mdb"; for an installed program the user's
/// own copy of that file (UserDatabase::path()), made first when it is missing.
QString DefaultDatabasePath();

/// Keeps the open database's checked stamp in the setting "CheckedDatabase"
/// (empty when the file is not known sound), so the next start need not read
/// a large, unchanged file through once more. Called after the open and
/// before the close.
void RememberCheckedDatabase();
