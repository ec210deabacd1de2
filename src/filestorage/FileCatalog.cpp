#include "filestorage/FileStorage.h"

#include "engine/CursorSql.h"
#include "engine/Error.h"
#include "filestorage/FileStatement.h"

#include <QStringList>

#include <sqlite3.h>

// What the file's catalog (sqlite_master and the pragmas) says of its
// tables, columns and indexes, and the walk of a field's distinct values.
namespace engine {

using cursorsql::quoted;

namespace {

// True when the storage answers "the first value after ?" of `field` from
// an index, by a search and not by a scan or a sort.
bool indexedSkip(Statement plan)
{
    bool search = false, other = false;
    while (plan.step()) {
        const QString detail = plan.text(3);
        if (detail.startsWith(QLatin1String("SEARCH")) && detail.contains(QLatin1String(" INDEX ")))
            search = true;
        else
            other = true;
    }
    return search && !other;
}

} // namespace

QString FileStorage::integrityCheck()
{
    Statement st = statement(QStringLiteral("PRAGMA integrity_check"));
    QStringList problems;
    while (st.step())
        problems << st.text(0);
    return problems.join(QLatin1Char('\n'));
}

QString FileStorage::tableName(const QString &name, bool userTablesOnly)
{
    Statement st = statement(
        userTablesOnly ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE "
                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                       : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    st.bind(1, name);
    return st.step() ? st.text(0) : QString();
}

QStringList FileStorage::columns(const QString &name)
{
    const QString spelled = tableName(name, false);
    if (spelled.isEmpty())
        throw tableNotFound(name);
    Statement st = statement(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(spelled)));
    QStringList names;
    while (st.step())
        names << st.text(1);
    return names;
}

Collation FileStorage::collation(const QString &table, const QString &column)
{
    const char *type = nullptr;
    const char *collation = nullptr;
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    if (sqlite3_table_column_metadata(m_db, "main", t.constData(), c.constData(), &type, &collation, nullptr,
                                      nullptr, nullptr)
            != SQLITE_OK
        || !collation)
        return Collation::Unknown;
    if (sqlite3_stricmp(collation, "BINARY") == 0)
        return Collation::Binary;
    if (sqlite3_stricmp(collation, "NOCASE") == 0)
        return Collation::NoCase;
    if (sqlite3_stricmp(collation, "RTRIM") == 0)
        return Collation::RTrim;
    return Collation::Unknown;
}

bool FileStorage::index(const QString &table, const QString &name, QString *spelled, QStringList *columns)
{
    Statement find = statement(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                              "AND tbl_name = ?1 COLLATE NOCASE AND name = ?2 COLLATE NOCASE"));
    find.bind(1, table).bind(2, name);
    if (!find.step())
        return false;
    *spelled = find.text(0);

    Statement info = statement(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(*spelled)));
    while (info.step())
        *columns << info.text(2);
    return true;
}

// The distinct values of an indexed field, one index search per value
// instead of a pass over every row: a table of a million rows has 77 states.
// Each value is bound again exactly as stored, so text that is not valid
// UTF-8 and blobs step on too. False (nothing read) when no index fits.
bool FileStorage::walkDistinct(const QString &table, const QString &field, Collation,
                               const std::function<void(const Statement &)> &take)
{
    const QString from = QStringLiteral("SELECT ") + quoted(field) + QStringLiteral(" FROM ") + quoted(table);
    const QString order = QStringLiteral(" ORDER BY ") + quoted(field) + QStringLiteral(" LIMIT 1");
    const QString nextSql = from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" > ?") + order;
    if (!indexedSkip(statement(QStringLiteral("EXPLAIN QUERY PLAN ") + nextSql)))
        return false;
    {
        Statement st = statement(from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" IS NULL LIMIT 1"));
        if (st.step())
            take(st);
    }
    Statement first = statement(from + QStringLiteral(" WHERE ") + quoted(field) + QStringLiteral(" IS NOT NULL") + order);
    if (!first.step())
        return true;
    take(first);
    sqlite3_value *last = sqlite3_value_dup(sqlite3_column_value(fileHandle(first), 0));
    first.reset();
    struct Free {
        sqlite3_value *&v;
        ~Free() { sqlite3_value_free(v); }
    } free{last};
    if (!last)
        throw Error(ErrInternal, QStringLiteral("Out of memory."));
    Statement next = statement(nextSql);
    sqlite3_stmt *nextHandle = fileHandle(next);
    for (;;) {
        sqlite3_bind_value(nextHandle, 1, last);
        if (!next.step())
            break;
        take(next);
        sqlite3_value *value = sqlite3_value_dup(sqlite3_column_value(nextHandle, 0));
        if (!value)
            throw Error(ErrInternal, QStringLiteral("Out of memory."));
        sqlite3_value_free(last);
        last = value;
        next.reset();
    }
    return true;
}

} // namespace engine
