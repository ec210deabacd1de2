#pragma once

// What a Database stands on: one storage, on a file or on a server, behind
// these two classes. The cursor, the record locks' bookkeeping and the data
// control know nothing else of it; each storage is a library of its own
// above this one (src/filestorage/, src/serverstorage/) and offers itself
// through registerStorage() (Database.h).

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

namespace engine {

class RecordLocks;
class Statement;

/// How a column's text compares (its declared collating sequence).
enum class Collation { Binary, NoCase, RTrim, Unknown };

/// One prepared statement of a storage, behind Statement (see there for
/// what each call does).
class StorageStatement {
public:
    virtual ~StorageStatement() = default;

    virtual void bind(int index, const QVariant &value) = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual void clearBindings() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    virtual qint64 int64(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QByteArrayView bytes(int column) const = 0;

    /// Appends one field of an order key read from `column` of the current
    /// row (see cursorsql::appendKeyField).
    virtual void appendKeyField(std::string &key, int column, Collation collation) const = 0;
    /// True when the storage sorted the rows of this run itself, so that the
    /// whole result is there already; false when an index gave the order.
    virtual bool sortedRows() const = 0;
};

/// The storage of one open Database.
class Storage {
public:
    virtual ~Storage() = default;

    /// Lets the connection and every record lock go. Idempotent.
    virtual void close() = 0;
    virtual bool onServer() const = 0;

    virtual void execute(const QString &sql) = 0;
    virtual std::unique_ptr<StorageStatement> prepare(const QString &sql) = 0;
    virtual qint64 insertRow(const QString &sql, const QList<QVariant> &values) = 0;
    virtual qint64 changes() = 0;
    virtual int userVersion() = 0;
    virtual void setUserVersion(int version) = 0;
    /// See Database::changeStamp.
    virtual qint64 changeStamp() = 0;

    /// "ok" or the storage's list of problems.
    virtual QString integrityCheck() = 0;
    /// The table `name` as the catalog spells it (letter case ignored);
    /// empty when there is none. `userTablesOnly` leaves the storage's own
    /// tables out.
    virtual QString tableName(const QString &name, bool userTablesOnly) = 0;
    /// Column names of the table `name` in order; throws 3078 when there is none.
    virtual QStringList columns(const QString &name) = 0;
    virtual Collation collation(const QString &table, const QString &column) = 0;
    /// The index `name` of `table` (letter case ignored): its name as the
    /// catalog spells it and its key columns; false when there is none.
    virtual bool index(const QString &table, const QString &name, QString *spelled, QStringList *columns) = 0;
    /// Hands every distinct value of `field` of `table` to `take`, NULL
    /// first, one statement row at a time, when the storage can walk them
    /// from an index; false (nothing read) when it cannot.
    virtual bool walkDistinct(const QString &table, const QString &field, Collation collation,
                              const std::function<void(const Statement &)> &take) = 0;

    /// Record locks of this connection; null once closed.
    virtual RecordLocks *locks() = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;
    /// Ends an open write transaction without keeping it; never throws.
    virtual void rollback() noexcept = 0;

    /// The file as a check found it sound (see Database::checkedStamp).
    /// What another connection to this database may open it with at once:
    /// the key as derived for this one (never shown or logged), so that it
    /// is not derived again; empty when only the password opens it.
    virtual QString keyForAnotherConnection() const { return {}; }
    virtual QString checkedStamp() const { return {}; }
    virtual bool checkPending() const { return false; }
    virtual void adoptCheck(const QString &) {}
};

} // namespace engine
