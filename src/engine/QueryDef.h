#pragma once

#include "engine/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace engine {

class Recordset;

/// A temporary (unnamed, never stored) query definition. The engine understands
/// these forms (keywords, table and field names case-insensitive):
///   SELECT * FROM <table> [WHERE <field> = ? [AND <field> = ? ...]] [ORDER BY <field>[, <field> ...]]
///   SELECT DISTINCT <field> FROM <table> [ORDER BY <same field>]
/// Values appear only as "?" parameters, set with setParameter: a value can
/// never change what the query does. Table and field names are checked
/// against the schema before any SQL is built from them.
class QueryDef {
public:
    /// Parses and checks `sql`. Throws 3075 for any other text (a quoted value
    /// included), 3078 for an unknown table, 3265 for a field the table lacks.
    QueryDef(Database &db, const QString &sql);

    /// Sets the 1-based parameter `index` (a null QVariant is NULL, which
    /// matches nothing). Throws 3265 when the query has no such parameter.
    void setParameter(int index, const QVariant &value);
    QString sql() const { return m_sql; }

    /// Opens the query. SELECT * gives an updatable cursor (a keyset of row ids
    /// in the query's order, rowid breaking ties: opening reads row ids and a
    /// few order keys only, never every row's fields); SELECT DISTINCT gives a
    /// read-only snapshot of its values. The cursor stands on its first row.
    /// Throws 3075 while a parameter is unset; storage errors (3218 busy, 3043
    /// i/o, 3049 damaged) as they come.
    std::unique_ptr<Recordset> OpenRecordset();

    /// Called now and then while OpenRecordset reads the keyset or the
    /// snapshot (every few thousand rows, and after every distinct value),
    /// with the number of rows read so far, so a window can keep painting
    /// while a large table opens. The cursor keeps it for reading the rest of
    /// its keyset later (Recordset::readAll), and calls it with -1 when that
    /// read ends. It runs between two steps of the read: it may read through
    /// the same database but must not write or close it. An exception it
    /// throws ends the read and reaches the caller.
    void setProgress(std::function<void(qint64 rowsRead)> progress) { m_progress = std::move(progress); }

    // Parsed form (read by Recordset).
    struct Parsed {
        bool distinct = false;
        QString table;
        QStringList selectFields; // empty for *
        QStringList whereFields;
        QStringList orderFields;
    };
    const Parsed &parsed() const { return m_parsed; }
    const QList<QVariant> &parameters() const { return m_params; }

private:
    Database &m_db;
    QString m_sql;
    Parsed m_parsed;
    QList<QVariant> m_params;
    QList<bool> m_paramSet;
    std::function<void(qint64)> m_progress;
};

} // namespace engine
