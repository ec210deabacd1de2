#include "serverstorage/ServerStorage.h"

#include "engine/CursorSql.h"
#include "engine/Error.h"
#include "engine/Schema.h"
#include "engine/ServerAddress.h"
#include "serverstorage/ServerStatement.h"

namespace engine::server {

using cursorsql::quoted;

namespace {

Error noSuchTable(const QString &name)
{
    return Error(ErrTableNotFound, QStringLiteral("Cannot find the table '%1'.").arg(name));
}

// The texts the engine prepares are told to the test's observer, as the
// file storage's are (see Statement::prepareObserver).
Statement observed(const std::shared_ptr<ServerConnection> &server, const QString &sql)
{
    if (Statement::prepareObserver)
        Statement::prepareObserver(sql);
    return Statement(std::make_unique<ServerStatement>(server, sql));
}

} // namespace

ServerLocks::~ServerLocks()
{
    m_server.setReconnected({});
}

bool ServerLocks::take(const QString &key, qint64 rowid, const QString &table)
{
    const ServerConnection::Table *found = m_server.table(key);
    if (!found)
        throw noSuchTable(table);
    return m_server.tryLock(*found, rowid);
}

void ServerLocks::release(const QString &key, qint64 rowid) noexcept
{
    try {
        if (const ServerConnection::Table *found = m_server.table(key))
            m_server.unlock(*found, rowid);
    } catch (const Error &) {
        // The server frees it with the connection it belonged to.
    }
}

bool ServerLocks::lockedElsewhere(const QString &table, qint64 rowid) const
{
    const ServerConnection::Table *found = m_server.table(table);
    return found && m_server.lockedElsewhere(*found, rowid);
}

void ServerLocks::releaseAll() noexcept
{
    m_server.setReconnected({});
    m_server.unlockAll();
}

std::unique_ptr<Database> ServerStorage::open(const QString &address, const QString &password, bool fresh)
{
    const QString shown = withoutPassword(address);
    std::unique_ptr<ServerStorage> storage(new ServerStorage);
    storage->m_server = ServerConnection::connect(address, password);
    if (fresh) {
        for (const QString &table : schema::tables()) {
            if (storage->m_server->table(table))
                throw Error(ErrInternal, QStringLiteral("The database '%1' already holds a table %2.").arg(shown, table));
        }
    }
    storage->m_locks = std::make_unique<RecordLocks>(std::make_unique<ServerLocks>(*storage->m_server));
    // The session's locks are gone with a lost connection: taken again on the new one.
    RecordLocks *locks = storage->m_locks.get();
    storage->m_server->setReconnected([locks] { locks->takeAgain(); });
    return std::make_unique<Database>(std::move(storage), shown);
}

ServerStorage::~ServerStorage()
{
    close();
}

void ServerStorage::close()
{
    m_locks.reset(); // while the connection is there to let them go
    m_server.reset();
}

ServerConnection &ServerStorage::connection() const
{
    if (!m_server)
        throw Error(ErrInternal, QStringLiteral("The database is closed."));
    return *m_server;
}

void ServerStorage::execute(const QString &sql)
{
    connection().execute(sql);
}

std::unique_ptr<StorageStatement> ServerStorage::prepare(const QString &sql)
{
    return std::make_unique<ServerStatement>(m_server, sql);
}

qint64 ServerStorage::insertRow(const QString &sql, const QList<QVariant> &values)
{
    // The server says the new row's id itself.
    Statement st = observed(m_server, sql + QStringLiteral(" RETURNING rowid"));
    for (qsizetype i = 0; i < values.size(); ++i)
        st.bind(int(i) + 1, values.at(i));
    return st.step() ? st.int64(0) : 0;
}

qint64 ServerStorage::changes()
{
    return m_server ? m_server->changes() : 0;
}

qint64 ServerStorage::changeStamp()
{
    // Rows written to the database's tables, this connection's own left out.
    // Statistics read in a transaction are kept until it ends: read them afresh.
    observed(m_server, QStringLiteral("SELECT pg_stat_clear_snapshot()")).run();
    Statement st = observed(m_server, QStringLiteral("SELECT coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) "
                                                     "FROM pg_stat_user_tables WHERE schemaname = current_schema()"));
    return (st.step() ? st.int64(0) : 0) - connection().rowsWritten();
}

int ServerStorage::userVersion()
{
    return connection().formatVersion();
}

void ServerStorage::setUserVersion(int version)
{
    connection().setFormatVersion(version);
}

QString ServerStorage::integrityCheck()
{
    // The server looks after its own pages; what shows from here is
    // whether every row of each table of the format can be read.
    QStringList problems;
    for (const QString &table : schema::tables()) {
        const QString name = tableName(table, false);
        if (name.isEmpty())
            continue;
        try {
            Statement st = observed(m_server, QStringLiteral("SELECT count(*) FROM %1").arg(quoted(name)));
            st.step();
        } catch (const Error &e) {
            problems << QStringLiteral("%1: %2").arg(table, e.description());
        }
    }
    return problems.isEmpty() ? QStringLiteral("ok") : problems.join(QLatin1Char('\n'));
}

QString ServerStorage::tableName(const QString &name, bool)
{
    const ServerConnection::Table *found = connection().table(name);
    return found ? found->name : QString();
}

QStringList ServerStorage::columns(const QString &name)
{
    const ServerConnection::Table *found = connection().table(name);
    if (!found)
        throw tableNotFound(name);
    return found->columns;
}

Collation ServerStorage::collation(const QString &table, const QString &column)
{
    const ServerConnection::Table *found = connection().table(table);
    const int c = found ? cursorsql::columnIndex(found->columns, column) : -1;
    if (c < 0)
        return Collation::Unknown;
    return found->noCase.at(c) ? Collation::NoCase : Collation::Binary;
}

bool ServerStorage::index(const QString &table, const QString &name, QString *spelled, QStringList *columns)
{
    ServerConnection &server = connection();
    const ServerConnection::Table *found = server.table(table);
    QString first;
    if (!found || !server.index(*found, name, spelled, &first))
        return false;
    *columns << first;
    return true;
}

// One statement walks an index of `field` from value to value, each value
// as the first row in that index's order holds it, as the file storage's
// searches take it; without such an index, the value of the row with the
// lowest id. NULL comes first, as everywhere in a cursor.
bool ServerStorage::walkDistinct(const QString &tableName, const QString &field, Collation collation,
                                 const std::function<void(const Statement &)> &take)
{
    ServerConnection &server = connection();
    const ServerConnection::Table *table = server.table(tableName);
    if (!table)
        throw noSuchTable(tableName);
    const QString column = quoted(field);
    const QString from = QStringLiteral(" FROM ") + quoted(table->name);
    const QString key = collation == Collation::NoCase ? QStringLiteral("lower(%1)").arg(column) : column;
    QStringList order;
    for (const QString &k : server.indexKeys(*table, field))
        order << k + QStringLiteral(" NULLS FIRST");
    QString sql;
    if (order.isEmpty()) {
        sql = QStringLiteral("SELECT DISTINCT ON (%1) %2%3 ORDER BY %1 NULLS FIRST, rowid").arg(key, column, from);
    } else {
        const QString byIndex = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1");
        sql = QStringLiteral("WITH RECURSIVE walk(v, k, n) AS ("
                             "(SELECT %1, %2, 1%3 WHERE %1 IS NOT NULL%4) UNION ALL "
                             "SELECT s.v, s.k, w.n + 1 FROM walk w CROSS JOIN LATERAL "
                             "(SELECT %1 AS v, %2 AS k%3 WHERE %2 > w.k%4) s) "
                             "SELECT v FROM (SELECT NULL AS v, 0 AS n WHERE EXISTS (SELECT 1%3 WHERE %1 IS NULL) "
                             "UNION ALL SELECT v, n FROM walk) found ORDER BY n")
                  .arg(column, key, from, byIndex);
    }
    Statement st = observed(m_server, sql);
    while (st.step())
        take(st);
    return true;
}

void ServerStorage::begin()
{
    connection().begin();
}

void ServerStorage::commit()
{
    connection().commit();
}

void ServerStorage::rollback() noexcept
{
    if (m_server)
        m_server->rollback();
}

} // namespace engine::server

// Offered to Database::open for connection URIs as the program starts; the
// linker keeps this object by its name (see CMakeLists.txt).
extern "C" {
extern const bool velmoraServerStorage;
const bool velmoraServerStorage = engine::registerStorage(
    engine::StorageWhere::Server,
    {[](const QString &path, const QString &password, const engine::Database::OpenCheck &) {
         return engine::server::ServerStorage::open(path, password, false);
     },
     [](const QString &path, const QString &password) {
         return engine::server::ServerStorage::open(path, password, true);
     }});
}
