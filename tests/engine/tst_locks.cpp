// Record locks between copies of the program (separate processes) and between
// owners inside one process.
#include "LockHolder.h"

#include "engine/Database.h"
#include "engine/RecordLocks.h"
#include "filestorage/FileLocks.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Polls for up to `ms`: the kernel frees a dead holder's locks as its files close.
bool lockWithin(engine::RecordLocks &locks, const QString &table, qint64 rowid, const void *owner, int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        if (locks.tryLock(table, rowid, owner))
            return true;
        QTest::qWait(20);
    } while (timer.elapsed() < ms);
    return false;
}

} // namespace

class TstLocks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    const int m_owner = 0;

private slots:
    void initTestCase()
    {
        VELMORA_SKIP_WITHOUT_SERVER();
        QVERIFY(m_dir.isValid());
        m_path = makeDatabase(m_dir.filePath(QStringLiteral("locks.mdb")), {}, {});
    }

    void betweenProcesses_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("rowid");
        QTest::addColumn<bool>("free");
        QTest::addRow("same row") << "ZipCodeE" << qint64(7) << false;
        QTest::addRow("same row, name in other case") << "zipcodee" << qint64(7) << false;
        QTest::addRow("other row") << "ZipCodeE" << qint64(8) << true;
        QTest::addRow("other table, same row id") << "ZipCode" << qint64(7) << true;
        QTest::addRow("large row id") << "ZipCodeE" << (qint64(1) << 32) + 7 << true;
    }

    void betweenProcesses()
    {
        QFETCH(QString, table);
        QFETCH(qint64, rowid);
        QFETCH(bool, free);

        LockHolder holder(m_path);
        QVERIFY(holder.started());
        QCOMPARE(holder.answer(), QStringLiteral("ready"));
        QCOMPARE(holder.command(QStringLiteral("lock ZipCodeE 7")), QStringLiteral("ok"));

        auto db = engine::Database::open(m_path, password());
        QCOMPARE(db->locks().isLockedElsewhere(table, rowid), !free);
        QCOMPARE(db->locks().tryLock(table, rowid, &m_owner), free);
        // And the other way round: the holder cannot take what we hold.
        if (free)
            QCOMPARE(holder.command(QStringLiteral("lock %1 %2").arg(table).arg(rowid)), QStringLiteral("busy"));
    }

    void releasedWhenTheHolderLetsGo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("unlock") << "unlock";
        QTest::addRow("close") << "close";
        QTest::addRow("killed") << "kill";
    }

    void releasedWhenTheHolderLetsGo()
    {
        QFETCH(QString, how);
        LockHolder holder(m_path);
        QCOMPARE(holder.answer(), QStringLiteral("ready"));
        QCOMPARE(holder.command(QStringLiteral("lock FormLabel 3")), QStringLiteral("ok"));
        QCOMPARE(holder.command(QStringLiteral("lock FormLabel 4")), QStringLiteral("ok"));

        auto db = engine::Database::open(m_path, password());
        QVERIFY(!db->locks().tryLock(QStringLiteral("FormLabel"), 3, &m_owner));
        if (how == QLatin1String("unlock"))
            QCOMPARE(holder.command(QStringLiteral("unlock FormLabel 3")), QStringLiteral("ok"));
        else if (how == QLatin1String("close"))
            QCOMPARE(holder.command(QStringLiteral("close")), QStringLiteral("ok"));
        else
            holder.kill();
        QVERIFY(lockWithin(db->locks(), QStringLiteral("FormLabel"), 3, &m_owner, 1000));
        // Unlocking one row leaves the holder's other rows held.
        QCOMPARE(db->locks().tryLock(QStringLiteral("FormLabel"), 4, &m_owner), how != QLatin1String("unlock"));
    }

    void ownersInOneProcess()
    {
        auto db = engine::Database::open(m_path, password());
        engine::RecordLocks &locks = db->locks();
        const int a = 0, b = 0;
        QVERIFY(locks.tryLock(QStringLiteral("ZipCode"), 1, &a));
        QVERIFY(locks.tryLock(QStringLiteral("ZipCode"), 1, &a)); // again, same owner
        QVERIFY(locks.tryLock(QStringLiteral("ZipCode"), 2, &a));
        QVERIFY(!locks.tryLock(QStringLiteral("ZIPCODE"), 1, &b));
        QVERIFY(!locks.isLockedElsewhere(QStringLiteral("ZipCode"), 1)); // ours, not elsewhere
        locks.unlock(QStringLiteral("ZipCode"), 1, &b);                   // not b's: no effect
        QVERIFY(!locks.tryLock(QStringLiteral("ZipCode"), 1, &b));

        // A second connection in the same process is another copy.
        auto other = engine::Database::open(m_path, password());
        QVERIFY(other->locks().isLockedElsewhere(QStringLiteral("ZipCode"), 2));
        QVERIFY(!other->locks().tryLock(QStringLiteral("ZipCode"), 2, &b));

        locks.unlockAll(&a);
        QVERIFY(locks.tryLock(QStringLiteral("ZipCode"), 1, &b));
        QVERIFY(other->locks().tryLock(QStringLiteral("ZipCode"), 2, &b));
        db->close();
        QVERIFY(other->locks().tryLock(QStringLiteral("ZipCode"), 1, &b));
    }

    // A program started while a lock is held must not keep it alive after we
    // let go (the side file is not inherited).
    void childProcessDoesNotInheritLocks()
    {
        auto db = engine::Database::open(m_path, password());
        QVERIFY(db->locks().tryLock(QStringLiteral("ZipCode"), 9, &m_owner));
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        db->close();
        auto other = engine::Database::open(m_path, password());
        const bool free = other->locks().tryLock(QStringLiteral("ZipCode"), 9, &m_owner);
        child.kill();
        child.waitForFinished();
        QVERIFY(free);
    }

    // A database is opened by its own name only, so copies that name it
    // through a link to its folder or a relative path meet on one side file.
    void copiesMeetThroughALinkedFolderOrARelativePath()
    {
        if (onServer())
            QSKIP("a file's side file: no such thing on a server");
        const QString linkedFolder = m_dir.filePath(QStringLiteral("linked folder"));
        QVERIFY(QFile::link(QFileInfo(m_path).absolutePath(), linkedFolder));
        const QString throughFolder = linkedFolder + u'/' + QFileInfo(m_path).fileName();
        const QString relative = QDir::current().relativeFilePath(m_path);
        auto viaLink = engine::Database::open(throughFolder, password());
        auto viaRelative = engine::Database::open(relative, password());
        QVERIFY(viaLink->locks().tryLock(QStringLiteral("ZipCode"), 11, &m_owner));
        QVERIFY(!viaRelative->locks().tryLock(QStringLiteral("ZipCode"), 11, &m_owner));
        // A link to the file itself is never followed: 3051, and nothing made beside it.
        const QString link = m_dir.filePath(QStringLiteral("link.mdb"));
        QVERIFY(QFile::link(m_path, link));
        QString description;
        QCOMPARE(errorOf([&] { engine::Database::open(link, password()); }, &description), int(engine::ErrFileRefused));
        QVERIFY2(description.contains(link) && description.contains(QStringLiteral("symbolic link")), qPrintable(description));
        QVERIFY(!QFileInfo::exists(link + QStringLiteral(".lck")));
    }

    // Whoever may write the database may take locks: the side file gets the
    // database's group and read and write bits, whatever the umask; an older
    // side file of this account is put right in place, never replaced.
    void lockFileFollowsTheDatabase_data()
    {
        QTest::addColumn<int>("databaseMode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("olderMode"); // of a side file already there; 0: none
        QTest::addColumn<int>("lockMode");
        QTest::addRow("0660 under umask 077") << 0660 << 077 << 0 << 0660;
        QTest::addRow("0666 under umask 022") << 0666 << 022 << 0 << 0666;
        QTest::addRow("0640 under umask 000") << 0640 << 000 << 0 << 0640;
        QTest::addRow("0600") << 0600 << 022 << 0 << 0600;
        QTest::addRow("0440: the owner keeps writing") << 0440 << 022 << 0 << 0640;
        QTest::addRow("older 0600 side file, 0660") << 0660 << 022 << 0600 << 0660;
        QTest::addRow("older 0666 side file, 0640") << 0640 << 022 << 0666 << 0640;
    }

    void lockFileFollowsTheDatabase()
    {
        if (onServer())
            QSKIP("a file's side file: no such thing on a server");
        QFETCH(int, databaseMode);
        QFETCH(int, umask);
        QFETCH(int, olderMode);
        QFETCH(int, lockMode);
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath(QStringLiteral("modes.mdb")), {}, {});
        const QByteArray native = QFile::encodeName(path);
        // Root may give any group; another account only one of its own.
        const gid_t group = ::geteuid() == 0 ? 4242 : ::getegid();
        QVERIFY(::chown(native.constData(), uid_t(-1), group) == 0);
        QVERIFY(::chmod(native.constData(), mode_t(databaseMode)) == 0);
        const QByteArray lockPath = QFile::encodeName(engine::Database::lockFilePath(path));
        QFile::remove(QFile::decodeName(lockPath)); // the one the fixture's copy made
        ino_t olderInode = 0;
        if (olderMode != 0) {
            const int fd = ::open(lockPath.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0 && ::fchmod(fd, mode_t(olderMode)) == 0);
            struct stat st {};
            ::fstat(fd, &st);
            olderInode = st.st_ino;
            ::close(fd);
        }

        const mode_t saved = ::umask(mode_t(umask));
        auto db = engine::Database::open(path, password());
        ::umask(saved);
        struct stat st {};
        QVERIFY(::stat(lockPath.constData(), &st) == 0);
        QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(lockMode, 8));
        QCOMPARE(st.st_gid, group);
        if (olderMode != 0)
            QCOMPARE(st.st_ino, olderInode);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".lck.")).isEmpty()); // no helper file left
        QVERIFY(db->locks().tryLock(QStringLiteral("ZipCode"), 1, &m_owner));
    }

    // Something planted under the side file's name in a shared folder is never
    // followed, created through, truncated or locked: the copy browses instead,
    // saying why, and a repair refuses to start.
    void plantedLockFileIsNeverUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("link to a missing file") << "missing";
        QTest::addRow("link to a file") << "file";
        QTest::addRow("FIFO") << "fifo";
        QTest::addRow("folder") << "folder";
    }

    void plantedLockFileIsNeverUsed()
    {
        if (onServer())
            QSKIP("a file's side file: no such thing on a server");
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = makeDatabase(dir.filePath(QStringLiteral("shared.mdb")), {}, {});
        const QString lockPath = engine::Database::lockFilePath(path);
        QFile::remove(lockPath); // the one the fixture's copy made
        const QString target = elsewhere.filePath(QStringLiteral("victim"));
        const QByteArray victim("someone else's file\n");
        if (kind == QLatin1String("file")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(victim) == victim.size());
            f.close();
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        }
        if (kind == QLatin1String("missing") || kind == QLatin1String("file"))
            QVERIFY(QFile::link(target, lockPath));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(lockPath).constData(), 0666) == 0);
        else
            QVERIFY(QDir().mkdir(lockPath));

        auto db = engine::Database::open(path, password());
        QVERIFY(db->readOnly());
        QVERIFY2(db->readOnlyReason().contains(lockPath) && db->readOnlyReason().contains(QStringLiteral("not a regular file")),
                 qPrintable(db->readOnlyReason()));
        QCOMPARE(errorOf([&] { db->locks().tryLock(QStringLiteral("ZipCode"), 1, &m_owner); }), int(engine::ErrReadOnly));
        QVERIFY(errorOf([&] { engine::FileLocks::tryExclusive(lockPath, nullptr); }) != 0);

        if (kind == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(target));
        if (kind == QLatin1String("file")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), victim);
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
            QCOMPARE(QString::number(st.st_mode & 07777, 8), QStringLiteral("600"));
            QVERIFY(QFileInfo(lockPath).isSymLink());
        }
    }

    void offsetsAreDistinctAndLeaveTheOpenByte()
    {
        QSet<qint64> seen;
        for (const char *table : {"ZipCode", "ZipCodeE", "FormLabel"}) {
            for (qint64 rowid : {qint64(0), qint64(1), qint64(2), qint64(100000), (qint64(1) << 39) + 5}) {
                const qint64 offset = engine::FileLocks::offsetOf(QString::fromLatin1(table), rowid);
                QVERIFY(offset > 0);
                QVERIFY(!seen.contains(offset));
                seen.insert(offset);
            }
        }
        QCOMPARE(engine::FileLocks::offsetOf(QStringLiteral("formlabel"), 5),
                 engine::FileLocks::offsetOf(QStringLiteral("FormLabel"), 5));
    }
};

QTEST_GUILESS_MAIN(TstLocks)
#include "tst_locks.moc"
