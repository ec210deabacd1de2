/*
 * Turns the engine's SQL into the server's placeholder form and serves the result rows through the
 * StorageStatement reads. The constructor asks the connection for the statement's shape and sizes
 * the bound values from its parameter types; bind fills those values, step runs the statement and
 * then walks a row index through the held result, and every reader works on the current row of
 * that result. The connection is held weakly, so each run checks that it still exists. Values are
 * read from the text the server sends, and each column's type oid decides whether it reads as a
 * number, a truth value, bytes or text.
 */
#include "serverstorage/ServerStatement.h"

#include "engine/CursorSql.h"
#include "engine/Error.h"

#include <libpq-fe.h>

#include <charconv>

namespace engine::server {

namespace {

// Type oids of the values that read as numbers or bytes rather than text.
enum : unsigned { BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
                  Float4Oid = 700, Float8Oid = 701, NumericOid = 1700 };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Bare and numbered placeholders share one count: for "x = ? AND y = ?3 AND z = ?" largest goes 0,
// 1, 3, so the text becomes "$1", "$3" and "$4".
QByteArray serverSql(const QString &sql)
{
    const QByteArray in = sql.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    int largest = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '\'' || c == '"') {
            // A quoted text or name, its doubled quotes included.
            const qsizetype end = in.indexOf(c, i + 1);
            // A quote with no closing partner takes the rest of the text.
            const qsizetype stop = end < 0 ? in.size() : end + 1;
            // Only double-quoted names are lower-cased. With a doubled quote, the first quote of
            // the pair ends the run and the second opens a new one, so 'it''s' is copied unchanged
            // as two runs.
            out += c == '"' ? in.mid(i, stop - i).toLower() : in.mid(i, stop - i);
            // One before the end, because the loop's ++i moves past it.
            i = stop - 1;
        } else if (c == '-' && i + 1 < in.size() && in.at(i + 1) == '-') {
            // The newline itself is left for the next pass. A comment with no newline runs to the
            // end of the text.
            const qsizetype end = in.indexOf('\n', i);
            const qsizetype stop = end < 0 ? in.size() : end;
            out += in.mid(i, stop - i);
            i = stop - 1;
        } else if (c == '?') {
            qsizetype j = i + 1;
            while (j < in.size() && isDigit(in.at(j)))
                ++j;
            // Digits after "?" give its number; with none, it takes one past the largest seen so
            // far.
            const int number = j > i + 1 ? in.mid(i + 1, j - i - 1).toInt() : largest + 1;
            largest = std::max(largest, number);
            out += '$' + QByteArray::number(number);
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

ServerStatement::ServerStatement(const std::shared_ptr<ServerConnection> &connection, const QString &sql)
    : m_connection(connection), m_sql(serverSql(sql))
{
    // The shape supplies the column names and types. The number of parameter types sets how many
    // values bind accepts.
    const ServerConnection::Shape &shape = connection->shape(m_sql);
    m_columnNames = shape.columnNames;
    m_columnTypes = shape.columnTypes;
    m_values.resize(shape.paramTypes.size());
}

ServerConnection &ServerStatement::connection() const
{
    // Throws once the storage has let its connection go.
    const std::shared_ptr<ServerConnection> connection = m_connection.lock();
    if (!connection)
        throw Error(ErrInternal, QStringLiteral("The database is closed."));
    return *connection;
}

void ServerStatement::bind(int index, const QVariant &value)
{
    // Indexes are 1-based and run up to the statement's parameter count.
    if (index < 1 || index > m_values.size())
        throw Error(ErrInternal, QStringLiteral("column index out of range"));
    m_values[index - 1] = value;
}

bool ServerStatement::step()
{
    // With 2 rows, the first step runs the query and returns true with row 0, the second returns
    // true with row 1, and the third returns false. The fourth finds m_row 2 >= 2 and runs the
    // query again.
    if (!m_result || m_row >= m_rows) {
        // As the file storage does, a statement run to its end runs again.
        m_result.reset();
        m_row = -1;
        m_rows = 0;
        m_result = connection().run(m_sql, m_values);
        m_rows = PQntuples(m_result.get());
    }
    ++m_row;
    return m_row < m_rows;
}

void ServerStatement::reset()
{
    // The next step runs the statement again. The bound values are kept.
    m_result.reset();
    m_row = -1;
    m_rows = 0;
}

void ServerStatement::clearBindings()
{
    // The count of values stays the same; each value becomes null.
    for (QVariant &v : m_values)
        v = QVariant();
}

int ServerStatement::columnCount() const
{
    return int(m_columnNames.size());
}

QString ServerStatement::columnName(int column) const
{
    return m_columnNames.value(column);
}

bool ServerStatement::isNull(int column) const
{
    // No result, no current row or a column out of range all read as null, so every reader returns
    // empty before the first step and after the last row.
    return !m_result || m_row < 0 || m_row >= m_rows || column < 0 || column >= PQnfields(m_result.get())
           || PQgetisnull(m_result.get(), m_row, column);
}

bool ServerStatement::isText(int column) const
{
    // value() gives 0 for a column out of range, which reads as text.
    switch (m_columnTypes.value(column)) {
    case BoolOid:
    case ByteaOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return false;
    default:
        return true;
    }
}

QByteArrayView ServerStatement::bytes(int column) const
{
    if (isNull(column))
        return {};
    // The view points into the held result and lasts only as long as it does.
    return QByteArrayView(PQgetvalue(m_result.get(), m_row, column), PQgetlength(m_result.get(), m_row, column));
}

QString ServerStatement::text(int column) const
{
    const QByteArrayView b = bytes(column);
    // A null view gives a null QString, not an empty one.
    return b.isNull() ? QString() : QString::fromUtf8(b);
}

qint64 ServerStatement::int64(int column) const
{
    const QByteArrayView b = bytes(column);
    qint64 number = 0;
    // A leading integer is taken as it is, so "3.5" gives 3. A text that does not start as one,
    // such as "+7" or ".5", is read as a double and cut toward zero, giving 7 and 0; a text that
    // is neither gives 0.
    if (!b.isEmpty() && std::from_chars(b.data(), b.data() + b.size(), number).ec != std::errc())
        number = qint64(b.toByteArray().toDouble());
    return number;
}

QVariant ServerStatement::value(int column) const
{
    if (isNull(column))
        return QVariant();
    switch (m_columnTypes.value(column)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(int64(column));
    case BoolOid:
        // The server writes a truth value as "t" or "f"; it is read as 1 or 0.
        return QVariant(qint64(bytes(column) == QByteArrayView("t") ? 1 : 0));
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QVariant(bytes(column).toByteArray().toDouble());
    case ByteaOid: {
        size_t length = 0;
        // The escaped text form is turned into raw bytes in memory that libpq allocates. They are
        // copied into the QByteArray before being freed.
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(m_result.get(), m_row, column)),
                                             &length);
        const QByteArray data(reinterpret_cast<const char *>(raw), qsizetype(length));
        PQfreemem(raw);
        return QVariant(data);
    }
    default:
        return QVariant(text(column));
    }
}

void ServerStatement::appendKeyField(std::string &key, int column, Collation collation) const
{
    // Text goes into the key as its raw bytes with the collation. Numbers, truth values and bytes
    // go in through value().
    if (isNull(column)) {
        cursorsql::appendNull(key);
    } else if (isText(column)) {
        const QByteArrayView text = bytes(column);
        cursorsql::appendText(key, text.data(), size_t(text.size()), collation);
    } else {
        cursorsql::appendKeyField(key, value(column), collation);
    }
}

} // namespace engine::server
