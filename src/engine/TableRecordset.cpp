/*
 * Reaches one table through one chosen index and edits one row at a time. The constructor reads
 * the column list. setIndex picks the index and builds the Seek SELECT. Seek copies the first
 * matching row into m_row, keyed by lower-case name. lookup reads a single field through its own
 * prepared statement and leaves the current row alone. Edit locks and rereads the row, setField
 * stages values in m_pending, and Update writes them in one transaction before releasing the lock.
 */
#include "engine/TableRecordset.h"

#include "engine/CursorSql.h"
#include "engine/RecordLocks.h"
#include "engine/Storage.h"

namespace engine {

namespace {

// Doubles every embedded double quote before wrapping, so a"b becomes "a""b" and cannot end the
// identifier early.
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Error noCurrentRecord()
{
    return Error(ErrNoCurrentRecord, QStringLiteral("No current record."));
}

Error itemNotFound(const QString &name)
{
    return Error(ErrItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
}

Error withoutEdit()
{
    return Error(ErrUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
}

} // namespace

TableRecordset::TableRecordset(Database &db, const QString &table) : m_db(db), m_table(table)
{
    m_columns = m_db.columns(table); // 3078 when there is no such table
    // A server's names are spelled as its catalog spells them.
    if (m_db.onServer())
        m_table = cursorsql::canonicalTable(m_db, table);
    // Entry i of m_columnKeys matches entry i of m_columns; Seek relies on this to fill m_row by
    // position.
    for (const QString &c : std::as_const(m_columns))
        m_columnKeys << c.toLower();
}

TableRecordset::~TableRecordset()
{
    // The lock is released only while the connection is open; unlockAll frees every lock this
    // object holds.
    if (m_editing && m_db.isOpen())
        m_db.locks().unlockAll(this);
}

void TableRecordset::setIndex(const QString &indexName)
{
    // Changing the index drops any open Edit and its lock first, because the current row is
    // cleared below.
    CancelUpdate();
    QString name;
    QStringList columns;
    // The index name and its columns are taken as the storage reports them, not from the argument.
    if (!m_db.storage().index(m_table, indexName, &name, &columns))
        throw itemNotFound(indexName);
    m_index = name;
    m_indexColumns = columns;
    // Built once here: every Seek runs the same text.
    QStringList fields;
    for (const QString &c : std::as_const(m_columns))
        fields << quoted(c);
    m_seekSql = QStringLiteral("SELECT rowid, %1 FROM %2%3 WHERE %4 LIMIT 1")
                    .arg(fields.join(QStringLiteral(", ")), quoted(m_table), indexedBy(), keyTerm());
    // The old statement was prepared from the previous text, so it is dropped; the next Seek
    // prepares the new one.
    m_seek.reset();
    m_hasRow = false;
    m_noMatch = true;
}

QString TableRecordset::indexedBy() const
{
    // INDEXED BY: on a file the lookup is one search of the chosen index, or
    // an error, never a scan. A server has no such clause; its planner takes
    // the index the key term fits.
    return m_db.onServer() ? QString() : QStringLiteral(" INDEXED BY ") + quoted(m_index);
}

QString TableRecordset::keyTerm() const
{
    // Only the first index column forms the key. value(0) yields an empty name for an index with
    // no columns, which Seek and lookup reject before use.
    const QString column = m_indexColumns.value(0);
    if (!m_db.onServer())
        return quoted(column) + QStringLiteral(" = ?1");
    return cursorsql::equalsTerm(true, column, cursorsql::columnCollation(m_db, m_table, column));
}

void TableRecordset::Seek(const QString &op, const QVariant &key)
{
    // Surrounding spaces are allowed, so " = " is accepted; any other operator is refused.
    if (op.trimmed() != QLatin1String("="))
        throw Error(ErrSyntax, QStringLiteral("Seek supports only the comparison '='."));
    if (m_index.isEmpty() || m_indexColumns.isEmpty())
        throw Error(ErrInternal, QStringLiteral("Operation invalid without a current index."));
    CancelUpdate();

    // The label lookup runs thousands of times: preparing the SELECT each
    // time would cost more than running it.
    if (!m_db.isOpen())
        m_seek.reset(); // never step a statement of a closed connection
    if (!m_seek)
        m_seek = std::make_unique<Statement>(m_db.prepare(m_seekSql));
    Statement &select = *m_seek;
    // Resets the statement on every exit, including a throw from bind or step, so it holds nothing
    // between calls.
    const Statement::ResetOnExit rewind(select);
    select.bind(1, key);
    if (!select.step()) {
        m_hasRow = false;
        m_noMatch = true;
        return;
    }
    // Statement column 0 is the rowid, so field i is read from column i + 1.
    m_rowid = select.int64(0);
    // The same keys every time: the values are replaced in place.
    for (int i = 0; i < m_columns.size(); ++i)
        m_row[m_columnKeys.at(i)] = select.value(i + 1);
    m_hasRow = true;
    m_noMatch = false;
}

std::optional<QVariant> TableRecordset::lookup(const QVariant &key, const QString &name)
{
    if (m_index.isEmpty() || m_indexColumns.isEmpty())
        throw Error(ErrInternal, QStringLiteral("Operation invalid without a current index."));
    const QString fieldKey = name.toLower();
    if (!m_db.isOpen())
        m_lookups.clear(); // never step a statement of a closed connection
    // operator[] inserts an empty entry on first use; for an unknown field that entry is removed
    // again so no null statement stays cached.
    std::shared_ptr<Statement> &select = m_lookups[fieldKey];
    if (!select) {
        const qsizetype column = m_columnKeys.indexOf(fieldKey);
        if (column < 0) {
            m_lookups.remove(fieldKey);
            throw itemNotFound(name);
        }
        select = std::make_shared<Statement>(
            m_db.prepare(QStringLiteral("SELECT %1 FROM %2%3 WHERE %4 LIMIT 1")
                             .arg(quoted(m_columns.at(column)), quoted(m_table), indexedBy(), keyTerm())));
    }
    Statement &st = *select;
    const Statement::ResetOnExit rewind(st);
    st.bind(1, key);
    if (!st.step())
        return std::nullopt;
    // The statement selects only the requested field. m_row, m_hasRow, m_noMatch and any open Edit
    // are untouched.
    return st.value(0);
}

QVariant TableRecordset::field(const QString &name) const
{
    if (!m_hasRow)
        throw noCurrentRecord();
    const QString key = name.toLower();
    // During an Edit, assigned values shadow the stored row, so a read after setField returns the
    // new value.
    if (m_editing && m_pending.contains(key))
        return m_pending.value(key);
    const auto it = m_row.constFind(key);
    if (it == m_row.constEnd())
        throw itemNotFound(name);
    return it.value();
}

void TableRecordset::Edit()
{
    if (!m_hasRow)
        throw noCurrentRecord();
    // A second Edit keeps the existing lock and its pending assignments.
    if (m_editing)
        return;
    if (!m_db.locks().tryLock(m_table, m_rowid, this))
        throw Error(ErrRecordLocked, QStringLiteral("Could not update; currently locked by another session."));
    try {
        // Read again under the lock: the row may have changed since the Seek.
        QStringList fields;
        for (const QString &c : std::as_const(m_columns))
            fields << quoted(c);
        Statement select = m_db.prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(fields.join(QStringLiteral(", ")), quoted(m_table)));
        select.bind(1, m_rowid);
        if (!select.step())
            throw Error(ErrRecordDeleted, QStringLiteral("Record is deleted."));
        // Unlike the Seek SELECT, this one has no rowid column, so field i is at statement column
        // i.
        for (int i = 0; i < m_columns.size(); ++i)
            m_row.insert(m_columns.at(i).toLower(), select.value(i));
    } catch (...) {
        m_db.locks().unlock(m_table, m_rowid, this);
        throw;
    }
    m_pending.clear();
    m_editing = true;
}

void TableRecordset::setField(const QString &name, const QVariant &value)
{
    if (!m_editing)
        throw withoutEdit();
    const QString key = name.toLower();
    if (!m_row.contains(key))
        throw itemNotFound(name);
    m_pending.insert(key, value);
}

void TableRecordset::Update()
{
    if (!m_editing)
        throw withoutEdit();
    // With nothing assigned, Update only ends the Edit and releases the lock.
    if (!m_pending.isEmpty()) {
        QStringList assignments;
        QList<QVariant> values;
        // Walking m_columns gives the SET list in schema order with the catalog spelling. For
        // example, pending {age, name} over columns id, name, age yields "name" = ?, "age" = ?,
        // and the rowid is bound at 3.
        for (const QString &c : std::as_const(m_columns)) {
            const auto it = m_pending.constFind(c.toLower());
            if (it == m_pending.constEnd())
                continue;
            assignments << quoted(c) + QStringLiteral(" = ?");
            values << it.value();
        }
        WriteTransaction tx(m_db);
        Statement update = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                            .arg(quoted(m_table), assignments.join(QStringLiteral(", "))));
        int index = 1;
        for (const QVariant &v : std::as_const(values))
            update.bind(index++, v);
        update.bind(index, m_rowid);
        update.run();
        // No changed row means the rowid is gone. The throw comes before commit and before
        // m_editing is cleared, so the Edit and its lock stay open.
        if (m_db.changes() == 0)
            throw Error(ErrRecordDeleted, QStringLiteral("Record is deleted."));
        tx.commit();
        // The stored row takes the new values only after the commit has succeeded.
        for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
            m_row.insert(it.key(), it.value());
    }
    m_pending.clear();
    m_editing = false;
    m_db.locks().unlock(m_table, m_rowid, this);
}

void TableRecordset::CancelUpdate()
{
    if (!m_editing)
        return;
    m_pending.clear();
    m_editing = false;
    // As in the destructor, the lock is released only while the connection is open.
    if (m_db.isOpen())
        m_db.locks().unlock(m_table, m_rowid, this);
}

} // namespace engine
