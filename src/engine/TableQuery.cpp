/*
 * Builds the SQL pieces and readers for a cursor over one table. The select list is rowid followed
 * by every column, so statement column 1+c holds table column c. Ordering uses the order fields
 * and then rowid. Filtering compares each where field for equality, using that column's collation.
 */
#include "engine/TableQuery.h"

#include "engine/Database.h"

namespace engine::cursor {

using namespace cursorsql;

TableQuery::TableQuery(Database &db, const QueryDef::Parsed &parsed, const QList<QVariant> &params)
    : server(db.onServer()), table(parsed.table), columns(db.columns(parsed.table)), whereFields(parsed.whereFields),
      params(params)
{
    // collations runs parallel to columns, index for index.
    for (const QString &c : std::as_const(columns))
        collations.append(columnCollation(db, table, c));
    for (const QString &f : parsed.orderFields)
        orderColumns.append(fieldColumn(columns, f));

    QStringList parts{QStringLiteral("rowid")};
    for (const QString &c : std::as_const(columns))
        parts.append(quoted(c));
    selectFrom = QStringLiteral("SELECT ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + quoted(table);
    // Example: columns ZipCode, City, State ordered by City give orderColumns [1] and
    // rowKeyColumns [2], because of the leading rowid.
    for (int c : std::as_const(orderColumns))
        rowKeyColumns.append(1 + c);
}

QString TableQuery::orderBy(const QList<int> &pinned) const
{
    QStringList parts;
    // Columns listed in `pinned` are left out of the ordering. rowid always closes the list, so
    // rows that tie on every field still get one fixed order.
    for (int c : orderColumns) {
        if (!pinned.contains(c))
            parts.append(orderTerm(server, columns.at(c), collations.at(c)));
    }
    parts.append(QStringLiteral("rowid"));
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QStringList TableQuery::whereTerms() const
{
    QStringList terms;
    for (const QString &f : whereFields)
        terms.append(equals(fieldColumn(columns, f)));
    return terms;
}

QString TableQuery::equals(int c) const
{
    return equalsTerm(server, columns.at(c), collations.at(c));
}

std::string TableQuery::orderKey(const Statement &st, const QList<int> &statementColumns) const
{
    std::string key;
    // Entry k of statementColumns must read order field k, since its collation is taken from
    // orderColumns.at(k). It may have no more entries than orderColumns.
    for (qsizetype k = 0; k < statementColumns.size(); ++k)
        appendKeyField(key, st, statementColumns.at(k), collations.at(orderColumns.at(k)));
    return key;
}

Row TableQuery::readRow(const Statement &st) const
{
    Row row;
    row.rowid = st.int64(0);
    row.values.reserve(columns.size());
    // Column 0 was read as the rowid above, so the values start at statement column 1.
    for (int c = 0; c < columns.size(); ++c)
        row.values.append(st.value(1 + c));
    return row;
}

} // namespace engine::cursor
