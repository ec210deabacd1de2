/*
 * Stores salvaged rows into one table of the new file using INSERT OR IGNORE statements that name
 * rowid first and then the table's leading columns. The constructor reads the column list and
 * notes a single INTEGER key column, which aliases the row id. insert() takes a cached statement
 * for the record's field count, binds the row id and the fields, and reports whether exactly one
 * row was stored. Errors from the new file propagate; any other statement error counts as a
 * refused row.
 */
#include "repair/SalvageInserter.h"

#include "engine/CursorSql.h"
#include "filestorage/FileStatement.h"
#include "filestorage/FileStorage.h"

#include <sqlite3.h>

namespace engine {

bool isFileError(const Error &e)
{
    // These four come from the new file's disk or locking, not from the damaged data, so insert()
    // and create() rethrow them instead of treating them as a refused row or statement.
    return e.number() == ErrDiskFull || e.number() == ErrIo || e.number() == ErrReadOnly || e.number() == ErrBusy;
}

Inserter::Inserter(Database &db, const QString &table) : m_db(db), m_table(table)
{
    Statement info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(cursorsql::quoted(table)));
    int keys = 0;
    while (info.step()) {
        m_columns << info.text(1);
        if (info.int64(5) > 0) {
            ++keys;
            if (info.text(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                m_rowidAlias = int(m_columns.size() - 1);
        }
    }
    // Only a lone INTEGER key aliases the row id: with keys (a, b), both INTEGER, the loop set the
    // alias to b, and this undoes it.
    if (keys != 1)
        m_rowidAlias = -1;
}

bool Inserter::insert(qint64 rowid, const Record &record)
{
    // A 3-field record in a 5-column table binds 3 columns and leaves 2 to their defaults; a
    // 7-field record binds only 5.
    const int fields = int(qMin(record.size(), m_columns.size()));
    Statement &st = statementFor(fields);
    st.reset();
    sqlite3_stmt *h = fileHandle(st);
    sqlite3_bind_int64(h, 1, rowid);
    for (int i = 0; i < fields; ++i) {
        const Field &f = record[i];
        const int at = i + 2;
        if (i == m_rowidAlias)
            sqlite3_bind_int64(h, at, rowid); // stored as NULL: the row id is its value
        else if (f.kind == Field::Integer)
            sqlite3_bind_int64(h, at, f.integer);
        else if (f.kind == Field::Real)
            sqlite3_bind_double(h, at, f.real);
        else if (f.kind == Field::Text)
            sqlite3_bind_text(h, at, f.bytes.constData(), int(f.bytes.size()), SQLITE_TRANSIENT);
        else if (f.kind == Field::Blob)
            sqlite3_bind_blob(h, at, f.bytes.constData(), int(f.bytes.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(h, at);
    }
    try {
        st.run();
    } catch (const Error &e) {
        if (isFileError(e))
            throw;
        // A constraint or other statement error means the row was not stored; the compaction
        // counts it as lost.
        return false;
    }
    // INSERT OR IGNORE skips a duplicate row id or key without an error, so a change count of 0 is
    // how a duplicate shows up here.
    return sqlite3_changes(fileHandle(m_db)) == 1;
}

Statement &Inserter::statementFor(int fields)
{
    // Statements are cached per field count, so records of different lengths in one table each
    // reuse their own prepared INSERT.
    auto it = m_statements.find(fields);
    if (it != m_statements.end())
        return *it->second;
    QStringList names{QStringLiteral("rowid")};
    QStringList marks{QStringLiteral("?")};
    for (int i = 0; i < fields; ++i) {
        names << cursorsql::quoted(m_columns.at(i));
        marks << QStringLiteral("?");
    }
    auto st = std::make_unique<Statement>(m_db.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                                           .arg(cursorsql::quoted(m_table), names.join(QStringLiteral(", ")),
                                                                marks.join(QStringLiteral(", ")))));
    return *m_statements.emplace(fields, std::move(st)).first->second;
}

} // namespace engine
