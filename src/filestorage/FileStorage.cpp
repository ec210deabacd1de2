#include "filestorage/FileStorage.h"

#include "engine/CursorSql.h"
#include "engine/Wipe.h"
#include "filestorage/BTreeReader.h"
#include "filestorage/FileLocks.h"
#include "filestorage/FileStatement.h"
#include "filestorage/PageCipher.h"
#include "filestorage/SharedFiles.h"
#include "filestorage/StorageDamage.h"
#include "filestorage/StorageVfs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <future>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Milliseconds between two calls of OpenCheck::checking.
constexpr int kCheckReportMs = 50;

constexpr qint64 kPageSize = PageCipher::kPageSize;
constexpr int kBusyTimeoutMs = 10000;

Error notFound(const QString &path)
{
    return Error(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
}

// Damage found at the open: noted, so that no copy vouches for the file any more.
Error damaged(const QString &path)
{
    storagedamage::note(path);
    return Error(ErrDatabaseDamaged, QStringLiteral("Cannot open database '%1'. It may not be a database that your "
                                                    "application recognizes, or the file may be corrupt.")
                                         .arg(path));
}

Error wrongPassword()
{
    // Nothing in the file authenticates under this password: a wrong password,
    // a damaged salt at the start of the file, or a file that is not ours look alike.
    return Error(ErrNotValidPassword, QStringLiteral("Not a valid password, or the file is damaged."));
}

// Tells a damaged file from a wrong password without the storage's help:
// every page carries an HMAC under a key derived from the password and the
// salt at the start of the file. When any page authenticates, the password
// is right and whatever the storage refused is damage.
Error unreadable(const QString &path, const QString &password)
{
    try {
        if (BTreeReader(path, password.toUtf8()).passwordFits())
            return damaged(path);
    } catch (const Error &) {
        // Gone or unreadable since: nothing authenticates.
    }
    return wrongPassword();
}

int stepOnce(sqlite3 *db, const char *sql, QString *firstText = nullptr)
{
    if (Statement::prepareObserver)
        Statement::prepareObserver(QString::fromUtf8(sql));
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (firstText)
                *firstText = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

QString fileStamp(const QString &path)
{
    return Database::stampOf(path);
}

bool isDamage(int rc)
{
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// The database file, open while it is checked, closed on every way out.
struct OpenFile {
    int fd = -1;
    OpenFile() = default;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A commit ends by removing the journal; until that removal is on the disk
// the journal is still there after a power cut, and the next open rolls the
// acknowledged change back. synchronous=EXTRA syncs the folder right after
// the removal (FULL leaves it to the file system's next flush, seconds
// later). A journal that is truncated or zeroed in place (TRUNCATE, PERSIST)
// would commit with one synced write as well, but stays beside the file for
// good, where every account sharing the folder would have to write it.
void executeObserved(Storage &db, const QString &sql)
{
    if (Statement::prepareObserver)
        Statement::prepareObserver(sql);
    db.execute(sql);
}

void useDurableCommits(Storage &db)
{
    executeObserved(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    executeObserved(db, QStringLiteral("PRAGMA synchronous=EXTRA"));
}

} // namespace

std::unique_ptr<Database> FileStorage::open(const QString &path, const QString &password, const OpenOptions &options)
{
    takeRefusedFile(); // one left from an earlier call is no part of this open
    const QByteArray nativePath = QFile::encodeName(path);
    // The database by its own name, a regular file: never a link (whatever it
    // leads to), a FIFO that the open would wait on, a device or a folder.
    // Checked before anything is made beside it. One this account may not
    // read is left to the storage to say why.
    OpenFile file;
    int openError = 0;
    file.fd = sharedfiles::openRegularFile(nativePath, O_RDONLY, &openError);
    if (file.fd < 0 && openError == sharedfiles::kNotRegularFile)
        throw sharedfiles::refusedFile(path);
    if (file.fd < 0 && openError == ENOENT)
        throw notFound(path);
    struct stat identity {};
    if (file.fd >= 0 && ::fstat(file.fd, &identity) != 0)
        identity = {};
    // The storage plays a journal left by a crash back and writes each change
    // into one: one that is not the storage's own regular file is never used.
    const QString journalPath = path + QStringLiteral("-journal");
    struct stat journal {};
    const bool hadJournal = ::lstat(QFile::encodeName(journalPath).constData(), &journal) == 0;
    if (hadJournal && (!S_ISREG(journal.st_mode) || journal.st_nlink > 1))
        throw sharedfiles::refusedFile(journalPath);

    std::unique_ptr<FileStorage> db(new FileStorage);
    db->m_path = path;
    // What this account may not write it only browses; without record locks
    // it cannot correct either.
    QString readOnlyReason = sharedfiles::writeRefusal(path);
    // Before the storage touches the file, so no repair can start under us.
    if (options.takeLock) {
        db->m_locks = std::make_unique<RecordLocks>(std::make_unique<FileLocks>(
            Database::lockFilePath(path), readOnlyReason.isEmpty() ? FileLocks::Access::Write : FileLocks::Access::Read));
        if (readOnlyReason.isEmpty())
            readOnlyReason = db->m_locks->refusal();
    }
    const int openFlags = readOnlyReason.isEmpty() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;

    SecretBytes key(password.toUtf8());
    if (!hadJournal && file.fd >= 0) {
        // The storage's schema parser crashes on some damaged schemas: the
        // schema's pages are read here first, and one that does not read whole
        // is damage the storage never parses. The key derived for that goes to
        // the storage as it is, so it is derived once. (A journal is played
        // back by the storage first: its pages are not final until then.)
        QByteArray salt(PageCipher::kSaltSize, '\0');
        if (::pread(file.fd, salt.data(), size_t(salt.size()), 0) == salt.size()) {
            const PageCipher cipher(key.bytes, salt);
            BTreeReader schema(path, cipher);
            if (schema.firstPageAuthentic() && !schema.schemaReadsWhole())
                throw damaged(path);
            wipe(key.bytes);
            key.bytes = cipher.rawKey();
        }
    }
    // Taken before the storage reads the file: a check recorded for exactly
    // this file, unchanged since, makes the quick check below unnecessary.
    const QString stampAtOpen = fileStamp(path);
    const bool unchangedSinceCheck =
        !hadJournal && !stampAtOpen.isEmpty() && stampAtOpen == options.check.checkedStamp;

    for (int attempt = 0;; ++attempt) {
        const qint64 size = QFileInfo(path).size();
        // The storage takes an empty file for a new database and would quietly
        // start one over the user's data.
        if (size == 0)
            throw damaged(path);
        // With a hot journal the size is not final until the storage rolls it back.
        const bool mayRetry = hadJournal && attempt == 0;
        if (options.checkPages && !mayRetry && size % kPageSize != 0)
            throw unreadable(path, password);

        sqlite3 *handle = nullptr;
        int rc = SQLITE_OK;
        {
            // The file the storage opens must be the one checked above.
            std::optional<ExpectedDatabaseFile> expected;
            if (identity.st_ino != 0)
                expected.emplace(identity.st_dev, identity.st_ino);
            rc = sqlite3_open_v2(nativePath.constData(), &handle, openFlags, storageVfsName());
        }
        if (rc != SQLITE_OK) {
            const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close_v2(handle);
            if (const std::optional<RefusedFile> refused = takeRefusedFile())
                throw sharedfiles::refusedFile(refused->path, refused->what);
            if (!QFileInfo::exists(path))
                throw notFound(path);
            throw Error((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_PERM ? ErrReadOnly : ErrIo,
                        QStringLiteral("Cannot open database '%1': %2").arg(path, message));
        }
        sqlite3_extended_result_codes(handle, 1);
        rc = sqlite3_key(handle, key.bytes.constData(), int(key.bytes.size()));
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(handle, kBusyTimeoutMs);
            rc = stepOnce(handle, "SELECT count(*) FROM sqlite_master");
        }
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_close_v2(handle);
            // A journal to play back that is not the storage's own file.
            if (const std::optional<RefusedFile> refused = takeRefusedFile())
                throw sharedfiles::refusedFile(refused->path, refused->what);
            if ((rc & 0xff) == SQLITE_NOTADB) {
                if (mayRetry)
                    continue; // the first read rolled the journal back; look again
                throw unreadable(path, password);
            }
            if ((rc & 0xff) == SQLITE_CORRUPT)
                throw damaged(path);
            try {
                throwSqlite(nullptr, rc);
            } catch (const Error &e) {
                // A journal a read-only copy cannot roll back is told in words of its own.
                throw Error(e.number(), QStringLiteral("Cannot open database '%1': %2")
                                            .arg(path, rc == SQLITE_READONLY_ROLLBACK ? e.description() : message));
            }
        }
        db->m_db = handle;
        break;
    }
    if (PageCipher::isRawKey(key.bytes))
        db->m_derivedKey = QString::fromLatin1(key.bytes);

    const qint64 size = QFileInfo(path).size();
    if (options.checkPages && size % kPageSize != 0)
        throw unreadable(path, password);

    // A network folder cannot be trusted with a shared-memory log: a plain
    // rollback journal, removed at each commit (see useDurableCommits).
    useDurableCommits(*db);

    const bool deferred = options.check.deferLarge && size > options.check.checkAtOpenUpTo;
    if (options.quickCheck && unchangedSinceCheck)
        db->m_checkedStamp = stampAtOpen;
    else if (options.quickCheck && !options.check.skip && deferred)
        db->m_checkPending = true;
    else if (options.quickCheck && !options.check.skip) {
        // The file as the check is about to read it; a write while it reads
        // makes the result vouch for no state of the file.
        const QString stampAtCheck = fileStamp(path);
        QString verdict;
        int rc = SQLITE_OK;
        if (!options.check.checking) {
            rc = stepOnce(db->m_db, "PRAGMA quick_check", &verdict);
        } else {
            // The check is one long step of the storage: it runs on a thread of
            // its own while this one reports that it goes on. The connection is
            // not used here meanwhile.
            options.check.checking();
            sqlite3 *handle = db->m_db;
            auto job = std::async(std::launch::async,
                                  [handle, &verdict] { return stepOnce(handle, "PRAGMA quick_check", &verdict); });
            while (job.wait_for(std::chrono::milliseconds(kCheckReportMs)) != std::future_status::ready) {
                try {
                    options.check.checking();
                } catch (...) {
                    sqlite3_interrupt(handle);
                    job.wait();
                    throw;
                }
            }
            rc = job.get();
        }
        if (isDamage(rc) || (rc == SQLITE_OK && verdict != QLatin1String("ok")))
            throw damaged(path);
        if (rc != SQLITE_OK)
            throwSqlite(db->m_db, rc, QStringLiteral("Cannot open database '%1'").arg(path));
        if (fileStamp(path) == stampAtCheck)
            db->m_checkedStamp = stampAtCheck;
    }
    return std::make_unique<Database>(std::move(db), path, readOnlyReason);
}

std::unique_ptr<Database> FileStorage::create(const QString &path, const QString &password, bool takeLock, int mode)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // O_EXCL: never start a new database over a file that appeared meanwhile.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST)
            throw Error(ErrInternal, QStringLiteral("Database '%1' already exists.").arg(path));
        throw Error(err == ENOSPC ? ErrDiskFull : err == EACCES || err == EROFS || err == EPERM ? ErrReadOnly : ErrIo,
                    QStringLiteral("Cannot create database '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    ::close(fd);

    try {
        std::unique_ptr<FileStorage> db(new FileStorage);
        db->m_path = path;
        if (takeLock)
            db->m_locks = std::make_unique<RecordLocks>(std::make_unique<FileLocks>(Database::lockFilePath(path)));
        int rc = sqlite3_open_v2(nativePath.constData(), &db->m_db, SQLITE_OPEN_READWRITE, storageVfsName());
        if (rc != SQLITE_OK)
            throwSqlite(db->m_db, rc, QStringLiteral("Cannot create database '%1'").arg(path));
        sqlite3_extended_result_codes(db->m_db, 1);
        SecretBytes key(password.toUtf8());
        rc = sqlite3_key(db->m_db, key.bytes.constData(), int(key.bytes.size()));
        if (rc != SQLITE_OK)
            throwSqlite(db->m_db, rc, QStringLiteral("Cannot create database '%1'").arg(path));
        sqlite3_busy_timeout(db->m_db, kBusyTimeoutMs);
        useDurableCommits(*db);
        // Writes the first page, so the file is a whole database from now on.
        db->setUserVersion(0);
        return std::make_unique<Database>(std::move(db), path);
    } catch (...) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
}

FileStorage::~FileStorage()
{
    close();
    wipe(m_derivedKey);
}

void FileStorage::close()
{
    if (m_db) {
        // v2: statements a caller still holds are finalized later, safely.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // After the connection: the open lock may lie on the database file itself.
    m_locks.reset();
}

void FileStorage::adoptCheck(const QString &stamp)
{
    // A check that found no damage ends the wait even when the file changed
    // while it read (another copy wrote): it then vouches for no state of it.
    m_checkPending = false;
    if (m_db && !stamp.isEmpty())
        m_checkedStamp = stamp;
}

QString FileStorage::checkedStamp() const
{
    if (!m_db || m_checkedStamp.isEmpty() || QFileInfo::exists(m_path + QStringLiteral("-journal")))
        return {};
    // Damage met since the check, on a disk that changed the file without a
    // write the stamp would show.
    if (const char *name = sqlite3_db_filename(m_db, "main"); name && storagedamage::met(QString::fromLocal8Bit(name)))
        return {};
    // Any write since the check, of this copy, another copy or another
    // program, leaves the file unvouched for: the next open reads it through.
    return fileStamp(m_path) == m_checkedStamp ? m_checkedStamp : QString();
}

void FileStorage::execute(const QString &sql)
{
    if (!m_db)
        throw Error(ErrInternal, QStringLiteral("The database is closed."));
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), &stmt, &next);
        if (rc != SQLITE_OK) {
            if ((rc & 0xff) == SQLITE_ERROR)
                throw Error(ErrSyntax, QString::fromUtf8(sqlite3_errmsg(m_db)));
            throwSqlite(m_db, rc);
        }
        tail = next;
        if (!stmt)
            continue; // blanks or a comment
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // finalize keeps the connection's message for the description
            sqlite3_finalize(stmt);
            throwSqlite(m_db, rc);
        }
        sqlite3_finalize(stmt);
    }
}

std::unique_ptr<StorageStatement> FileStorage::prepare(const QString &sql)
{
    return std::make_unique<FileStatement>(m_db, sql);
}

Statement FileStorage::statement(const QString &sql)
{
    if (Statement::prepareObserver)
        Statement::prepareObserver(sql);
    return Statement(prepare(sql));
}

void FileStorage::run(const QString &sql)
{
    executeObserved(*this, sql);
}

qint64 FileStorage::insertRow(const QString &sql, const QList<QVariant> &values)
{
    Statement st = statement(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        st.bind(int(i) + 1, values.at(i));
    st.run();
    return sqlite3_last_insert_rowid(m_db);
}

qint64 FileStorage::changes()
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 FileStorage::changeStamp()
{
    // Moves with every commit of another connection, never with this one's.
    Statement st = statement(QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.int64(0) : 0;
}

int FileStorage::userVersion()
{
    Statement st = statement(QStringLiteral("PRAGMA user_version"));
    return st.step() ? int(st.int64(0)) : 0;
}

void FileStorage::setUserVersion(int version)
{
    // A pragma takes no bound values; the number is formatted, never user text.
    run(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void FileStorage::begin()
{
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so
    // the store itself never fails half-way for a lock.
    run(QStringLiteral("BEGIN IMMEDIATE"));
}

void FileStorage::commit()
{
    run(QStringLiteral("COMMIT"));
}

void FileStorage::rollback() noexcept
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

sqlite3 *fileHandle(const Database &db)
{
    if (!db.isOpen())
        return nullptr;
    const auto *file = dynamic_cast<const FileStorage *>(&db.storage());
    return file ? file->handle() : nullptr;
}

} // namespace engine

// Offered to Database::open for every path that is no server's address, as
// the program starts; the linker keeps this object by its name (see
// CMakeLists.txt).
extern "C" {
extern const bool velmoraFileStorage;
const bool velmoraFileStorage = engine::registerStorage(
    engine::StorageWhere::File,
    {[](const QString &path, const QString &password, const engine::Database::OpenCheck &check) {
         engine::FileStorage::OpenOptions options;
         options.check = check;
         return engine::FileStorage::open(path, password, options);
     },
     [](const QString &path, const QString &password) {
         return engine::FileStorage::create(path, password, true, 0666);
     }});
}
