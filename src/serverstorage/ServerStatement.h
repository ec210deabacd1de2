#pragma once

#include "engine/Statement.h"
#include "engine/Storage.h"
#include "serverstorage/ServerConnection.h"

#include <QByteArrayView>

namespace engine::server {

/// The engine's SQL text for the server: "?" and "?N" placeholders become
/// "$N" (a bare "?" takes the next number after the largest so far, as the
/// file storage numbers them), and quoted names are folded to lower case as
/// the server folds unquoted ones: every name of the format is in lower case
/// there. Quoted text and comments are left alone.
QByteArray serverSql(const QString &sql);

/// One statement on a server, behind engine::Statement. It is prepared on
/// the server when made; the first step runs it with the bound values and
/// takes every row of the result, the following steps walk through them.
/// Keeps only a weak hold on the connection: once the database is closed,
/// running it raises 3000.
class ServerStatement final : public StorageStatement {
public:
    ServerStatement(const std::shared_ptr<ServerConnection> &connection, const QString &sql);

    void bind(int index, const QVariant &value) override;
    bool step() override;
    void reset() override;
    void clearBindings() override;

    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;
    qint64 int64(int column) const override;
    QString text(int column) const override;
    bool isNull(int column) const override;
    /// True for a column of text (not a number, a truth value or bytes).
    bool isText(int column) const;
    /// The UTF-8 bytes of a column of the current row, valid until the next step or reset.
    QByteArrayView bytes(int column) const override;

    void appendKeyField(std::string &key, int column, Collation collation) const override;
    /// The server sends a whole result at once.
    bool sortedRows() const override { return true; }

private:
    ServerConnection &connection() const;

    std::weak_ptr<ServerConnection> m_connection;
    QByteArray m_sql;
    QStringList m_columnNames;
    QList<unsigned> m_columnTypes;
    QList<QVariant> m_values;
    Result m_result;
    int m_row = -1;
    int m_rows = 0;
};

} // namespace engine::server
