#pragma once

#include <QList>
#include <QString>

namespace engine {
class Database;

/// The shipped database format: the two postal-code tables ZipCode (Thai) and
/// ZipCodeE (English) with their indexes, and the label table FormLabel with its
/// unique index "ID". Text columns compare without regard to ASCII letter case.
namespace schema {
/// PRAGMA user_version of the format: the label rows of this release (a file
/// of an older one lacks some; the program adds them at its start).
/// 2: the notices of a damaged or read-only file; 3: those of a database server;
/// 4: a record that makes sense, text that fits, the address check's and the
///    finder's new texts, damage met during use, a refused file beside the
///    database, a loss between two figures;
/// 5: the check of a list of addresses and its labels;
/// 6: the check of a large file while the window is up.
constexpr int kVersion = 7;

/// One table or index of the format, as sqlite_master names it.
struct Object {
    QString type;  ///< "table" or "index"
    QString name;
    QString table; ///< the table an index belongs to; the name itself for a table
    QString sql;   ///< the CREATE statement
};

/// Every table and index of the format, each table followed by its indexes.
const QList<Object> &objects();

/// The tables of the format, in the order objects() gives them.
QStringList tables();

/// The columns of a table of the format, in order; empty for another table.
QStringList columns(const QString &table);

/// `name` as the format spells it, when it names one of its tables, columns
/// or indexes without regard to letter case; otherwise `name` itself. (A
/// server keeps every name in lower case.)
QString spelled(const QString &name);

/// Creates the tables and indexes on an empty database and sets user_version
/// (on a server: the same tables in the server's form, and the version as
/// the comment of FormLabel).
void create(Database &db);
} // namespace schema

} // namespace engine
