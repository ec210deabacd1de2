#pragma once

#include "engine/Statement.h"
#include "engine/Storage.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// One prepared statement of the file storage (SQLCipher), behind
/// engine::Statement. Finalized on destruction.
class FileStatement final : public StorageStatement {
public:
    /// Prepares `sql` on `db`. Throws Error (3075 for a text the storage rejects).
    FileStatement(sqlite3 *db, const QString &sql);
    ~FileStatement() override;
    FileStatement(const FileStatement &) = delete;
    FileStatement &operator=(const FileStatement &) = delete;

    void bind(int index, const QVariant &value) override;
    bool step() override;
    void reset() override;
    void clearBindings() override;

    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;
    qint64 int64(int column) const override;
    QString text(int column) const override;
    bool isNull(int column) const override;
    QByteArrayView bytes(int column) const override;

    void appendKeyField(std::string &key, int column, Collation collation) const override;
    bool sortedRows() const override;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

/// The file storage's statement behind `statement`; null for another storage's.
sqlite3_stmt *fileHandle(const Statement &statement);

/// Throws the engine Error that matches SQLite result code `rc` on `db`.
[[noreturn]] void throwSqlite(sqlite3 *db, int rc, const QString &context = {});

} // namespace engine
