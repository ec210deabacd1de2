#pragma once

/// The program's start: resolves the database path, opens the database
/// (recovering once from a missing or a damaged file), then creates and shows
/// the main window. A database opened read-only is said once, after the window
/// shows (label ER50 and the reason). Returns false when the database could not be opened; the
/// reason has been shown to the user and nothing was saved. Exceptions of the
/// main window's load are not caught here.
bool Main();
