// What a ServerConnection asks the server's catalog: tables, their columns
// and indexes, the format version, and the advisory locks of rows.
#include "serverstorage/ServerConnection.h"

#include "engine/Error.h"
#include "engine/Schema.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace engine::server {

namespace {

// The row id column every table of the format has on a server: the engine's
// own, never one of the fields a cursor shows.
const QLatin1String kRowidColumn("rowid");

// The type of the columns that compare without ASCII letter case: text in
// byte order ("C"), compared and ordered through lower(), which folds ASCII
// letters only under that collation.
const QLatin1String kNoCaseType("nocase_text");

// Text of the comment that records the format version on the label table.
const QLatin1String kVersionComment("Velmora format ");
const QLatin1String kVersionTable("formlabel");

QString cell(const pg_result *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// The column an index key reads: "name", "\"Name\"" or "lower(name::text)".
QString keyColumn(const QString &key)
{
    static const QRegularExpression lowered(QStringLiteral("^lower\\((.+)::text\\)$"));
    const QRegularExpressionMatch match = lowered.match(key);
    QString name = match.hasMatch() ? match.captured(1) : key;
    if (name.size() > 1 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

// Advisory lock keys of a row: the table's oid, and the row id folded to 32 bits.
QList<QVariant> lockKeys(const ServerConnection::Table &table, qint64 rowid)
{
    const quint32 row = quint32(quint64(rowid)) ^ quint32(quint64(rowid) >> 32);
    return {qint32(table.oid), qint32(row)};
}

} // namespace

const ServerConnection::Table *ServerConnection::table(const QString &name)
{
    const QString key = name.toLower();
    if (const auto known = m_tables.constFind(key); known != m_tables.cend())
        return &known.value();
    const Result result = run(
        "SELECT c.oid::pg_catalog.int8, c.relname, a.attname, t.typname "
        "FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
        "WHERE c.relkind IN ('r', 'p') AND pg_catalog.lower(c.relname) = pg_catalog.lower($1) "
        "AND pg_catalog.pg_table_is_visible(c.oid) "
        "ORDER BY c.oid, a.attnum",
        {name});
    if (PQntuples(result.get()) == 0)
        return nullptr;
    Table table;
    table.oid = unsigned(cell(result.get(), 0, 0).toLongLong());
    table.name = schema::spelled(cell(result.get(), 0, 1));
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        if (unsigned(cell(result.get(), row, 0).toLongLong()) != table.oid)
            break; // another table whose name differs only in letter case
        const QString column = cell(result.get(), row, 2);
        if (column == kRowidColumn)
            continue;
        table.columns.append(schema::spelled(column));
        table.noCase.append(cell(result.get(), row, 3) == kNoCaseType);
    }
    return &*m_tables.insert(key, table);
}

bool ServerConnection::index(const Table &table, const QString &name, QString *spelled, QString *firstColumn)
{
    const Result result = run("SELECT i.relname, pg_catalog.pg_get_indexdef(i.oid, 1, true) "
                              "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                              "WHERE x.indrelid = $1 AND pg_catalog.lower(i.relname) = pg_catalog.lower($2) "
                              "ORDER BY i.oid LIMIT 1",
                              {qint64(table.oid), name});
    if (PQntuples(result.get()) == 0)
        return false;
    *spelled = schema::spelled(cell(result.get(), 0, 0));
    *firstColumn = schema::spelled(keyColumn(cell(result.get(), 0, 1)));
    return true;
}

QStringList ServerConnection::indexKeys(const Table &table, const QString &column)
{
    const Result result = run(
        "SELECT pg_catalog.array_to_string(ARRAY(SELECT pg_catalog.pg_get_indexdef(x.indexrelid, k, true) "
        "FROM pg_catalog.generate_series(1, x.indnkeyatts) k ORDER BY k), E'\\n') "
        "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
        "WHERE x.indrelid = $1 ORDER BY i.relname",
        {qint64(table.oid)});
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const QStringList keys = cell(result.get(), row, 0).split(u'\n');
        if (keyColumn(keys.first()).compare(column, Qt::CaseInsensitive) == 0)
            return keys;
    }
    return {};
}

int ServerConnection::formatVersion()
{
    const Table *labels = table(kVersionTable);
    if (!labels)
        return 0;
    const Result result = run("SELECT pg_catalog.obj_description($1, 'pg_class')", {qint64(labels->oid)});
    const QString comment = PQntuples(result.get()) ? cell(result.get(), 0, 0) : QString();
    return comment.startsWith(kVersionComment) ? comment.mid(kVersionComment.size()).toInt() : 0;
}

void ServerConnection::setFormatVersion(int version)
{
    const Table *labels = table(kVersionTable);
    if (!labels)
        throw Error(ErrTableNotFound, QStringLiteral("The database has no table FormLabel."));
    // A comment takes no parameter; the text is a number of ours and a fixed word.
    execute(QStringLiteral("COMMENT ON TABLE %1 IS '%2%3'").arg(labels->name, kVersionComment).arg(version));
}

bool ServerConnection::tryLock(const Table &table, qint64 rowid)
{
    const Result result = run("SELECT pg_catalog.pg_try_advisory_lock($1::int4, $2::int4)", lockKeys(table, rowid));
    return cell(result.get(), 0, 0) == QLatin1String("t");
}

void ServerConnection::unlock(const Table &table, qint64 rowid)
{
    // A lock the connection lost with the server is gone already.
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        run("SELECT pg_catalog.pg_advisory_unlock($1::int4, $2::int4)", lockKeys(table, rowid));
}

void ServerConnection::unlockAll() noexcept
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQexec(m_conn, "SELECT pg_catalog.pg_advisory_unlock_all()"));
}

bool ServerConnection::lockedElsewhere(const Table &table, qint64 rowid)
{
    const QList<QVariant> keys = lockKeys(table, rowid);
    const Result result = run("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_locks WHERE locktype = 'advisory' "
                              "AND database = (SELECT oid FROM pg_catalog.pg_database "
                              "WHERE datname = pg_catalog.current_database()) "
                              "AND classid = $1::int4::pg_catalog.oid AND objid = $2::int4::pg_catalog.oid "
                              "AND objsubid = 2 AND pid <> pg_catalog.pg_backend_pid())",
                              keys);
    return cell(result.get(), 0, 0) == QLatin1String("t");
}

} // namespace engine::server
