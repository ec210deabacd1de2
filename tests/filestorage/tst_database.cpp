// Opening and creating database files, statements and transactions.
#include "engine/Database.h"
#include "filestorage/FileStorage.h"
#include "filestorage/StorageDamage.h"
#include "engine/Schema.h"
#include "engine/RecordLocks.h"
#include "filestorage/FileLocks.h"
#include "support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Keys start at 10000, so 3000 rows use 10000 through 12999, and the State values repeat every 77
// rows.
QList<ZipRow> manyRows(int count)
{
    QList<ZipRow> rows;
    for (int i = 0; i < count; ++i)
        rows << ZipRow{QString::number(10000 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State %1").arg(i % 77),
                       QString(), QStringLiteral("Note of row %1, long enough to fill pages").arg(i)};
    return rows;
}

// QVERIFY in a void helper only returns from the helper, so the calling test goes on after a
// failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns an empty array when the file is missing or cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns 0 when the open succeeds, since the opened database is dropped at once, and otherwise
// the Error's number. description is filled only on failure and only when given.
int openError(const QString &path, const QString &pw, QString *description = nullptr)
{
    try {
        engine::Database::open(path, pw);
        return 0;
    } catch (const engine::Error &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
}

} // namespace

// m_healthy is built once for the whole case; tests that write or damage a file work on copies
// made by copyOfHealthy.
class TstDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_healthy;

    // QFile::copy does not overwrite, so any earlier copy is removed first. The permissions are
    // set so that the owner can write to the copy.
    QString copyOfHealthy(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QFile::copy(m_healthy, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // ZipCodeE ends up with the 3000 rows, as the rowCount checks in schemaQueries and
        // writeTransactionRollsBackUnlessCommitted show.
        m_healthy = makeDatabase(m_dir.filePath(QStringLiteral("healthy.mdb")), manyRows(50), manyRows(3000));
    }

    void open_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<int>("expected"); // 0: opens

        QTest::addRow("healthy") << "healthy" << true << 0;
        QTest::addRow("missing") << "missing" << true << 3024;
        QTest::addRow("zero bytes") << "empty" << true << 3049;
        // A wrong password gets the same 3031 as bytes that were never an encrypted database.
        QTest::addRow("wrong password") << "healthy" << false << 3031;
        // Bytes that no password authenticates are not ours: never repaired.
        QTest::addRow("random bytes") << "random" << true << 3031;
        QTest::addRow("plain sqlite file") << "plain" << true << 3031;
        QTest::addRow("damaged table page") << "table page" << true << 3049;
        QTest::addRow("damaged index page") << "index page" << true << 3049;
        QTest::addRow("damaged first page") << "first page" << true << 3049;
        // When the password is wrong as well, damage cannot be told apart from a bad password, so
        // 3031 wins over 3049.
        QTest::addRow("damaged first page, wrong password") << "first page" << false << 3031;
        QTest::addRow("size not whole pages") << "ragged" << true << 3049;
        QTest::addRow("size not whole pages, wrong password") << "ragged" << false << 3031;
    }

    void open()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, rightPassword);
        QFETCH(int, expected);

        // Every fixture other than the healthy file is removed first, so a file left by another
        // row cannot leak in, and "missing" has no file at all.
        const QString path = fixture == QLatin1String("healthy") ? m_healthy : m_dir.filePath(fixture + QStringLiteral(".mdb"));
        if (path != m_healthy)
            QFile::remove(path);
        if (fixture == QLatin1String("empty")) {
            writeFile(path, {});
        } else if (fixture == QLatin1String("random")) {
            // Eight pages of noise from a fixed seed, so every run writes the same bytes;
            // fillRange takes 32-bit words, hence size / 4.
            QByteArray bytes(8 * kPageSize, '\0');
            QRandomGenerator gen(42);
            gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            writeFile(path, bytes);
        } else if (fixture == QLatin1String("plain")) {
            // A valid but unencrypted SQLite database, which no password authenticates.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES ('plain')", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else if (fixture == QLatin1String("table page") || fixture == QLatin1String("index page")) {
            copyOfHealthy(fixture + QStringLiteral(".mdb"));
            // The leaf pages of the ZipCodeE table or of its CityState index. The middle one is
            // damaged, for example page entry 5 of 10.
            const auto pages = fixture == QLatin1String("table page")
                                   ? pagesOfType(path, TableLeaf, QStringLiteral("ZipCodeE"))
                                   : pagesOfType(path, IndexLeaf, QStringLiteral("ZipCodeE_CityState"));
            QVERIFY(pages.size() > 4);
            damagePage(path, pages.at(pages.size() / 2).number);
        } else if (fixture == QLatin1String("first page")) {
            copyOfHealthy(fixture + QStringLiteral(".mdb"));
            damagePage(path, 1, 300, 200);
        } else if (fixture == QLatin1String("ragged")) {
            copyOfHealthy(fixture + QStringLiteral(".mdb"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            // Appending 100 bytes leaves the size short of a whole number of kPageSize pages.
            f.write(QByteArray(100, 'x'));
        }

        const QString pw = rightPassword ? password() : QStringLiteral("not the password");
        QString description;
        QCOMPARE(openError(path, pw, &description), expected);
        if (expected != 0) {
            QVERIFY(!description.isEmpty());
            // Neither the right password nor the one tried may appear in an error message.
            QVERIFY(!description.contains(password()));
            QVERIFY(!description.contains(pw));
        }
        // For a missing or damaged file the message names the path, so the user knows which file
        // is at fault.
        if (expected == 3024 || expected == 3049)
            QVERIFY2(description.contains(path), qPrintable(description));
        if (expected == 3031)
            QCOMPARE(description, QStringLiteral("Not a valid password, or the file is damaged."));
    }

    // A file is read through by the quick check only when it changed since a
    // check found it sound; any write, even one that puts the old
    // modification time back, brings the check back.
    void quickCheckLeftOutOnlyWhileUnchanged()
    {
        // The list is static so that the captureless lambda below can append to it.
        static QStringList prepared;
        prepared.clear();
        engine::Statement::prepareObserver = [](const QString &sql) { prepared << sql; };
        // Restore clears the observer when the function returns, including the early return of a
        // failed QCOMPARE, so later tests are not observed.
        struct Restore {
            ~Restore() { engine::Statement::prepareObserver = nullptr; }
        } restore;
        const auto checked = [] { return prepared.contains(QStringLiteral("PRAGMA quick_check")); };
        const QString path = copyOfHealthy(QStringLiteral("stamped.mdb"));
        engine::Database::OpenCheck large;
        large.checkAtOpenUpTo = 0; // every file counts as large

        QString stamp;
        {
            auto db = engine::Database::open(path, password(), large);
            QVERIFY(checked());
            stamp = db->checkedStamp();
            // The stamp contains the file's absolute path, which is why the twin copy below is not
            // vouched for by it.
            QVERIFY(stamp.contains(QFileInfo(path).absoluteFilePath()));
            // An unfinished write of some copy: not known sound.
            writeFile(path + QStringLiteral("-journal"), {});
            QCOMPARE(db->checkedStamp(), QString());
            QFile::remove(path + QStringLiteral("-journal"));
            QCOMPARE(db->checkedStamp(), stamp);
        }
        // Reopening with the stamp kept from the earlier session.
        large.checkedStamp = stamp;
        prepared.clear();
        engine::Database::open(path, password(), large);
        QVERIFY(!checked()); // unchanged: not read through again

        // So is a small one: the stamp vouches for it whatever its size.
        prepared.clear();
        engine::Database::OpenCheck small;
        small.checkedStamp = stamp;
        engine::Database::open(path, password(), small);
        QVERIFY(!checked());

        // Left for later: a large file that no check vouches for opens
        // without being read through, and takes the verdict of the check
        // another connection runs; a second connection may leave it out.
        {
            const QString later = copyOfHealthy(QStringLiteral("later.mdb"));
            engine::Database::OpenCheck deferred;
            deferred.checkAtOpenUpTo = 0;
            deferred.deferLarge = true;
            prepared.clear();
            auto db = engine::Database::open(later, password(), deferred);
            QVERIFY(!checked());
            QVERIFY(db->checkPending());
            QCOMPARE(db->checkedStamp(), QString());
            // The checker opens with the default OpenCheck and reads the file through, as the next
            // line confirms.
            auto checker = engine::Database::open(later, password());
            QVERIFY(checked());
            QVERIFY(!checker->checkedStamp().isEmpty());
            // Adopting the checker's stamp ends the pending state, and this connection now holds
            // the same stamp.
            db->adoptCheck(checker->checkedStamp());
            QVERIFY(!db->checkPending());
            QCOMPARE(db->checkedStamp(), checker->checkedStamp());
            engine::Database::OpenCheck second;
            // skip leaves the check out entirely.
            second.skip = true;
            prepared.clear();
            engine::Database::open(later, password(), second);
            QVERIFY(!checked());
        }
        // The stamp of another file with the same bytes does not count.
        const QString twin = copyOfHealthy(QStringLiteral("twin.mdb"));
        prepared.clear();
        // large still carries the stamp of path, which does not match the twin.
        engine::Database::open(twin, password(), large);
        QVERIFY(checked());

        // Damage written behind the program's back, the old times put back.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        // The sleep makes the damaging write land at a later time than before.stat recorded;
        // utimensat then puts the old access and modification times back.
        QTest::qSleep(20);
        const auto pages = pagesOfType(path, TableLeaf, QStringLiteral("ZipCodeE"));
        damagePage(path, pages.at(pages.size() / 2).number);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        prepared.clear();
        try {
            engine::Database::open(path, password(), large);
            // Reached only if open accepted the damaged file.
            QFAIL("the damaged file opened");
        } catch (const engine::Error &e) {
            QCOMPARE(e.number(), 3049);
        }
        // The check ran despite the restored times, and it found the damage.
        QVERIFY(checked());
    }

    // The stamp kept at close vouches only for the file as a check found it:
    // once anyone wrote to it while the program ran, the next open reads it
    // through, so damage written meanwhile is found.
    void stampAtCloseOnlyForTheCheckedFile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addRow("nothing written") << "nothing";
        QTest::addRow("damage written by another program") << "damage";
        QTest::addRow("a row stored by this copy") << "own write";
    }

    void stampAtCloseOnlyForTheCheckedFile()
    {
        QFETCH(QString, meanwhile);
        // Every row reuses closing.mdb; copyOfHealthy replaces it with a fresh copy.
        const QString path = copyOfHealthy(QStringLiteral("closing.mdb"));
        engine::Database::OpenCheck large;
        large.checkAtOpenUpTo = 0; // every file counts as large
        QString atClose;
        {
            auto db = engine::Database::open(path, password(), large);
            // No stamp was given and checkAtOpenUpTo is 0, so the file was read through at open
            // and got a stamp.
            QVERIFY(!db->checkedStamp().isEmpty());
            if (meanwhile == QLatin1String("damage")) {
                const auto pages = pagesOfType(path, TableLeaf, QStringLiteral("ZipCodeE"));
                damagePage(path, pages.at(pages.size() / 3).number);
            } else if (meanwhile == QLatin1String("own write")) {
                // A write through this connection also voids the stamp.
                db->execute(QStringLiteral("UPDATE ZipCodeE SET Note = 'changed' WHERE rowid = 1"));
            }
            atClose = db->checkedStamp();
        }
        // The stamp at close stays non-empty only when nothing was written.
        QCOMPARE(atClose.isEmpty(), meanwhile != QLatin1String("nothing"));
        large.checkedStamp = atClose;
        int error = 0;
        try {
            engine::Database::open(path, password(), large);
        } catch (const engine::Error &e) {
            error = e.number();
        }
        // With an empty stamp the next open reads the file through: after the own write it opens,
        // and after the damage it fails with 3049.
        QCOMPARE(error, meanwhile == QLatin1String("damage") ? 3049 : 0);
    }

    // The check at open reports that it goes on, and the report may stop it.
    // A disk that damages a large file without any write its stamp would
    // show: the stamp at open vouches for it, so nothing reads it through.
    // Damage met by this connection, or found by the check at the open of
    // another one, leaves the file unvouched for from then on, and is said in
    // words that name the file.
    void damageFoundLaterUnvouchesTheFile_data()
    {
        QTest::addColumn<bool>("byAnotherOpen");
        QTest::addRow("met in use") << false;
        QTest::addRow("found by another connection's check") << true;
    }

    void damageFoundLaterUnvouchesTheFile()
    {
        QFETCH(bool, byAnotherOpen);
        // forget() is called at both ends of the test so that each data row starts and ends in the
        // same state.
        engine::storagedamage::forget();
        const QString path = copyOfHealthy(QStringLiteral("unvouched.mdb"));
        const auto pages = pagesOfType(path, TableLeaf, QStringLiteral("ZipCodeE"));
        damagePage(path, pages.at(pages.size() / 2).number);
        engine::Database::OpenCheck large;
        // The stamp is taken after the damage, so it vouches for the damaged file and open does
        // not read it through.
        large.checkedStamp = engine::Database::stampOf(path);
        large.checkAtOpenUpTo = 0;
        QStringList told;
        engine::storagedamage::setObserver([&told](const QString &file) { told << file; });
        auto db = engine::Database::open(path, password(), large);
        QCOMPARE(db->checkedStamp(), large.checkedStamp); // not read through: nothing seen yet

        QString description;
        if (byAnotherOpen) {
            // A new connection with the default check reads the file through and finds the damage.
            QCOMPARE(errorOf([&] { engine::Database::open(path, password()); }, &description), 3049);
        } else {
            QCOMPARE(errorOf([&] {
                // Reading every Note reaches the damaged middle page.
                engine::Statement rows = db->prepare(QStringLiteral("SELECT Note FROM ZipCodeE"));
                while (rows.step()) {
                }
            }, &description), 3049);
            QVERIFY2(description.contains(QStringLiteral("The database '%1' is damaged").arg(QFileInfo(path).absoluteFilePath()))
                         && description.contains(QStringLiteral("checks the file and repairs it")),
                     qPrintable(description));
        }
        // The observer is cleared before the checks, since it refers to the local list told.
        engine::storagedamage::setObserver({});
        // Either way the damage is reported once, naming the file.
        QCOMPARE(told.size(), 1);
        // The first connection loses its stamp even when the damage was found by the other
        // connection.
        QCOMPARE(db->checkedStamp(), QString());
        engine::storagedamage::forget();
    }

    void checkReportsProgressAndMayStop()
    {
        const QString path = copyOfHealthy(QStringLiteral("progress.mdb"));
        int calls = 0;
        engine::Database::OpenCheck check;
        // check.checking is called repeatedly while the file is read through.
        check.checking = [&calls] { ++calls; };
        engine::Database::open(path, password(), check);
        QVERIFY(calls > 0);
        // The exception thrown from the callback leaves open itself.
        check.checking = [] { throw std::runtime_error("stop"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, engine::Database::open(path, password(), check));
        QVERIFY(engine::Database::open(path, password())->isOpen()); // nothing is left held
    }

    // A crash in the middle of a commit leaves a torn first page and a hot
    // journal. The journal here is the one the storage itself writes, taken
    // before the commit and completed by hand with its magic number and record
    // count (the storage writes both only when it syncs the journal at commit).
    void tornFirstPageWithJournalIsRolledBack()
    {
        const QString path = copyOfHealthy(QStringLiteral("torn.mdb"));
        const QString journal = path + QStringLiteral("-journal");
        const QStringList before = readTable(path, QStringLiteral("ZipCodeE"));
        QByteArray journalBytes;
        {
            auto db = engine::Database::open(path, password());
            // The transaction is never committed, so leaving the block rolls it back.
            engine::WriteTransaction tx(*db);
            db->execute(QStringLiteral("UPDATE ZipCodeE SET Note = 'changed' WHERE rowid <= 40"));
            db->setUserVersion(99);
            // The journal is read while the transaction is still open, before rollback removes it.
            journalBytes = readFile(journal);
            QVERIFY(journalBytes.size() > 512);
        }
        // After the rollback the journal is gone and the table is unchanged.
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), before);

        // Reads a big-endian 32-bit value from the journal header.
        auto be32 = [&](int at) {
            return (quint32(quint8(journalBytes[at])) << 24) | (quint32(quint8(journalBytes[at + 1])) << 16) |
                   (quint32(quint8(journalBytes[at + 2])) << 8) | quint32(quint8(journalBytes[at + 3]));
        };
        // The journal header holds the sector size at byte 20 and the page size at byte 24.
        const quint32 sector = be32(20);
        const quint32 pageSize = be32(24);
        QCOMPARE(pageSize, quint32(kPageSize));
        // After a header padded to one sector, each record is a page plus 8 bytes. With a 512-byte
        // sector and 4096-byte pages, a journal of 8720 bytes holds (8720 - 512) / 4104 = 2
        // records.
        const quint32 records = quint32((journalBytes.size() - sector) / (pageSize + 8));
        QVERIFY(records >= 2);
        const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        journalBytes.replace(0, 8, magic);
        // The record count goes big-endian into bytes 8 to 11; 3 records become 00 00 00 03.
        for (int i = 0; i < 4; ++i)
            journalBytes[8 + i] = char(records >> (24 - 8 * i));

        // The new first page was half written when the power went, its salt
        // included: the key is derived from the torn salt before the journal
        // is played back, so only a second open can read the file.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // ReadWrite without Truncate overwrites only the first half page with zeros and leaves
            // the rest of the file as it was.
            f.write(QByteArray(kPageSize / 2, '\0'));
        }
        // Without its journal nothing can be read: the salt that derives the key is gone.
        QCOMPARE(openError(path, password()), 3031);
        // The journal is put back, and the next open plays it back over the torn page.
        writeFile(journal, journalBytes);

        auto db = engine::Database::open(path, password());
        // The user version is back to kVersion, not the 99 set inside the rolled-back transaction.
        QCOMPARE(db->userVersion(), engine::schema::kVersion);
        QCOMPARE(db->integrityCheck(), QStringLiteral("ok"));
        db->close();
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), before);
    }

    void createWritesAFileTheStockClientOpens()
    {
        const QString path = m_dir.filePath(QStringLiteral("stock.mdb"));
        {
            auto db = engine::Database::create(path, password());
            db->execute(QStringLiteral("CREATE TABLE t (a TEXT)"));
            engine::Statement insert = db->prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
            insert.bind(1, QStringLiteral("สวัสดี")).run();
        }
        // The new file is a whole number of pages, and it does not start with the plain SQLite
        // header.
        QCOMPARE(QFileInfo(path).size() % kPageSize, 0);
        QVERIFY(!readFile(path).startsWith("SQLite format 3"));
        // Creating over an existing file is refused and leaves it alone.
        const QByteArray bytes = readFile(path);
        // create refuses an existing file, and its bytes stay the same.
        QVERIFY_THROWS_EXCEPTION(engine::Error, engine::Database::create(path, password()));
        QCOMPARE(readFile(path), bytes);

        const QString client = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (client.isEmpty())
            QSKIP("the sqlcipher command-line client is not installed");
        QProcess p;
        p.start(client, {path});
        QVERIFY(p.waitForStarted());
        // The key goes through standard input, never the command line.
        QString pw = password();
        // Single quotes in the password are doubled for the SQL literal, so it's becomes 'it''s'.
        p.write(QStringLiteral("PRAGMA key='%1';\nSELECT a FROM t;\n").arg(pw.replace(QLatin1Char('\''), QLatin1String("''"))).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("สวัสดี"));
    }

    // A second connection opens with the key this one derived, and still
    // opens a file put in the first one's place (another salt) with the password.
    void anotherConnection()
    {
        const QString path = m_dir.filePath(QStringLiteral("another.mdb"));
        // Each call deletes the file and creates a new one, so every file has its own salt.
        auto makeFile = [&](const QString &word) {
            QFile::remove(path);
            auto db = engine::Database::create(path, password());
            db->execute(QStringLiteral("CREATE TABLE t (a TEXT)"));
            db->prepare(QStringLiteral("INSERT INTO t VALUES (?)")).bind(1, word).run();
        };
        // Returns an empty string when the table has no row.
        auto firstWord = [](engine::Database &db) {
            engine::Statement select = db.prepare(QStringLiteral("SELECT a FROM t"));
            return select.step() ? select.text(0) : QString();
        };
        makeFile(QStringLiteral("หนึ่ง"));
        auto db = engine::Database::open(path, password());
        engine::Database::OpenCheck check;
        check.skip = true;
        // opener returns a callable that opens a new connection each time it is called.
        const auto open = db->opener(password(), check);
        QCOMPARE(firstWord(*open()), QStringLiteral("หนึ่ง"));
        db.reset(); // the opener holds what it needs
        QCOMPARE(firstWord(*open()), QStringLiteral("หนึ่ง"));
        makeFile(QStringLiteral("สอง"));
        // The file in the first one's place has a new salt, and the opener still opens it with the
        // password.
        QCOMPARE(firstWord(*open()), QStringLiteral("สอง"));
        // With the wrong password, nothing opens.
        makeFile(QStringLiteral("สาม"));
        auto other = engine::Database::open(path, password());
        const auto wrong = other->opener(QStringLiteral("not the password"), check);
        // The wrong password does not matter while the file keeps the salt whose key this opener
        // took from other.
        QCOMPARE(firstWord(*wrong()), QStringLiteral("สาม"));
        other.reset();
        makeFile(QStringLiteral("สี่"));
        try {
            // Under the new salt the key must come from the password, and the wrong one is
            // refused.
            wrong();
            QFAIL("a file under another salt opened without its password");
        } catch (const engine::Error &e) {
            QCOMPARE(e.number(), int(engine::ErrNotValidPassword));
        }
    }

    void connectionSettingsAndSharedLock()
    {
        auto db = engine::Database::open(m_healthy, password());
        engine::Statement mode = db->prepare(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(mode.step());
        QCOMPARE(mode.text(0), QStringLiteral("delete"));
        engine::Statement sync = db->prepare(QStringLiteral("PRAGMA synchronous"));
        QVERIFY(sync.step());
        QCOMPARE(sync.int64(0), 3); // EXTRA: the folder is synced once the journal is removed
        engine::Statement busy = db->prepare(QStringLiteral("PRAGMA busy_timeout"));
        QVERIFY(busy.step());
        // busy_timeout is in milliseconds; at least five seconds.
        QVERIFY(busy.int64(0) >= 5000);

        int fd = -1;
        // An open connection holds the lock file, so the exclusive lock cannot be taken.
        QVERIFY(!engine::FileLocks::tryExclusive(engine::Database::lockFilePath(m_healthy), &fd));
        db->close();
        db->close(); // idempotent
        // After close the lock is free, and fd receives the descriptor that releaseExclusive
        // needs.
        QVERIFY(engine::FileLocks::tryExclusive(engine::Database::lockFilePath(m_healthy), &fd));
        QCOMPARE(openError(m_healthy, password()), 3045); // a repair holds it
        engine::FileLocks::releaseExclusive(fd);
        QCOMPARE(openError(m_healthy, password()), 0);
    }

    void schemaQueries()
    {
        auto db = engine::Database::open(m_healthy, password());
        QCOMPARE(db->userVersion(), engine::schema::kVersion);
        // Table names are matched regardless of letter case.
        QVERIFY(db->hasTable(QStringLiteral("zipcodee")));
        QVERIFY(!db->hasTable(QStringLiteral("Nope")));
        QCOMPARE(db->columns(QStringLiteral("FormLabel")),
                 QStringList({QStringLiteral("ID"), QStringLiteral("English"), QStringLiteral("Other"), QStringLiteral("FontSize")}));
        QCOMPARE(db->rowCount(QStringLiteral("ZipCodeE")), 3000);
        // The unary plus turns each captureless lambda into a function pointer, so both share one
        // type in the initializer list.
        for (auto call : {+[](engine::Database &d) { d.columns(QStringLiteral("No\"pe")); },
                          +[](engine::Database &d) { d.rowCount(QStringLiteral("x; DROP TABLE ZipCode")); }}) {
            try {
                call(*db);
                QFAIL("no error");
            } catch (const engine::Error &e) {
                // A name with a quote or SQL in it is refused as an unknown table rather than run,
                // and ZipCode is still there afterwards.
                QCOMPARE(e.number(), 3078);
            }
        }
        QVERIFY(db->hasTable(QStringLiteral("ZipCode")));
    }

    void valuesRoundTrip()
    {
        auto db = engine::Database::create(m_dir.filePath(QStringLiteral("values.mdb")), password());
        db->execute(QStringLiteral("CREATE TABLE v (a)"));
        // Null, text full of SQL punctuation, Thai text, 2^40 = 1099511627776, a double, a blob
        // with zero bytes and an empty string.
        const QList<QVariant> values{QVariant(), QVariant(QStringLiteral("O'Brien \"; DROP TABLE v; --")),
                                     QVariant(QStringLiteral("กรุงเทพมหานคร")), QVariant(qint64(1) << 40),
                                     QVariant(8.25), QVariant(QByteArray("\0\1\2", 3)), QVariant(QString())};
        engine::Statement insert = db->prepare(QStringLiteral("INSERT INTO v (a) VALUES (?)"));
        for (const QVariant &v : values) {
            // The statement is reset before each new bind and run.
            insert.reset();
            insert.bind(1, v).run();
        }
        engine::Statement select = db->prepare(QStringLiteral("SELECT a FROM v ORDER BY rowid"));
        QCOMPARE(select.columnCount(), 1);
        QCOMPARE(select.columnName(0), QStringLiteral("a"));
        for (const QVariant &v : values) {
            QVERIFY(select.step());
            QCOMPARE(select.isNull(0), v.isNull());
            if (v.typeId() == QMetaType::QString)
                QCOMPARE(select.value(0).toString(), v.toString());
            else
                QCOMPARE(select.value(0), v);
        }
        // No row beyond the inserted ones comes back.
        QVERIFY(!select.step());
    }

    void statementErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");
        QTest::addRow("syntax") << "SELEKT 1" << 3075;
        QTest::addRow("unknown table") << "SELECT * FROM Nope" << 3075;
        // Lang is already an ID in FormLabel, so inserting it breaks the key.
        QTest::addRow("constraint") << "INSERT INTO FormLabel (ID) VALUES ('Lang')" << 3000;
        QTest::addRow("busy") << "BEGIN IMMEDIATE" << 3218;
    }

    void statementErrors()
    {
        QFETCH(QString, sql);
        QFETCH(int, expected);
        const QString path = copyOfHealthy(QStringLiteral("errors.mdb"));
        // holder keeps a write transaction open on the same file.
        auto holder = engine::Database::open(path, password());
        engine::WriteTransaction held(*holder);
        auto db = engine::Database::open(path, password());
        // The busy timeout is cut to 50 ms so that the "busy" row fails quickly instead of
        // waiting.
        sqlite3_busy_timeout(engine::fileHandle(*db), 50);
        // For every other row the holder commits first, so only BEGIN IMMEDIATE runs into the held
        // lock.
        if (expected != 3218)
            held.commit();
        try {
            db->prepare(sql).run();
            QFAIL("no error");
        } catch (const engine::Error &e) {
            QCOMPARE(e.number(), expected);
            QVERIFY(!e.description().isEmpty());
        }
    }

    void writeTransactionRollsBackUnlessCommitted()
    {
        const QString path = copyOfHealthy(QStringLiteral("tx.mdb"));
        auto db = engine::Database::open(path, password());
        {
            engine::WriteTransaction tx(*db);
            // The transaction is destroyed without commit, so the delete is rolled back and all
            // 3000 rows remain.
            db->execute(QStringLiteral("DELETE FROM ZipCodeE"));
        }
        QCOMPARE(db->rowCount(QStringLiteral("ZipCodeE")), 3000);
        {
            engine::WriteTransaction tx(*db);
            db->execute(QStringLiteral("DELETE FROM ZipCodeE WHERE rowid > 10"));
            tx.commit();
        }
        auto other = engine::Database::open(path, password());
        // Deleting rowid > 10 keeps 10 rows, and a separate connection sees the committed result.
        QCOMPARE(other->rowCount(QStringLiteral("ZipCodeE")), 10);
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
