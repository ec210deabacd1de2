/*
 * Picks the storage for a path (a server connection address or a file) from the kinds the storage
 * libraries register, and wraps the Storage that kind's opener builds. Most calls forward to that
 * storage and raise the "closed" error once close() has dropped it. A few, changes(),
 * checkPending() and checkedStamp(), answer 0, false or empty instead. It also computes file
 * stamps and the side lock file's path, and WriteTransaction begins in its constructor, commits on
 * request and rolls back in its destructor.
 */
#include "engine/Database.h"

#include "engine/RecordLocks.h"
#include "engine/ServerAddress.h"
#include "engine/Storage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

namespace engine {

namespace {

// Filled by the storages' static initializers, which may run before this
// file's: both made on first use.
QMutex &kindsMutex()
{
    // Function-local statics are built on first call, so a registration made from another file's
    // static initializer finds them ready, whatever order the initializers run in.
    static QMutex mutex;
    return mutex;
}

QHash<int, StorageKind> &kinds()
{
    static QHash<int, StorageKind> all;
    return all;
}

const StorageKind &kindFor(const QString &path)
{
    const StorageWhere where = isServerAddress(path) ? StorageWhere::Server : StorageWhere::File;
    const QMutexLocker locker(&kindsMutex());
    const auto found = kinds().constFind(int(where));
    if (found == kinds().cend())
        throw Error(ErrInternal, QStringLiteral("This program cannot open '%1': it has no storage for it.")
                                     .arg(where == StorageWhere::Server ? withoutPassword(path) : path));
    return *found;
}

Error closed()
{
    return Error(ErrInternal, QStringLiteral("The database is closed."));
}

} // namespace

bool registerStorage(StorageWhere where, StorageKind kind)
{
    const QMutexLocker locker(&kindsMutex());
    // Registering the same place twice replaces the earlier kind. The constant true lets a storage
    // library call this to initialize a static.
    kinds().insert(int(where), std::move(kind));
    return true;
}

// m_onServer is read from the storage before the storage is moved into m_storage.
Database::Database(std::unique_ptr<Storage> storage, const QString &path, const QString &readOnlyReason)
    : m_path(path), m_readOnlyReason(readOnlyReason), m_onServer(storage->onServer()), m_storage(std::move(storage))
{
}

Database::~Database()
{
    close();
}

std::unique_ptr<Database> Database::open(const QString &path, const QString &password, const OpenCheck &check)
{
    return kindFor(path).open(path, password, check);
}

std::unique_ptr<Database> Database::open(const QString &path, const QString &password)
{
    return open(path, password, OpenCheck{});
}

std::unique_ptr<Database> Database::create(const QString &path, const QString &password)
{
    return kindFor(path).create(path, password);
}

void Database::adoptCheck(const QString &stamp)
{
    if (m_storage)
        m_storage->adoptCheck(stamp);
}

bool Database::checkPending() const
{
    return m_storage && m_storage->checkPending();
}

std::function<std::unique_ptr<Database>()> Database::opener(const QString &password, const OpenCheck &check) const
{
    const QString key = m_storage ? m_storage->keyForAnotherConnection() : QString();
    // The lambda captures copies of the path, the key, the password and the check, so it still
    // works after this Database is gone.
    return [path = m_path, key, password, check] {
        if (!key.isEmpty()) {
            try {
                return open(path, key, check);
            } catch (const Error &e) {
                // Only a wrong-password refusal of the key falls back to the given password; every
                // other error from the first try propagates.
                if (e.number() != ErrNotValidPassword)
                    throw;
            }
        }
        return open(path, password, check);
    };
}

QString Database::checkedStamp() const
{
    return m_storage ? m_storage->checkedStamp() : QString();
}

// Path, device, inode, size, and the modification and status-change times in
// nanoseconds. The status-change time cannot be set back by any program, so a
// write that restores the old modification time still changes the stamp.
QString Database::stampOf(const QString &path)
{
    // An absolute path gives one stamp for relative and absolute spellings of the same name. A
    // failed stat, such as for a missing file, gives an empty stamp.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(absolute).constData(), &st) != 0)
        return {};
    // For example "/d/a.db|2049|17|8192|100.5|100.9" means device 2049, inode 17, 8192 bytes,
    // modified at 100 s plus 5 ns, changed at 100 s plus 9 ns.
    return QStringLiteral("%1|%2|%3|%4|%5.%6|%7.%8")
        .arg(absolute)
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

void Database::close()
{
    // Resetting the storage makes a second close, such as the one in the destructor, do nothing.
    if (m_storage) {
        m_storage->close();
        m_storage.reset();
    }
}

Storage &Database::storage() const
{
    if (!m_storage)
        throw closed();
    return *m_storage;
}

void Database::execute(const QString &sql)
{
    // Checked here because the next lines use m_storage directly. prepare() instead reaches the
    // storage through storage(), so its observer sees the SQL even on a closed database.
    if (!isOpen())
        throw closed();
    if (Statement::prepareObserver)
        Statement::prepareObserver(sql);
    m_storage->execute(sql);
}

Statement Database::prepare(const QString &sql)
{
    if (Statement::prepareObserver)
        Statement::prepareObserver(sql);
    return Statement(storage().prepare(sql));
}

qint64 Database::insertRow(const QString &sql, const QList<QVariant> &values)
{
    return storage().insertRow(sql, values);
}

qint64 Database::changes()
{
    return m_storage ? m_storage->changes() : 0;
}

int Database::userVersion()
{
    return storage().userVersion();
}

void Database::setUserVersion(int version)
{
    storage().setUserVersion(version);
}

RecordLocks &Database::locks()
{
    // A closed database and a storage that offers no locks raise the same error.
    RecordLocks *locks = m_storage ? m_storage->locks() : nullptr;
    if (!locks)
        throw closed();
    return *locks;
}

QString Database::lockFilePath(const QString &databasePath)
{
    // The real file's name, so copies that reach it through a link or a
    // relative path still meet on one side file.
    const QString canonical = QFileInfo(databasePath).canonicalFilePath();
    // canonicalFilePath is empty when the file does not exist, so the path is then used as given.
    return (canonical.isEmpty() ? databasePath : canonical) + QStringLiteral(".lck");
}

WriteTransaction::WriteTransaction(Database &db) : m_db(db)
{
    // If begin throws, the constructor fails and no destructor runs, so no rollback is attempted.
    m_db.storage().begin();
}

WriteTransaction::~WriteTransaction()
{
    // Skipped once the database has been closed, since storage() would then throw from the
    // destructor.
    if (!m_done && m_db.isOpen())
        m_db.storage().rollback();
}

void WriteTransaction::commit()
{
    // A commit the storage refuses leaves nothing open: the destructor's
    // rollback then finds nothing to end.
    m_db.storage().commit();
    m_done = true;
}

} // namespace engine
