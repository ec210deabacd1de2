#pragma once
// What the storage itself reads of a database file, as a yardstick for the
// compaction: every row it gets out of the file must be in the compacted copy.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace fuzzing {

/// One field as the storage hands it out.
struct Cell {
    int type = 0;     ///< SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    QByteArray value; ///< the value to bind again (numbers as decimal text)
    QByteArray text;  ///< the storage's text form, for comparing
};
using Row = QList<Cell>;

/// The rows the storage reads from `path` under `key`, read only, with its
/// check of cell sizes on (without it a damaged cell pointer has it read
/// memory past the page and call that a row), by table
/// and row id: every row of a table that reads through without an error;
/// otherwise the row ids a scan finds forward and backward up to the first
/// error, then each of those rows read alone. A row counts as
/// readable only when nothing failed while it was read: the storage hands out
/// a row whose overflow page failed its check with that page's bytes zeroed,
/// and reports the failure only at the next page it reads, which a probe after
/// the row provokes. A row id met twice in a scan is left out (which of its
/// rows a look-up finds is the storage's choice), and so is a row with a zero
/// byte in a text (the storage reads an overflow page past the end of the file
/// as zeros, without an error).
QMap<QString, QMap<qint64, Row>> storageReadable(const QString &path, const QString &key);

/// storageReadable() in a process of its own, kept for the next call: the
/// storage of this system is an old release that some damaged files crash.
/// Sets `crashed` when one did; the result is then empty.
QMap<QString, QMap<qint64, Row>> storageReadableApart(const QString &path, const QString &key, bool *crashed);

/// True when two rows hold the same values. Numbers and text compare by their
/// text: a value stored against its column's type comes out of a copy in the
/// column's type.
bool sameRow(const Row &a, const Row &b);

/// True when the table `table` of the database at `path` refuses `row` with
/// row id `rowid` (a constraint of its own: a value it requires, a key it
/// holds once). Nothing is stored.
bool refusedBy(const QString &path, const QString &key, const QString &table, qint64 rowid, const Row &row);

} // namespace fuzzing
