#pragma once

#include <QString>

#include <functional>

namespace engine {
class Error;
} // namespace engine

/// Label keys of the notices about the database file that a user may meet.
/// Each notice is the label's text in the current language with the engine's
/// description beside it (storageNoticeText).

/// Said once at start when the database was opened read-only (it can be
/// browsed, but changes cannot be saved); the description says why.
inline constexpr char kReadOnlyNoticeLabel[] = "ER50";

/// The label key for the class of a storage failure:
///  - "ER51" the file is read-only (3027),
///  - "ER52" the disk is full (3026),
///  - "ER53" a disk or network error (3043),
///  - "ER54" the database file was moved or deleted (3024),
///  - "ER70" the file is damaged (3049): the next start checks and repairs it,
///  - "ER71" a name beside the file (its journal) holds a link, a folder or a
///    device, which is not used (3051);
/// and for a database on a server (`onServer`):
///  - "SV001" the server cannot be reached or the connection was lost (3043),
///  - "SV002" the server refused the login (3031),
///  - "SV003" the server has no database of that name (3151),
///  - "SV004" the server did not answer in time (3218);
/// empty for every other error, which has no notice of its own.
QString storageFailureLabel(const engine::Error &error, bool onServer = false);

/// The text of a notice: the label's text, then the engine's description on a line of its own.
QString storageNoticeText(const QString &labelText, const QString &description);

/// What a window shows for a failed operation: for a storage failure its
/// notice (the label's text in the current language, looked up through
/// `word`, with the description beside it), for any other error the engine's
/// description alone. The database in use (goDatabase) tells whether it is on a server.
QString failureText(const engine::Error &error, const std::function<QString(const QString &key)> &word);
