#pragma once

#include "engine/Error.h"
#include "engine/Statement.h"

#include <QString>
#include <functional>
#include <memory>

namespace engine {

class RecordLocks;
class Storage;
class TableRecordset;
class QueryDef;

/// One open, password-protected database file.
///
/// The file is opened shared and read-write: several copies of the program may
/// have it open at once. A file this account may only read (the file, or the
/// folder its journal is written in, cannot be written; or its records cannot
/// be locked, see RecordLocks) is opened read-only instead, for browsing:
/// readOnly() says so, and every write is refused with 3027. Journal mode
/// DELETE with synchronous=EXTRA (the file may sit in a network folder, where
/// WAL does not work; EXTRA syncs the folder once a commit has removed its
/// journal, so a power cut right after keeps the commit) and a busy timeout,
/// so short overlapping writes from other copies wait instead of failing.
/// Damage met while it is in use (3049) is said in words and leaves the file
/// unvouched for (see StorageDamage.h).
/// While it is open the object holds a shared lock on the side file
/// "<path>.lck", which a repair must take exclusively, and the record locks
/// of this connection live on the same side file (see RecordLocks).
///
/// A path that is a PostgreSQL connection URI ("postgresql://...", see
/// ServerAddress.h) opens a database on that server instead: the same
/// tables, cursors, record locks and error numbers, with the server as the
/// storage. There the tables carry a row id column of their own, the record
/// locks are the session's advisory locks (freed however the connection
/// ends), nothing is checked or repaired at open, and a lost connection is
/// made again by the next call (see server::ServerConnection).
///
/// The database stands on a Storage (Storage.h): the file storage
/// (src/filestorage/) or the server's (src/serverstorage/), each of which
/// makes the Database objects of its own paths.
class Database {
public:
    /// A database on `storage`, open; made by the storage's opener.
    Database(std::unique_ptr<Storage> storage, const QString &path, const QString &readOnlyReason = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    /// Opens an existing file. Never creates one.
    /// Throws Error:
    ///  - 3024 when no file is at `path`;
    ///  - 3049 when the file is damaged (0 bytes, a size that is not a whole number
    ///    of pages, a schema whose pages do not read whole, a damaged page found by
    ///    the quick check, or a damaged first page that can be told apart from a
    ///    wrong password);
    ///  - 3031 for a wrong password or a file that is not one of ours;
    ///  - 3045 while a repair holds the file;
    ///  - 3027 when a read-only file has a journal left by a crashed writer
    ///    (only a copy that may write can roll it back);
    ///  - 3051 when `path`, or the journal beside it, is not a regular file
    ///    reached by its own name (a link, a FIFO, a device, a folder; a
    ///    journal with a second name): nothing is opened, made or written
    ///    through it (see StorageVfs.h for the files the storage opens later);
    ///  - 3218 when another copy keeps it busy past the busy timeout;
    ///  - 3043 / 3027 / 3000 for other failures.
    /// On a server (`path` a connection URI; `password` is used when the URI
    /// and libpq's own sources, ~/.pgpass or a service file, give none):
    ///  - 3043 when the server cannot be reached;
    ///  - 3031 when it refuses the login;
    ///  - 3151 when it has no database of that name.
    /// A first page torn by a crash while a "-journal" file exists is retried once,
    /// so the storage can roll the journal back.
    ///
    /// The quick check reads every page: a few milliseconds on the shipped file,
    /// seconds on a table of a million rows. A file is not read again while it
    /// is exactly as it was when a check last found it sound:
    /// `check.checkedStamp` is what checkedStamp() said then. Any write (of this
    /// program or any other, even one that puts the old times back) changes the
    /// stamp.
    ///
    /// `check.checking`, when set, is called as the quick check starts and
    /// every 50 ms while it runs (the check then runs on a thread of its own),
    /// so a program can keep a window painting. It must not use the database
    /// being opened; an exception it throws stops the check and ends the open.
    ///
    /// `check.deferLarge` opens a file larger than `check.checkAtOpenUpTo`
    /// that no check vouches for without reading it through: checkPending()
    /// then says so, and the caller runs the check on a connection of its own
    /// (an open without deferLarge) before it writes, and hands its verdict on
    /// with adoptCheck(). `check.skip` leaves the check out altogether: for a
    /// second connection of a program that opened (and checks) the file on
    /// its first.
    struct OpenCheck {
        QString checkedStamp;
        qint64 checkAtOpenUpTo = qint64(32) << 20;
        std::function<void()> checking;
        bool deferLarge = false;
        bool skip = false;
    };
    static std::unique_ptr<Database> open(const QString &path, const QString &password,
                                          const OpenCheck &check);
    static std::unique_ptr<Database> open(const QString &path, const QString &password);
    /// Something that opens another connection to this database, on any
    /// thread, as open(path(), `password`, `check`) does, without deriving
    /// the file's key again where this connection derived it (a file
    /// replaced since, under another salt, is opened with `password`). It
    /// holds what it needs: this connection may close before it runs.
    std::function<std::unique_ptr<Database>()> opener(const QString &password, const OpenCheck &check) const;

    /// The file's stamp (its path, device, inode, size and change times) while
    /// it is exactly as a check found it sound: checked at this open, or
    /// unchanged since the check that `check.checkedStamp` records, with no
    /// write of any kind since (this copy's own writes included) and none left
    /// unfinished (no "-journal" beside it). Empty otherwise, so that the next
    /// open reads the file through. Kept by the caller for the next open (see OpenCheck).
    QString checkedStamp() const;
    /// True while the check this open left out (OpenCheck::deferLarge) has not
    /// vouched for the file: adoptCheck() ends it.
    bool checkPending() const;
    /// Takes the verdict of a check that another connection ran on the same
    /// file: `stamp` is that connection's checkedStamp(). The file then counts
    /// as checked (checkedStamp() vouches for it while it stays as it was);
    /// an empty stamp (the file changed while the check read it) ends the
    /// wait and vouches for nothing.
    void adoptCheck(const QString &stamp);
    /// The stamp of the file at `path` as it is now (what checkedStamp() holds
    /// for a file a check found sound); empty when there is no file.
    static QString stampOf(const QString &path);

    /// Creates a new, empty encrypted file. Throws Error if a file is already there.
    /// On a server the database must exist: it is opened, and refused (3000)
    /// when it holds any table of the format already.
    static std::unique_ptr<Database> create(const QString &path, const QString &password);

    /// Closes the connection, drops every record lock and the shared file lock. Idempotent.
    void close();
    bool isOpen() const { return m_storage != nullptr; }

    /// True for a database on a server.
    bool onServer() const { return m_storage && m_onServer; }
    /// The storage it stands on; throws 3000 once the database is closed.
    Storage &storage() const;

    /// Opened read-only: records can be read but not corrected, added or deleted (3027).
    bool readOnly() const { return !m_readOnlyReason.isEmpty(); }
    /// Why the file is open read-only, as a sentence for the user; empty when it is not.
    QString readOnlyReason() const { return m_readOnlyReason; }

    /// The file's path, or the server's address without its password.
    QString path() const { return m_path; }

    /// Runs SQL text that takes no values (schema statements, pragmas).
    void execute(const QString &sql);
    /// Prepares a statement on this connection.
    Statement prepare(const QString &sql);
    /// Runs an INSERT of one row (values bound in order) and returns the new row's id.
    qint64 insertRow(const QString &sql, const QList<QVariant> &values);
    /// Rows changed by the last INSERT, UPDATE or DELETE of this connection.
    qint64 changes();

    int userVersion();
    void setUserVersion(int version);

    /// "ok" or the storage's list of problems.
    QString integrityCheck();
    /// Row count of `table` (the name is checked against the schema, never spliced unchecked).
    qint64 rowCount(const QString &table);
    /// True when `table` exists.
    bool hasTable(const QString &table);
    /// A number that moves whenever another connection (another copy of the
    /// program, the copy tool) has changed the database since this one last
    /// looked: cheap enough to ask each time a window comes to the front. For
    /// a file it is the storage's data version; on a server the rows written
    /// to the database's tables, as the server's statistics count them.
    qint64 changeStamp();
    /// Column names of `table`, in schema order. Throws 3078 when there is no such table.
    QStringList columns(const QString &table);

    /// Record locks held by this connection (see RecordLocks).
    RecordLocks &locks();

    /// The side file that carries the shared open lock and the record locks.
    static QString lockFilePath(const QString &databasePath);

private:
    QString m_path;
    QString m_readOnlyReason;
    bool m_onServer = false;
    std::unique_ptr<Storage> m_storage;
};

/// A kind of storage: what opens and creates a Database on it.
struct StorageKind {
    std::function<std::unique_ptr<Database>(const QString &path, const QString &password,
                                            const Database::OpenCheck &check)>
        open;
    std::function<std::unique_ptr<Database>(const QString &path, const QString &password)> create;
};

/// Where a path leads: a connection URI to a server, else a file.
enum class StorageWhere { File, Server };
/// Offers a storage (Storage.h) for the paths of `where`: a storage
/// library does it once, as the program starts.
bool registerStorage(StorageWhere where, StorageKind kind);

/// A write transaction (BEGIN IMMEDIATE ... COMMIT; on a server BEGIN ...
/// COMMIT). Rolls back on destruction unless committed. Kept only for the
/// duration of one store or delete.
class WriteTransaction {
public:
    explicit WriteTransaction(Database &db);
    ~WriteTransaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace engine
