#pragma once

#include "engine/Database.h"
#include "engine/RecordLocks.h"
#include "engine/Storage.h"
#include "serverstorage/ServerConnection.h"

namespace engine::server {

/// The record locks of a connection to a server: the connection's session
/// advisory locks on (the table's oid, the row id). The server frees them
/// when the connection ends, however it ends. There is no open lock here:
/// no repair runs on a server.
class ServerLocks : public RecordLocks::Keeper {
public:
    explicit ServerLocks(ServerConnection &server) : m_server(server) {}
    ~ServerLocks() override;

    bool canLock() const override { return true; }
    QString refusal() const override { return {}; }
    QString databasePath() const override { return {}; }
    bool take(const QString &key, qint64 rowid, const QString &table) override;
    void release(const QString &key, qint64 rowid) noexcept override;
    bool lockedElsewhere(const QString &table, qint64 rowid) const override;
    void releaseAll() noexcept override;

private:
    ServerConnection &m_server;
};

/// A database on a PostgreSQL server, behind engine::Storage: the same
/// tables, cursors, record locks and error numbers as a file, with the
/// server as the storage (see Database.h).
class ServerStorage : public Storage {
public:
    /// Connects to the database at `address`; `fresh`: it must hold no table
    /// of the format (3000 otherwise).
    static std::unique_ptr<Database> open(const QString &address, const QString &password, bool fresh);
    ~ServerStorage() override;

    void close() override;
    bool onServer() const override { return true; }

    void execute(const QString &sql) override;
    std::unique_ptr<StorageStatement> prepare(const QString &sql) override;
    qint64 insertRow(const QString &sql, const QList<QVariant> &values) override;
    qint64 changes() override;
    int userVersion() override;
    void setUserVersion(int version) override;
    qint64 changeStamp() override;

    QString integrityCheck() override;
    QString tableName(const QString &name, bool userTablesOnly) override;
    QStringList columns(const QString &name) override;
    Collation collation(const QString &table, const QString &column) override;
    bool index(const QString &table, const QString &name, QString *spelled, QStringList *columns) override;
    bool walkDistinct(const QString &table, const QString &field, Collation collation,
                      const std::function<void(const Statement &)> &take) override;

    RecordLocks *locks() override { return m_locks.get(); }

    void begin() override;
    void commit() override;
    void rollback() noexcept override;

private:
    ServerStorage() = default;
    ServerConnection &connection() const;

    std::shared_ptr<ServerConnection> m_server; // statements hold it weakly
    std::unique_ptr<RecordLocks> m_locks;
};

} // namespace engine::server
