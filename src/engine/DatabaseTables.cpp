#include "engine/Database.h"

#include "engine/CursorSql.h"
#include "engine/Schema.h"
#include "engine/ServerConnection.h"

#include <QStringList>

// The tables of an open database: their rows, columns and soundness.
namespace engine {

using cursorsql::quoted;

QString Database::integrityCheck()
{
    if (m_server) {
        // The server looks after its own pages; what shows from here is
        // whether every row of each table of the format can be read.
        QStringList problems;
        for (const QString &table : schema::tables()) {
            if (!hasTable(table))
                continue;
            try {
                rowCount(table);
            } catch (const Error &e) {
                problems << QStringLiteral("%1: %2").arg(table, e.description());
            }
        }
        return problems.isEmpty() ? QStringLiteral("ok") : problems.join(QLatin1Char('\n'));
    }
    Statement st = prepare(QStringLiteral("PRAGMA integrity_check"));
    QStringList problems;
    while (st.step())
        problems << st.text(0);
    return problems.join(QLatin1Char('\n'));
}

namespace {
QString canonicalTableName(Database &db, const QString &table)
{
    if (server::ServerConnection *server = db.server()) {
        const server::ServerConnection::Table *found = server->table(table);
        return found ? found->name : QString();
    }
    Statement st = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    st.bind(1, table);
    return st.step() ? st.text(0) : QString();
}

Error tableNotFound(const QString &table)
{
    return Error(ErrTableNotFound, QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                                  "Make sure it exists and that its name is spelled correctly.")
                                       .arg(table));
}
} // namespace

qint64 Database::rowCount(const QString &table)
{
    const QString name = canonicalTableName(*this, table);
    if (name.isEmpty())
        throw tableNotFound(table);
    Statement st = prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(name)));
    return st.step() ? st.int64(0) : 0;
}

bool Database::hasTable(const QString &table)
{
    return !canonicalTableName(*this, table).isEmpty();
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
    if (m_server) {
        const server::ServerConnection::Table *found = m_server->table(table);
        if (!found)
            throw tableNotFound(table);
        return found->columns;
    }
    const QString name = canonicalTableName(*this, table);
    if (name.isEmpty())
        throw tableNotFound(table);
    Statement st = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(name)));
    QStringList names;
    while (st.step())
        names << st.text(1);
    return names;
}

} // namespace engine
