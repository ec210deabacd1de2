/*
 * Gives the tests a PostgreSQL test server through libpq. Each helper opens a short-lived
 * connection, runs one statement and aborts the process with qFatal when the connection or the
 * statement fails. freshServerDatabase records a new schema name under a mutex in a process-wide
 * list, creates that schema, and returns the server address with a search_path option that points
 * at it. The list's static destructor drops every recorded schema when the process exits.
 * PrivateCluster calls functions of a shell script on a temporary folder of its own to start and
 * stop a separate cluster, and it builds that cluster's address from a port file kept in the same
 * folder.
 */
#include "support/TestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <libpq-fe.h>

#include <mutex>
#include <unistd.h>

namespace testsupport {

namespace {

struct Connection {
    explicit Connection(const QString &address)
    {
        // An empty address means the shared server from VELMORA_TEST_PG. PQconnectdb takes either
        // a URI or key=value text.
        const QByteArray text = (address.isEmpty() ? serverAddress() : address).toUtf8();
        conn = PQconnectdb(text.constData());
        if (PQstatus(conn) != CONNECTION_OK)
            qFatal("test server: %s", PQerrorMessage(conn));
        // The no-op processor drops server notices, such as those that CREATE, DROP or CASCADE
        // print, so they stay out of the test output.
        PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    }
    ~Connection() { PQfinish(conn); }
    // The caller owns the result and must PQclear it. Only a command result or a row result
    // passes; any other status aborts and shows the statement.
    PGresult *run(const QString &sql) const
    {
        PGresult *result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            qFatal("test server: %s in %s", PQresultErrorMessage(result), qPrintable(sql));
        return result;
    }
    PGconn *conn = nullptr;
};

// The schemas this process made, dropped when it ends.
struct Schemas {
    // This destructor connects on its own instead of through Connection, so a server that cannot
    // be reached is skipped silently instead of aborting at exit. Every recorded name goes into
    // one statement, for example "t4242_1,t4242_2".
    ~Schemas()
    {
        if (names.isEmpty() || serverAddress().isEmpty())
            return;
        PGconn *conn = PQconnectdb(serverAddress().toUtf8().constData());
        PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
        if (PQstatus(conn) == CONNECTION_OK)
            PQclear(PQexec(conn, ("DROP SCHEMA IF EXISTS " + names.join(u',') + " CASCADE").toUtf8().constData()));
        PQfinish(conn);
    }
    std::mutex mutex;
    QStringList names;
};

Schemas &schemas()
{
    static Schemas all;
    return all;
}

} // namespace

bool onServer()
{
    return qgetenv("VELMORA_TEST_STORAGE") == "server";
}

QString serverAddress()
{
    return QString::fromLocal8Bit(qgetenv("VELMORA_TEST_PG"));
}

QString freshServerDatabase()
{
    // The counter is raised under the mutex. Together with the process id it keeps names apart
    // across test binaries that share the server: the second call in process 4242 gives "t4242_2".
    static int made = 0;
    QString name;
    {
        const std::lock_guard<std::mutex> hold(schemas().mutex);
        name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++made);
        schemas().names << name;
    }
    // The name is recorded before the schema exists, so the exit-time DROP uses IF EXISTS.
    serverExecute(QStringLiteral("CREATE SCHEMA %1").arg(name));
    return withServerOptions(serverAddress(), QStringLiteral("-c search_path=%1").arg(name));
}

void serverExecute(const QString &sql, const QString &address)
{
    const Connection connection(address);
    PQclear(connection.run(sql));
}

QString serverValue(const QString &sql, const QString &address)
{
    const Connection connection(address);
    PGresult *result = connection.run(sql);
    const QString value = PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
    PQclear(result);
    return value;
}

QString withServerOptions(const QString &address, const QString &options)
{
    const qsizetype query = address.indexOf(u'?');
    QStringList parameters = query < 0 ? QStringList() : address.mid(query + 1).split(u'&', Qt::SkipEmptyParts);
    QString all = options;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        if (parameters.at(i).startsWith(QLatin1String("options="))) {
            // mid(8) skips "options=". The old options are decoded, so they can be re-encoded
            // together with the new ones.
            all = QUrl::fromPercentEncoding(parameters.takeAt(i).mid(8).toUtf8()) + u' ' + options;
            break;
        }
    }
    parameters << QStringLiteral("options=") + QString::fromLatin1(QUrl::toPercentEncoding(all));
    // With no '?' in the address, the result is the address followed by "?options=...".
    return (query < 0 ? address : address.left(query)) + u'?' + parameters.join(u'&');
}

struct PrivateCluster::Impl {
    QTemporaryDir dir;
    bool started = false;
};

// The temporary folder is created here. If it cannot be created, run returns false and the cluster
// never starts.
PrivateCluster::PrivateCluster(const QString &pattern) : d(new Impl{QTemporaryDir(pattern)}) {}

PrivateCluster::~PrivateCluster()
{
    // The script runs only for a cluster that started, so destroying one that never started runs
    // nothing.
    if (d->started)
        stop();
    delete d;
}

bool PrivateCluster::run(const QString &function)
{
    if (!d->dir.isValid())
        return false;
    QProcess bash;
    bash.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Only the function name goes into the command text. The script path and the folder are passed
    // as $1 and $2, with "bash" filling $0, so spaces or quotes in them need no escaping. Standard
    // output is discarded and standard error is forwarded.
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"$1\" && %1 \"$2\" >/dev/null").arg(function),
                                        QStringLiteral("bash"),
                                        QStringLiteral(VELMORA_SOURCE_DIR "/scripts/pgcluster.sh"), d->dir.path()});
    // A process that runs past two minutes, crashes or exits with a nonzero code all count as
    // failure.
    return bash.waitForFinished(120000) && bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0;
}

bool PrivateCluster::start()
{
    // Once the cluster has started, a second call returns true without running the script.
    if (!d->started)
        d->started = run(QStringLiteral("pg_cluster_start"));
    return d->started;
}

bool PrivateCluster::stop()
{
    const bool stopped = run(QStringLiteral("pg_cluster_stop"));
    // A failed stop leaves the started flag set, so the destructor tries to stop the cluster
    // again.
    d->started = d->started && !stopped;
    return stopped;
}

QString PrivateCluster::address() const
{
    // The cluster keeps the port it found free at its first start.
    QFile port(d->dir.filePath(QStringLiteral("port")));
    // Until the port file exists, there is no address, and an empty string is returned.
    if (!port.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("postgresql:///velmora_test?host=%1/sock&port=%2&user=velmora")
        .arg(d->dir.path(), QString::fromLatin1(port.readAll().trimmed()));
}

} // namespace testsupport
