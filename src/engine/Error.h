#pragma once

#include <QString>
#include <stdexcept>

namespace engine {

/// Error numbers raised by the engine layer. The windows act on 3024, 3049,
/// 3260 and 3426; the others only carry their description to the user. A
/// database on a server never raises 3024 or 3049: a missing database there
/// is 3151, and no repair runs on a server.
enum ErrorNumber : int {
    ErrNoCurrentRecord = 3021,   ///< no current record (empty set, or before BOF / after EOF)
    ErrFileNotFound = 3024,      ///< the database file does not exist
    ErrDiskFull = 3026,          ///< not enough space on disk
    ErrReadOnly = 3027,          ///< the file or folder cannot be written
    ErrNotValidPassword = 3031,  ///< wrong password, or not a database of ours at all
    ErrIo = 3043,                ///< disk or network error
    ErrFileRefused = 3051,       ///< a name the program opens (the database, its journal, lock or temporary
                                 ///< files) holds a link, a folder, a device or a FIFO: nothing is opened through it
    ErrFileInUse = 3045,         ///< the file is held by another copy (repair needs it alone)
    ErrDatabaseDamaged = 3049,   ///< the file is damaged
    ErrSyntax = 3075,            ///< a query text or criteria the engine does not understand
    ErrTableNotFound = 3078,     ///< no such table
    ErrInvalidBookmark = 3159,   ///< not a valid bookmark
    ErrRecordDeleted = 3167,     ///< the row was deleted (by this or another copy)
    ErrWriteConflict = 3197,     ///< the row changed in another copy since it was read
    ErrBusy = 3218,              ///< the file stayed busy longer than the busy timeout
    ErrInvalidOperation = 3219,  ///< not allowed in the cursor's present state (Edit while AddNew is open)
    ErrUpdateWithoutEdit = 3020, ///< Update without AddNew or Edit
    ErrRecordLocked = 3260,      ///< the row is held open for editing by another copy
    ErrItemNotFound = 3265,      ///< no field of that name
    ErrActionCancelled = 3426,   ///< the engine itself cancelled the update
    ErrServerDatabaseNotFound = 3151, ///< the database server has no database of that name
    ErrInternal = 3000,          ///< anything else the storage reports
};

/// The one exception type of the engine layer: an error number and an English
/// description fit to show to the user. Descriptions never contain a password.
class Error : public std::runtime_error {
public:
    Error(int number, const QString &description)
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}

    int number() const noexcept { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

/// The refusal of any write to a database open read-only (`path`, or unnamed when empty).
inline Error readOnlyDatabase(const QString &path)
{
    return Error(ErrReadOnly, QStringLiteral("Changes cannot be saved: the database%1 is open read-only.")
                                  .arg(path.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(path)));
}

/// No table or query `table` in the database.
inline Error tableNotFound(const QString &table)
{
    return Error(ErrTableNotFound, QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                                  "Make sure it exists and that its name is spelled correctly.")
                                       .arg(table));
}

} // namespace engine
