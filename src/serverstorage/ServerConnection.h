#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace engine::server {

/// A failed or finished result of libpq, freed with PQclear.
struct ResultFree {
    void operator()(pg_result *result) const;
};
using Result = std::unique_ptr<pg_result, ResultFree>;

/// One connection to a PostgreSQL server: the storage of a Database opened
/// from a connection URI.
///
/// Statements are prepared on the server once per text and connection.
/// Every value goes as a parameter, in text form (bytea in binary form).
///
/// A lost connection (the server restarted, the network broke) is made again
/// by the next call. A call that only reads, outside a transaction, is then
/// run again on the new connection; a change in flight is reported lost
/// (3043), since whether the server kept it is not known. The session's
/// advisory locks are gone with the old connection: setReconnected's hook
/// takes them again.
class ServerConnection {
public:
    /// Connects. `address` is a connection URI, with or without a password;
    /// `password` is used when the URI has none. Throws Error 3043 (server
    /// not reachable), 3031 (login refused), 3151 (no such database).
    static std::shared_ptr<ServerConnection> connect(const QString &address, const QString &password);
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    /// The address without its password.
    QString address() const { return m_shownAddress; }

    /// What the server says of a statement text: its parameters and columns.
    struct Shape {
        QByteArray name;             ///< of the prepared statement
        QList<unsigned> paramTypes;  ///< Oid of each parameter
        QStringList columnNames;
        QList<unsigned> columnTypes; ///< Oid of each column
    };
    /// Prepares `sql` (placeholders $1, $2, ...) unless it is already
    /// prepared on this connection. 3075 for a text the server rejects.
    const Shape &shape(const QByteArray &sql);
    /// Runs `sql` with `values`. A result with rows, or of a command; throws
    /// Error for anything else.
    Result run(const QByteArray &sql, const QList<QVariant> &values);
    /// Runs statements that take no values (schema statements, BEGIN, COMMIT).
    void execute(const QString &sql);

    /// Rows changed by the last INSERT, UPDATE or DELETE run.
    qint64 changes() const { return m_changes; }
    /// Rows this connection inserted, updated or deleted since it was made.
    qint64 rowsWritten() const { return m_rowsWritten; }

    void begin();
    void commit();
    /// Has the server count this connection's writes in its statistics now.
    void flushStatistics() noexcept;
    /// Ends an open transaction without keeping it; never throws.
    void rollback() noexcept;
    bool inTransaction() const { return m_inTransaction; }

    /// Called after a lost connection was made again.
    void setReconnected(std::function<void()> hook) { m_reconnected = std::move(hook); }

    /// A table of the database, as the catalog describes it. Names are
    /// spelled as the file format spells them (schema::spelled): the server
    /// keeps them in lower case, and folds the engine's quoted names too.
    struct Table {
        QString name;
        unsigned oid = 0;
        QStringList columns; ///< in order, the row id column left out
        QList<bool> noCase;  ///< per column: text that compares without ASCII letter case
    };
    /// The table visible under `name` (letter case ignored); null when none.
    const Table *table(const QString &name);
    /// The index `name` of `table` (letter case ignored): its name as the
    /// catalog spells it and the column its first key reads; false when none.
    bool index(const Table &table, const QString &name, QString *spelled, QString *firstColumn);
    /// The key expressions of the first index of `table` whose first key is
    /// `column` (or its lower-case form); empty when there is none.
    QStringList indexKeys(const Table &table, const QString &column);
    /// The format version recorded in the database; 0 when none is.
    int formatVersion();
    void setFormatVersion(int version);

    /// Session advisory locks on (table, row id): freed by unlock, by closing
    /// and by the end of the connection, however it ends.
    bool tryLock(const Table &table, qint64 rowid);
    void unlock(const Table &table, qint64 rowid);
    bool lockedElsewhere(const Table &table, qint64 rowid);
    /// Frees every advisory lock of the session; never throws.
    void unlockAll() noexcept;

private:
    ServerConnection() = default;
    void open();
    void reconnect();
    // The connection, made again when it was lost.
    pg_conn *live();
    // Runs `exec` on the live connection; once more on a new one when the
    // connection broke and `again` allows it.
    Result attempt(const std::function<pg_result *(pg_conn *)> &exec, bool again);

    QString m_address;  // as given, password included
    QString m_password; // the fallback password
    QString m_shownAddress;
    pg_conn *m_conn = nullptr;
    bool m_inTransaction = false;
    qint64 m_changes = 0;
    qint64 m_rowsWritten = 0;
    quint64 m_statements = 0; // names of prepared statements
    QHash<QByteArray, Shape> m_shapes;
    QHash<QString, Table> m_tables; // by lower-case name
    std::function<void()> m_reconnected;
};

} // namespace engine::server
