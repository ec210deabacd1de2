/*
 * Wraps one SQLite prepared statement of the file storage behind the engine's StorageStatement
 * interface and turns SQLite result codes into engine Error values with sentences a user can read.
 * The constructor prepares the text, bind, step, reset and clearBindings drive it, and the column
 * readers turn the row of the latest step that returned true into Qt values. Every failure goes
 * through throwSqlite. It first reports a file the file layer refused, then notes damage against
 * the connection's file name, then throws with a number from errorNumberFor and a text from
 * describe.
 */
#include "filestorage/FileStatement.h"

#include "engine/CursorSql.h"
#include "engine/Error.h"
#include "filestorage/SharedFiles.h"
#include "filestorage/StorageDamage.h"
#include "filestorage/StorageVfs.h"

#include <sqlite3.h>

namespace engine {

namespace {

// Goes by the primary code in the low byte, so an extended code such as SQLITE_BUSY_SNAPSHOT still
// gives ErrBusy and SQLITE_IOERR_WRITE gives ErrIo.
int errorNumberFor(int rc)
{
    // Checked whole before the switch, because its low byte is SQLITE_READONLY and would otherwise
    // give ErrReadOnly.
    if (rc == SQLITE_READONLY_DBMOVED)
        return ErrFileNotFound;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrBusy;
    case SQLITE_FULL:
        return ErrDiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ErrDatabaseDamaged;
    case SQLITE_IOERR:
        return ErrIo;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return ErrReadOnly;
    default:
        return ErrInternal;
    }
}

QString messageFor(sqlite3 *db, int rc)
{
    // The connection's message belongs to its latest call; fall back to the
    // generic text when it describes some other result.
    if (db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff))
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// The failures of storage a user can meet get a sentence of their own, which
// names the file; the storage's own words are kept where they tell more.
QString describe(sqlite3 *db, int rc)
{
    const QString message = messageFor(db, rc);
    // An empty or missing "main" file name falls back to the generic phrase "the database".
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    const QString file = name ? QString::fromLocal8Bit(name) : QString();
    const QString database = file.isEmpty() ? QStringLiteral("the database") : QStringLiteral("the database '%1'").arg(file);
    // Compared whole before the switch, because its low byte is SQLITE_READONLY and it would
    // otherwise get the read-only text.
    if (rc == SQLITE_READONLY_ROLLBACK)
        return QStringLiteral("A change to %1 did not finish and left its journal; only an account that may write "
                              "the file can roll it back.")
            .arg(database);
    switch (errorNumberFor(rc)) {
    case ErrFileNotFound:
        return QStringLiteral("The file of %1 was moved or deleted while it was open: the change could not be saved.")
            .arg(database);
    case ErrReadOnly:
        // Only the SQLITE_READONLY family, with DBMOVED and ROLLBACK already handled above, goes
        // to readOnlyDatabase. SQLITE_PERM and SQLITE_CANTOPEN keep the storage's own message.
        if ((rc & 0xff) == SQLITE_READONLY)
            return readOnlyDatabase(file).description();
        return QStringLiteral("Changes to %1 cannot be saved: %2.").arg(database, message);
    case ErrDiskFull:
        return QStringLiteral("There is not enough space on the disk of %1.").arg(database);
    case ErrDatabaseDamaged:
        return QStringLiteral("%1 is damaged (%2): what was asked for could not be read or saved. The next start of "
                              "the program checks the file and repairs it.")
            .arg(file.isEmpty() ? QStringLiteral("The database") : QStringLiteral("The database '%1'").arg(file), message);
    case ErrIo:
        return QStringLiteral("A disk or network error stopped the work on %1: %2.").arg(database, message);
    default:
        return message;
    }
}

} // namespace

