#pragma once

#include "engine/Database.h"
#include "engine/RecordLocks.h"
#include "engine/Storage.h"

#include <QString>

struct sqlite3;

namespace engine {

/// A database in one password-protected file (SQLCipher), behind
/// engine::Storage: opened shared, checked, with its record locks on the
/// side file (see Database.h for what an open does and says).
class FileStorage : public Storage {
public:
    struct OpenOptions {
        bool takeLock = true;   // shared lock of the side file
        bool checkPages = true; // whole pages only
        bool quickCheck = true; // PRAGMA quick_check must say "ok"
        Database::OpenCheck check; // when the quick check may be left out
    };
    /// Opens an existing file (Database::open for a file).
    static std::unique_ptr<Database> open(const QString &path, const QString &password, const OpenOptions &options);
    /// Creates a new file, exclusively; `mode` as for open(2): the repair's
    /// copy starts readable by its maker only.
    static std::unique_ptr<Database> create(const QString &path, const QString &password, bool takeLock, int mode);
    ~FileStorage() override;

    void close() override;
    bool onServer() const override { return false; }

    void execute(const QString &sql) override;
    std::unique_ptr<StorageStatement> prepare(const QString &sql) override;
    qint64 insertRow(const QString &sql, const QList<QVariant> &values) override;
    qint64 changes() override;
    int userVersion() override;
    void setUserVersion(int version) override;
    qint64 changeStamp() override;

    QString integrityCheck() override;
    QString tableName(const QString &name, bool userTablesOnly) override;
    QStringList columns(const QString &name) override;
    Collation collation(const QString &table, const QString &column) override;
    bool index(const QString &table, const QString &name, QString *spelled, QStringList *columns) override;
    bool walkDistinct(const QString &table, const QString &field, Collation collation,
                      const std::function<void(const Statement &)> &take) override;

    RecordLocks *locks() override { return m_locks.get(); }

    void begin() override;
    void commit() override;
    void rollback() noexcept override;

    QString keyForAnotherConnection() const override { return m_derivedKey; }
    QString checkedStamp() const override;
    bool checkPending() const override { return m_checkPending; }
    void adoptCheck(const QString &stamp) override;

    sqlite3 *handle() const { return m_db; }

private:
    FileStorage() = default;
    // A statement prepared for the storage's own work, told to the test's
    // observer as every text the engine prepares is.
    Statement statement(const QString &sql);
    // execute(), told to the observer.
    void run(const QString &sql);

    QString m_path;
    QString m_checkedStamp; // the file as a check found it sound; empty when none did
    bool m_checkPending = false;
    QString m_derivedKey; // the key as the storage takes it raw, when it was derived here
    sqlite3 *m_db = nullptr;
    std::unique_ptr<RecordLocks> m_locks;
};

/// The file storage's connection of `db`; null on a server or once closed.
sqlite3 *fileHandle(const Database &db);

} // namespace engine
