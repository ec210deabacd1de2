/*
 * Answers questions about the open database's tables by handing each one to the storage layer.
 * Only rowCount builds SQL itself: it first resolves the name through the storage, so an unknown
 * table raises the table-not-found error rather than a query failure.
 */
#include "engine/Database.h"

#include "engine/CursorSql.h"
#include "engine/Storage.h"

#include <QStringList>

// The tables of an open database: their rows, columns and soundness.
namespace engine {

using cursorsql::quoted;

QString Database::integrityCheck()
{
    return storage().integrityCheck();
}

qint64 Database::rowCount(const QString &table)
{
    const QString name = storage().tableName(table, false);
    if (name.isEmpty())
        throw tableNotFound(table);
    Statement st = prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(name)));
    // A step that yields no row gives 0 rather than an error.
    return st.step() ? st.int64(0) : 0;
}

bool Database::hasTable(const QString &table)
{
    return !storage().tableName(table, false).isEmpty();
}

qint64 Database::changeStamp()
{
    return storage().changeStamp();
}

QStringList Database::columns(const QString &table)
{
    return storage().columns(table);
}

} // namespace engine
