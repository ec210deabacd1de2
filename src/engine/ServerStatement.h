#pragma once

#include "engine/ServerConnection.h"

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
class ServerStatement {
public:
    ServerStatement(const std::shared_ptr<ServerConnection> &connection, const QString &sql);

    void bind(int index, const QVariant &value);
    bool step();
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;
    /// True for a column of text (not a number, a truth value or bytes).
    bool isText(int column) const;
    /// The UTF-8 bytes of a column of the current row, valid until the next step or reset.
    QByteArrayView bytes(int column) const;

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
