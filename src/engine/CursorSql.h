#pragma once

// Private helpers of the cursor half of the engine: checked SQL names and
// order keys that compare the way the storage orders rows.

#include "engine/Storage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>
#include <string_view>

namespace engine {
class Database;
class Statement;

namespace cursorsql {

/// "name" with inner double quotes doubled. Only for names already checked
/// against the schema.
QString quoted(const QString &name);

/// The table's name as the schema spells it. Throws 3078 when there is none.
QString canonicalTable(Database &db, const QString &name);

/// Index of `name` in `columns`, ignoring ASCII letter case; -1 when absent.
int columnIndex(const QStringList &columns, const QString &name);
/// Index of the cursor's field `name` in `columns`; throws 3265 when absent.
int fieldColumn(const QStringList &columns, const QString &name);

using engine::Collation;
/// How a column's text compares (its declared collating sequence).
Collation columnCollation(Database &db, const QString &table, const QString &column);

/// The ORDER BY term of `column`: rows in the order the file storage gives
/// them, by the column's collation with NULL first. On a server a column
/// that ignores letter case orders by lower(), which folds ASCII letters
/// only under the byte order ("C") of its text: the file's NOCASE exactly.
QString orderTerm(bool server, const QString &column, Collation collation);
/// The term "column = ?", comparing as the column does (on a server through
/// lower() for a column that ignores letter case, as its indexes do).
QString equalsTerm(bool server, const QString &column, Collation collation);

/// Appends one field of an order key, read from column `col` of a stepped statement.
void appendKeyField(std::string &key, const Statement &st, int col, Collation collation);
/// The parts of an order key, for a storage that reads a field straight
/// from its row: NULL, a number, a blob, text compared by `collation`.
void appendNull(std::string &key);
void appendNumber(std::string &key, double value);
void appendBlob(std::string &key, const char *data, size_t size);
void appendText(std::string &key, const char *data, size_t size, Collation collation);
/// Appends one field of an order key from a value.
void appendKeyField(std::string &key, const QVariant &value, Collation collation);
/// Compares two order keys as the storage's ORDER BY does: NULL first, then
/// numbers, then text by the column's collation, then blobs.
int compareKeys(std::string_view a, std::string_view b);

} // namespace cursorsql
} // namespace engine
