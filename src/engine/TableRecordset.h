#pragma once

#include "engine/Database.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace engine {

/// A table-type record set: one table reached through one of its indexes.
/// Used for the label table: Seek "=" on the key, read fields by name, Edit,
/// assign, Update. Each Seek is one indexed SELECT; no row is cached between
/// calls. The SELECT stays prepared for the next Seek but is reset after each
/// one, so it holds nothing on the file between calls.
class TableRecordset {
public:
    /// Throws 3078 when the table does not exist.
    TableRecordset(Database &db, const QString &table);
    /// Drops an open Edit and its record lock.
    ~TableRecordset();
    TableRecordset(const TableRecordset &) = delete;
    TableRecordset &operator=(const TableRecordset &) = delete;

    /// Chooses the index by name (an index of this table in the schema). Throws 3265 when unknown.
    void setIndex(const QString &indexName);
    QString index() const { return m_index; }

    /// Seeks the first row whose index key compares `op` to `key`. Only "=" is
    /// supported (throws 3075 otherwise). Sets NoMatch; on a match the row becomes current.
    void Seek(const QString &op, const QVariant &key);
    bool NoMatch() const { return m_noMatch; }

    /// Field of the current row; throws 3021 without a current row, 3265 for an unknown name.
    QVariant field(const QString &name) const;

    /// One field of the first row whose index key equals `key`, read alone:
    /// the current row, an open Edit and NoMatch stay as they are. Nothing
    /// (std::nullopt) when no row has the key. 3265 for an unknown field name,
    /// 3000 without a current index. The SELECT of each field stays prepared.
    std::optional<QVariant> lookup(const QVariant &key, const QString &name);

    /// Opens the current row for change (takes its record lock; 3260 when another copy holds it).
    void Edit();
    /// Sets a field of the row opened by Edit (3020 without Edit).
    void setField(const QString &name, const QVariant &value);
    /// Stores the assigned fields in one transaction and releases the lock.
    void Update();
    /// Drops an open Edit.
    void CancelUpdate();

private:
    QString indexedBy() const;
    // The look-up term of the index's first column, its value bound as ?1.
    QString keyTerm() const;

    Database &m_db;
    QString m_table;
    QString m_index;
    QStringList m_indexColumns;
    QStringList m_columns;
    QStringList m_columnKeys; // m_columns in lower case, the keys of m_row
    QString m_seekSql;        // the SELECT of Seek, built by setIndex
    std::unique_ptr<Statement> m_seek; // m_seekSql prepared by the first Seek
    QHash<QString, std::shared_ptr<Statement>> m_lookups; // by lower-case field name
    bool m_noMatch = true;
    qint64 m_rowid = 0;
    bool m_hasRow = false;
    QHash<QString, QVariant> m_row;     // keyed by lower-case field name
    QHash<QString, QVariant> m_pending; // assignments since Edit
    bool m_editing = false;
};

} // namespace engine