void throwSqlite(sqlite3 *db, int rc, const QString &context)
{
    // A name the file layer would not open (a link, a FIFO, ...) is said as such.
    if ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_IOERR) {
        if (const std::optional<RefusedFile> refused = takeRefusedFile())
            throw sharedfiles::refusedFile(refused->path, refused->what);
    }
    // Damage is noted only for a connection whose main file has a non-empty name.
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (errorNumberFor(rc) == ErrDatabaseDamaged && name && *name)
        storagedamage::note(QString::fromLocal8Bit(name));
    const QString message = describe(db, rc);
    // The number comes from the code itself, not from the description, so a caller can match on it
    // whatever the wording.
    throw Error(errorNumberFor(rc), context.isEmpty() ? message : context + QStringLiteral(": ") + message);
}

FileStatement::FileStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    if (!db)
        throw Error(ErrInternal, QStringLiteral("The database is closed."));
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in the text is prepared; any text after it is ignored.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    // A failed prepare may still have set m_stmt, so it is finalized and cleared before throwing.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // A text the storage rejects is a syntax error; a file that cannot be
        // read while the schema loads keeps its own number.
        if ((rc & 0xff) == SQLITE_ERROR)
            throw Error(ErrSyntax, QString::fromUtf8(sqlite3_errmsg(db)));
        throwSqlite(db, rc);
    }
    // A text of only blanks or a comment prepares with SQLITE_OK and no statement, so it is
    // refused here.
    if (!m_stmt)
        throw Error(ErrSyntax, QStringLiteral("The query text is empty."));
}

FileStatement::~FileStatement()
{
    sqlite3_finalize(m_stmt);
}

// Index is 1-based, as SQLite counts parameters. A null QVariant of any type binds SQL NULL,
// before its type is looked at.
void FileStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        // Every integer-like type, bool included, binds as a 64-bit integer, so true is stored as
        // 1.
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
            // array dies at the end of this case.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Every other type, QString included, binds as the UTF-8 text of toString().
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqlite(m_db, rc);
}

bool FileStatement::step()
{
    // Returns true while a row is ready and false once the statement is done; any other code
    // throws after the reset below.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset at once so a failed statement holds no read lock on the file.
    sqlite3_reset(m_stmt);
    throwSqlite(m_db, rc);
}

void FileStatement::reset()
{
    sqlite3_reset(m_stmt);
}

void FileStatement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
}

int FileStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString FileStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant FileStatement::value(int column) const
{
    // Maps the column's storage class to the matching QVariant type. Text is the default case and
    // goes through text().
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(data), size));
    }
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(text(column));
    }
}

qint64 FileStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString FileStatement::text(int column) const
{
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is the one for
    // the converted UTF-8 text.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    // A NULL column gives a null pointer and so a null QString.
    return data ? QString::fromUtf8(data, size) : QString();
}

bool FileStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QByteArrayView FileStatement::bytes(int column) const
{
    // The view points into the statement's own memory. It holds only until the next step, reset or
    // finalize.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

void FileStatement::appendKeyField(std::string &key, int col, Collation collation) const
{
    // Integers and floats both go through double, so 2 and 2.0 give the same key field. Text keys
    // follow the given collation.
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        cursorsql::appendNull(key);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        cursorsql::appendNumber(key, sqlite3_column_double(m_stmt, col));
        return;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
        cursorsql::appendBlob(key, data, size_t(sqlite3_column_bytes(m_stmt, col)));
        return;
    }
    default: {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        cursorsql::appendText(key, data, size_t(sqlite3_column_bytes(m_stmt, col)), collation);
        return;
    }
    }
}

bool FileStatement::sortedRows() const
{
    // A nonzero sort counter means this statement ran a sort, for instance an ORDER BY that no
    // index served.
    return sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_SORT, 0) != 0;
}

sqlite3_stmt *fileHandle(const Statement &statement)
{
    // Gives a null result when the statement belongs to another storage, since the cast then
    // fails.
    const auto *file = dynamic_cast<const FileStatement *>(statement.storageStatement());
    return file ? file->handle() : nullptr;
}

} // namespace engine
