#include "serverstorage/ServerConnection.h"

#include "engine/Error.h"
#include "engine/ServerAddress.h"
#include "serverstorage/ServerErrors.h"
#include "engine/Wipe.h"

#include <QElapsedTimer>

#include <libpq-fe.h>

#include <cerrno>
#include <poll.h>
#include <vector>

namespace engine::server {

namespace {

// Seconds a connection may take, unless the address sets connect_timeout.
constexpr int kConnectSeconds = 10;

// Oid of bytea: its values go in binary form, as they are.
constexpr unsigned kByteaOid = 17;

// Set for a session whose address left them at their defaults (no limit):
// no statement, and no transaction a copy leaves hanging, holds others up
// for long. A statement waiting for a row or table another session holds
// (a copy saving, someone in psql with SELECT ... FOR UPDATE) gives up after
// a few seconds, long before the statement limit: the window waits for it.
const char *const kSessionLimits =
    "SELECT pg_catalog.set_config('statement_timeout', '30s', false) "
    "WHERE pg_catalog.current_setting('statement_timeout') = '0';"
    "SELECT pg_catalog.set_config('lock_timeout', '5s', false) "
    "WHERE pg_catalog.current_setting('lock_timeout') = '0';"
    "SELECT pg_catalog.set_config('idle_in_transaction_session_timeout', '60s', false) "
    "WHERE pg_catalog.current_setting('idle_in_transaction_session_timeout') = '0'";

bool succeeded(const pg_result *result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// A statement that only reads can run again on a new connection.
bool readsOnly(const QByteArray &sql)
{
    const QByteArray head = sql.trimmed().left(6).toUpper();
    return head.startsWith("SELECT") || head.startsWith("WITH");
}

int timeoutSeconds(pg_conn *conn)
{
    int seconds = kConnectSeconds;
    if (PQconninfoOption *options = PQconninfo(conn)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val && QByteArray(o->val).toInt() > 0)
                seconds = QByteArray(o->val).toInt();
        }
        PQconninfoFree(options);
    }
    return seconds;
}

// Drives an asynchronous connection to its end; false when time ran out.
bool finishConnecting(pg_conn *conn)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 allowedMs = qint64(timeoutSeconds(conn)) * 1000;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED && PQstatus(conn) != CONNECTION_BAD) {
        const qint64 left = allowedMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd fd{PQsocket(conn), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&fd, 1, int(left));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0)
            return false;
        if (ready > 0)
            status = PQconnectPoll(conn);
    }
    return true;
}

} // namespace

void ResultFree::operator()(pg_result *result) const
{
    PQclear(result);
}

std::shared_ptr<ServerConnection> ServerConnection::connect(const QString &address, const QString &password)
{
    std::shared_ptr<ServerConnection> connection(new ServerConnection);
    connection->m_address = address;
    connection->m_password = password;
    connection->m_shownAddress = withoutPassword(address);
    connection->open();
    return connection;
}

ServerConnection::~ServerConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

void ServerConnection::open()
{
    // Our defaults come before the address, so that its own settings win;
    // the encoding comes after it: every text the engine handles is UTF-8.
    // Both may hold the password: wiped once libpq has taken its own copy
    // (which it wipes itself when the connection ends).
    const SecretBytes address(m_address.toUtf8());
    const SecretBytes password(m_password.toUtf8());
    const QByteArray timeout = QByteArray::number(kConnectSeconds);
    std::vector<const char *> keys{"connect_timeout", "application_name"};
    std::vector<const char *> values{timeout.constData(), "Velmora"};
    if (!password.bytes.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.bytes.constData());
    }
    for (auto [key, value] : {std::pair{"dbname", address.bytes.constData()}, std::pair{"client_encoding", "UTF8"}}) {
        keys.push_back(key);
        values.push_back(value);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    pg_conn *conn = PQconnectStartParams(keys.data(), values.data(), 1);
    if (!conn)
        throw Error(ErrInternal, QStringLiteral("Out of memory."));
    // The server's SQLSTATE travels only in the verbose text of a failed login.
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    const bool inTime = finishConnecting(conn);
    if (!inTime || PQstatus(conn) != CONNECTION_OK) {
        const Error error = inTime ? connectError(conn, m_shownAddress, m_password)
                                   : Error(ErrIo, QStringLiteral("Cannot reach the database server of '%1': it did not "
                                                                 "answer within %2 seconds.")
                                                      .arg(m_shownAddress)
                                                      .arg(timeoutSeconds(conn)));
        PQfinish(conn);
        throw error;
    }
    PQsetErrorVerbosity(conn, PQERRORS_DEFAULT);
    // The server's notices (a cascade, a warning) are for its log, not this program's output.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    Result limits(PQexec(conn, kSessionLimits));
    if (!succeeded(limits.get())) {
        const Error error = statementError(conn, limits.get(), m_password);
        PQfinish(conn);
        throw error;
    }
    m_conn = conn;
}

void ServerConnection::reconnect()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_shapes.clear();
    m_inTransaction = false;
    open();
    if (m_reconnected)
        m_reconnected();
}

pg_conn *ServerConnection::live()
{
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD)
        reconnect();
    return m_conn;
}

