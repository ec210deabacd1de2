#pragma once

#include "engine/CursorSql.h"
#include "engine/QueryDef.h"
#include "engine/RowSource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>

namespace engine {
class Database;
class Statement;
}

namespace engine::cursor {

// What a table cursor reads: the table's columns and how they compare, the
// query's equality terms with their values, and its order.
struct TableQuery {
    TableQuery(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params);

    bool server = false; // the storage is a server: its own dialect
    QString table;
    QStringList columns;
    QList<cursorsql::Collation> collations; // per column
    QStringList whereFields;
    QList<QVariant> params;
    QList<int> orderColumns; // column indexes

    // "SELECT rowid, <every column> FROM <table>", built once.
    QString selectFrom;
    // Statement columns of the order fields in a selectFrom row.
    QList<int> rowKeyColumns;

    // The cursor's order. Fields pinned by an equality (`pinned`) are left out:
    // they are the same on every row that qualifies, so the order is the same,
    // and the storage then reads an index in order instead of sorting.
    QString orderBy(const QList<int> &pinned = {}) const;
    QStringList whereTerms() const;
    // "column = ?" for the cursor's column `c`.
    QString equals(int c) const;
    // Order key of the row at the statement's position; `statementColumns`
    // holds the statement column of each order field.
    std::string orderKey(const Statement &st, const QList<int> &statementColumns) const;
    // The selectFrom row at the statement's position.
    Row readRow(const Statement &st) const;
};

} // namespace engine::cursor
