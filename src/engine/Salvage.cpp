#include "engine/Salvage.h"

#include "engine/Database.h"
#include "engine/RecordLocks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <optional>
#include <unistd.h>

namespace engine {

namespace {

constexpr int kBatch = 500;
constexpr qint64 kPageSize = 1024;
constexpr qint64 kMaxRowid = std::numeric_limits<qint64>::max();

QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool isDamage(const Error &e)
{
    return e.number() == ErrDatabaseDamaged;
}

struct SchemaEntry {
    QString type, name, sql;
};

[[noreturn]] void throwErrno(const QString &what, const QString &path, int err)
{
    const int number = err == ENOSPC ? ErrDiskFull : (err == EACCES || err == EPERM || err == EROFS) ? ErrReadOnly : ErrIo;
    throw Error(number, QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

void syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        throwErrno(QStringLiteral("Cannot open"), path, errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throwErrno(QStringLiteral("Cannot write"), path, err);
}

} // namespace

// Reaches the private openers of Database (it names this class its friend).
class Salvage {
public:
    static std::unique_ptr<Database> openSource(const QString &path, const QString &password)
    {
        // No shared lock (a repair holds the side file exclusively) and no page
        // checks: damage is what this reader is for.
        Database::OpenOptions options;
        options.takeLock = false;
        options.checkPages = false;
        options.quickCheck = false;
        return Database::openWith(path, password, options);
    }

    static std::unique_ptr<Database> openCopy(const QString &path, const QString &password)
    {
        Database::OpenOptions options;
        options.takeLock = false;
        return Database::openWith(path, password, options);
    }

    static std::unique_ptr<Database> createDestination(const QString &path, const QString &password)
    {
        return Database::createWith(path, password, false);
    }
};

namespace {

// Copies one table in row id order, keeping the row ids. A read that meets a
// damaged page gives up the rows it cannot reach: it jumps ahead (doubling the
// step) until a read works again, then bisects back to the first row id that
// can be read after the damage.
class TableCopier {
public:
    TableCopier(Database &source, Database &destination, const QString &table)
        : m_src(source), m_dst(destination), m_table(table)
    {
        m_columns = m_src.columns(table);
        QStringList fields{QStringLiteral("rowid")};
        QStringList marks{QStringLiteral("?")};
        for (const QString &c : std::as_const(m_columns)) {
            fields << quoted(c);
            marks << QStringLiteral("?");
        }
        m_select = QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid LIMIT ?2")
                       .arg(fields.join(QStringLiteral(", ")), quoted(table));
        m_insert.emplace(m_dst.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(quoted(table), fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))));
    }

    void run(qint64 *copied, qint64 *lost)
    {
        qint64 next = std::numeric_limits<qint64>::min();
        qint64 lastGood = 0; // row ids start at 1
        for (;;) {
            bool damagedHere = false;
            int rows = 0;
            try {
                Statement select = m_src.prepare(m_select);
                select.bind(1, next).bind(2, kBatch);
                while (select.step()) {
                    const qint64 rowid = select.int64(0);
                    copyRow(select);
                    ++*copied;
                    ++rows;
                    lastGood = rowid;
                    if (rowid == kMaxRowid)
                        return;
                    next = rowid + 1;
                }
            } catch (const Error &e) {
                if (!isDamage(e))
                    throw;
                damagedHere = true;
            }
            if (!damagedHere) {
                if (rows < kBatch)
                    return; // end of the table
                continue;
            }
            const std::optional<qint64> resume = skipDamage(next);
            // Row ids of these tables are dense (1, 2, 3, ... as rows were
            // added), so the gap between the last row read before the damage and
            // the first one after it is a fair count of the rows lost.
            if (resume) {
                *lost += qMax<qint64>(1, *resume - lastGood - 1);
                next = *resume;
            } else {
                *lost += qMax<qint64>(1, tailEstimate(lastGood));
                return;
            }
        }
    }

private:
    void copyRow(const Statement &select)
    {
        m_insert->reset();
        for (int i = 0; i <= m_columns.size(); ++i)
            m_insert->bind(i + 1, select.value(i));
        m_insert->run();
    }

    // Reads the first row at or after `from`, fields and all.
    enum class Probe { Row, End, Damaged };
    Probe probe(qint64 from, qint64 *rowid)
    {
        try {
            Statement select = m_src.prepare(m_select);
            select.bind(1, from).bind(2, 1);
            if (!select.step())
                return Probe::End;
            *rowid = select.int64(0);
            return Probe::Row;
        } catch (const Error &e) {
            if (!isDamage(e))
                throw;
            return Probe::Damaged;
        }
    }

    // Where reading can go on after the damage met at `from`: the first
    // readable row id, or nothing when the damage runs to the end of the table.
    std::optional<qint64> skipDamage(qint64 from)
    {
        qint64 bad = from; // a start that meets damage
        qint64 good = 0;   // a start that reads
        Probe goodResult = Probe::Damaged;
        qint64 goodRowid = 0;
        // Row ids of these tables are positive: a read from the very start
        // that failed jumps on from 0.
        qint64 base = qMax<qint64>(from, 0);
        for (qint64 step = 1;; step = step < (qint64(1) << 61) ? step * 2 : step) {
            const qint64 at = (base > kMaxRowid - step) ? kMaxRowid : base + step;
            qint64 rowid = 0;
            const Probe result = probe(at, &rowid);
            if (result != Probe::Damaged) {
                good = at;
                goodResult = result;
                goodRowid = rowid;
                break;
            }
            bad = base = at;
            if (at == kMaxRowid)
                return std::nullopt;
        }
        // Bisect: the smallest start after `bad` that reads.
        while (bad < good - 1) {
            const qint64 mid = std::midpoint(bad, good);
            qint64 rowid = 0;
            const Probe result = probe(mid, &rowid);
            if (result == Probe::Damaged) {
                bad = mid;
            } else {
                good = mid;
                goodResult = result;
                goodRowid = rowid;
            }
        }
        if (goodResult == Probe::End)
            return std::nullopt;
        return goodRowid;
    }

    // The damage runs to the end of the table: the table's indexes still know
    // its largest row id when they are readable.
    qint64 tailEstimate(qint64 lastGood)
    {
        Statement indexes = m_src.prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE"));
        indexes.bind(1, m_table);
        QStringList names;
        while (indexes.step())
            names << indexes.text(0);
        for (const QString &index : std::as_const(names)) {
            try {
                Statement max = m_src.prepare(QStringLiteral("SELECT max(rowid) FROM %1 INDEXED BY %2")
                                                  .arg(quoted(m_table), quoted(index)));
                if (max.step() && !max.isNull(0))
                    return max.int64(0) - lastGood;
            } catch (const Error &e) {
                if (!isDamage(e) && e.number() != ErrSyntax)
                    throw;
            }
        }
        return 1;
    }

    Database &m_src;
    Database &m_dst;
    QString m_table;
    QStringList m_columns;
    QString m_select;
    std::optional<Statement> m_insert;
};

} // namespace

CompactReport compactDatabase(const QString &source, const QString &destination, const QString &password)
{
    if (QFileInfo::exists(destination))
        throw Error(ErrInternal, QStringLiteral("Database '%1' already exists.").arg(destination));
    QList<SchemaEntry> schema;
    int userVersion = 0;
    auto readSchema = [&](const QString &path) {
        std::unique_ptr<Database> db;
        try {
            db = Salvage::openSource(path, password);
            schema.clear();
            Statement select = db->prepare(QStringLiteral(
                "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                "ORDER BY rowid"));
            while (select.step())
                schema.append({select.text(0), select.text(1), select.text(2)});
            userVersion = db->userVersion();
        } catch (const Error &e) {
            if (!isDamage(e))
                throw;
            db.reset();
        }
        return db;
    };
    std::unique_ptr<Database> src = readSchema(source);

    // The storage refuses every page of a file that is shorter than its header
    // says (a copy cut short), even the pages that are there. A copy lengthened
    // with empty pages reads, the missing pages as damage. The lengthening is a
    // hole in the file: it takes no disk space.
    const QString lengthened = destination + QStringLiteral(".source");
    struct RemoveLengthened {
        const QString &path;
        ~RemoveLengthened()
        {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
    } removeLengthened{lengthened};
    const qint64 size = QFileInfo(source).size();
    if (!src && size >= kPageSize) {
        QFile::remove(lengthened);
        QFile original(source);
        if (!original.copy(lengthened))
            throw Error(ErrIo, QStringLiteral("Cannot copy '%1': %2").arg(source, original.errorString()));
        QFile::setPermissions(lengthened, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray native = QFile::encodeName(lengthened);
        for (qint64 length = 2 * size; !src && length <= 16 * size; length *= 2) {
            if (::truncate(native.constData(), length - length % kPageSize) != 0)
                break;
            src = readSchema(lengthened);
        }
    }
    if (!src)
        throw Error(ErrDatabaseDamaged, QStringLiteral("Cannot open database '%1'. It may not be a database that your "
                                                       "application recognizes, or the file may be corrupt.")
                                            .arg(source));

    CompactReport report;
    std::unique_ptr<Database> dst = Salvage::createDestination(destination, password);
    try {
        {
            WriteTransaction tx(*dst);
            for (const SchemaEntry &e : std::as_const(schema))
                if (e.type == QLatin1String("table"))
                    dst->execute(e.sql);
            for (const SchemaEntry &e : std::as_const(schema)) {
                if (e.type != QLatin1String("table"))
                    continue;
                TableCopier(*src, *dst, e.name).run(&report.rowsCopied, &report.rowsLost);
                report.tables << e.name;
            }
            // Indexes after the rows: built in one pass, and a damaged index
            // page of the source costs nothing.
            for (const SchemaEntry &e : std::as_const(schema))
                if (e.type == QLatin1String("index"))
                    dst->execute(e.sql);
            for (const SchemaEntry &e : std::as_const(schema))
                if (e.type != QLatin1String("table") && e.type != QLatin1String("index"))
                    dst->execute(e.sql);
            dst->setUserVersion(userVersion);
            tx.commit();
        }
        dst->close();
    } catch (...) {
        dst->close();
        QFile::remove(destination);
        QFile::remove(destination + QStringLiteral("-journal"));
        throw;
    }
    return report;
}

RepairReport repairDatabase(const QString &givenPath, const QString &password,
                            const std::function<void(int step)> &stepHook)
{
    auto step = [&](int n) {
        if (stepHook)
            stepHook(n);
    };
    if (!QFileInfo::exists(givenPath))
        throw Error(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(givenPath));
    // Work on the real file: renaming over a link would replace the link, not the file.
    const QString path = QFileInfo(givenPath).canonicalFilePath();
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // The copy is "Temp.mdb" beside the file, unless that is the file itself.
    QString tempPath = QDir(folder).filePath(QStringLiteral("Temp.mdb"));
    if (QFileInfo(tempPath).absoluteFilePath() == info.absoluteFilePath())
        tempPath = QDir(folder).filePath(QStringLiteral("Temp.repair.mdb"));

    step(1);
    int lockFd = -1;
    if (!RecordLocks::tryExclusive(Database::lockFilePath(path), &lockFd))
        throw Error(ErrFileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(path));
    struct LockGuard {
        int fd;
        ~LockGuard() { RecordLocks::releaseExclusive(fd); }
    } guard{lockFd};

    step(2);
    // A journal left beside an old copy would be played into the new one.
    for (const QString &stale : {tempPath, tempPath + QStringLiteral("-journal")})
        if (QFileInfo::exists(stale) && !QFile::remove(stale))
            throwErrno(QStringLiteral("Cannot delete"), stale, errno);
    RepairReport report;
    report.compact = compactDatabase(path, tempPath, password);

    step(3);
    {
        std::unique_ptr<Database> copy = Salvage::openCopy(tempPath, password);
        qint64 rows = 0;
        for (const QString &table : std::as_const(report.compact.tables))
            rows += copy->rowCount(table);
        const QString verdict = copy->integrityCheck();
        if (verdict != QLatin1String("ok") || rows != report.compact.rowsCopied)
            throw Error(ErrDatabaseDamaged, QStringLiteral("The repaired copy of '%1' does not check out: %2")
                                                .arg(path, verdict == QLatin1String("ok") ? QStringLiteral("row counts differ")
                                                                                          : verdict));
    }
    syncPath(tempPath, false);

    step(4);
    // A second name for the damaged original: the path never goes missing.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".damaged-") + stamp + QStringLiteral("-%1").arg(n);
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0) {
        const int err = errno;
        // Some network shares have no hard links: a full copy keeps it just as well.
        if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EXDEV && err != EMLINK)
            throwErrno(QStringLiteral("Cannot keep a backup of"), path, err);
        if (!QFile::copy(path, backup))
            throwErrno(QStringLiteral("Cannot keep a backup of"), path, EIO);
        syncPath(backup, false);
    }
    report.backupPath = backup;
    // Whatever journal the original had belongs with it, not with the copy.
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) &&
        ::rename(QFile::encodeName(journal).constData(), QFile::encodeName(backup + QStringLiteral("-journal")).constData()) != 0)
        throwErrno(QStringLiteral("Cannot move"), journal, errno);
    syncPath(folder, true);

    step(5);
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        throwErrno(QStringLiteral("Cannot replace"), path, errno);
    syncPath(folder, true);
    return report;
}

} // namespace engine