Result ServerConnection::attempt(const std::function<pg_result *(pg_conn *)> &exec, bool again)
{
    const bool inTransaction = m_inTransaction;
    pg_conn *conn = live();
    Result result(exec(conn));
    if (succeeded(result.get()))
        return result;
    if (PQstatus(conn) == CONNECTION_BAD) {
        m_inTransaction = false; // the server ended it
        if (!again || inTransaction)
            throw lostError(conn, m_password);
        reconnect();
        conn = m_conn;
        result.reset(exec(conn));
        if (succeeded(result.get()))
            return result;
        if (PQstatus(conn) == CONNECTION_BAD)
            throw lostError(conn, m_password);
    }
    throw statementError(conn, result.get(), m_password);
}

const ServerConnection::Shape &ServerConnection::shape(const QByteArray &sql)
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        const auto known = m_shapes.constFind(sql);
        if (known != m_shapes.cend())
            return known.value();
    }
    // Preparing changes nothing: on a lost connection it is simply made again.
    Shape shape;
    Result described = attempt(
        [this, &sql, &shape](pg_conn *conn) -> pg_result * {
            shape.name = "v" + QByteArray::number(++m_statements);
            Result prepared(PQprepare(conn, shape.name.constData(), sql.constData(), 0, nullptr));
            if (!succeeded(prepared.get()))
                return prepared.release();
            return PQdescribePrepared(conn, shape.name.constData());
        },
        !m_inTransaction);
    for (int i = 0; i < PQnparams(described.get()); ++i)
        shape.paramTypes.append(PQparamtype(described.get(), i));
    for (int c = 0; c < PQnfields(described.get()); ++c) {
        shape.columnNames.append(QString::fromUtf8(PQfname(described.get(), c)));
        shape.columnTypes.append(PQftype(described.get(), c));
    }
    return *m_shapes.insert(sql, shape);
}

Result ServerConnection::run(const QByteArray &sql, const QList<QVariant> &values)
{
    const bool again = readsOnly(sql) && !m_inTransaction;
    for (int round = 0;; ++round) {
        const Shape &s = shape(sql);
        if (values.size() != s.paramTypes.size())
            throw Error(ErrInternal, QStringLiteral("The statement takes %1 values, %2 were given.")
                                         .arg(s.paramTypes.size())
                                         .arg(values.size()));
        std::vector<QByteArray> texts(size_t(values.size()));
        std::vector<const char *> pointers(size_t(values.size()), nullptr);
        std::vector<int> lengths(size_t(values.size()), 0);
        std::vector<int> formats(size_t(values.size()), 0);
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &v = values.at(i);
            if (v.isNull())
                continue;
            const size_t k = size_t(i);
            if (s.paramTypes.at(i) == kByteaOid) {
                texts[k] = v.toByteArray();
                formats[k] = 1;
            } else if (v.typeId() == QMetaType::Bool) {
                texts[k] = v.toBool() ? "1" : "0";
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                texts[k] = QByteArray::number(v.toDouble(), 'g', 17);
            } else {
                texts[k] = v.toString().toUtf8();
            }
            pointers[k] = texts[k].constData();
            lengths[k] = int(texts[k].size());
        }
        const bool inTransaction = m_inTransaction;
        pg_conn *conn = m_conn;
        Result result(PQexecPrepared(conn, s.name.constData(), int(values.size()), pointers.data(), lengths.data(),
                                     formats.data(), 0));
        if (succeeded(result.get())) {
            const QByteArray command(PQcmdStatus(result.get()));
            if (command.startsWith("INSERT") || command.startsWith("UPDATE") || command.startsWith("DELETE")) {
                m_changes = QByteArray(PQcmdTuples(result.get())).toLongLong();
                m_rowsWritten += m_changes;
                if (!inTransaction)
                    flushStatistics();
            }
            return result;
        }
        if (PQstatus(conn) == CONNECTION_BAD) {
            m_inTransaction = false;
            if (round == 0 && again && !inTransaction) {
                reconnect();
                continue;
            }
            throw lostError(conn, m_password);
        }
        throw statementError(conn, result.get(), m_password);
    }
}

void ServerConnection::execute(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    attempt([&text](pg_conn *conn) { return PQexec(conn, text.constData()); }, false);
}

void ServerConnection::begin()
{
    // Nothing is done yet: a connection lost before it is simply made again.
    attempt([](pg_conn *conn) { return PQexec(conn, "BEGIN"); }, !m_inTransaction);
    m_inTransaction = true;
}

void ServerConnection::commit()
{
    Result done;
    try {
        done = attempt([](pg_conn *conn) { return PQexec(conn, "COMMIT"); }, false);
    } catch (...) {
        rollback(); // a refused COMMIT leaves the transaction open
        throw;
    }
    m_inTransaction = false;
    // A transaction a failed statement spoiled answers COMMIT with ROLLBACK.
    if (qstrcmp(PQcmdStatus(done.get()), "COMMIT") != 0)
        throw Error(ErrInternal, QStringLiteral("The change was not saved: the database server rolled it back."));
    flushStatistics();
}

void ServerConnection::flushStatistics() noexcept
{
    // The other copies see the change in the server's statistics (see
    // Database::changeStamp) at once, not when this connection next rests.
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQserverVersion(m_conn) >= 150000)
        PQclear(PQexec(m_conn, "SELECT pg_stat_force_next_flush()"));
}

void ServerConnection::rollback() noexcept
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

} // namespace engine::server
