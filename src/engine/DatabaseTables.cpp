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
    return st.step() ? st.int64(0) : 0;
}

bool Database::hasTable(const QString &table)
{
    return !storage().tableName(table, false).isEmpty();
}

qint64 Database::changeStamp()
{
    if (!m_server) {
        // Moves with every commit of another connection, never with this one's.
        Statement st = prepare(QStringLiteral("PRAGMA data_version"));
        return st.step() ? st.int64(0) : 0;
    }
    // Rows written to the database's tables, this connection's own left out.
    // Statistics read in a transaction are kept until it ends: read them afresh.
    prepare(QStringLiteral("SELECT pg_stat_clear_snapshot()")).run();
    Statement st = prepare(QStringLiteral("SELECT coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) "
                                          "FROM pg_stat_user_tables WHERE schemaname = current_schema()"));
    return (st.step() ? st.int64(0) : 0) - m_server->rowsWritten();
}

QStringList Database::columns(const QString &table)
{
    return storage().columns(table);
}

} // namespace engine
