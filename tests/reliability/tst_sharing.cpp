// One database file shared by several OS accounts: copies of the program run
// as the accounts "nobody" and "daemon" (through setpriv) in a folder of a
// group both belong to, as root beside them, and as an account outside the
// group; files one account plants under the names the others open. Root
// only: the test is skipped, saying why, otherwise.
#include "engine/LockHolder.h"

#include "engine/Database.h"
#include "engine/RecordLocks.h"
#include "filestorage/FileLocks.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

struct Account {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

struct FileState {
    bool exists = false;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

FileState stateOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_ino, st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

void place(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (::chown(native.constData(), owner, group) != 0 || ::chmod(native.constData(), mode) != 0)
        qFatal("cannot set up %s", native.constData());
}

QString octal(mode_t mode)
{
    return QString::number(mode, 8);
}

} // namespace

class TstSharing : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_template; // a database to copy into each case
    Account m_first;    // nobody
    Account m_second;   // daemon
    gid_t m_shared = 0; // a group both belong to, made up for the test

    // setpriv arguments that run a copy as `account`, in the shared group or outside it.
    QStringList as(const Account &account, bool inSharedGroup = true) const
    {
        if (account.uid == 0)
            return {};
        return {QStringLiteral("--reuid=%1").arg(account.uid), QStringLiteral("--regid=%1").arg(account.gid),
                inSharedGroup ? QStringLiteral("--groups=%1").arg(m_shared) : QStringLiteral("--clear-groups")};
    }

    // A folder `name` of root and the shared group with `folderMode`, holding
    // the database with `fileMode`. Returns the database's path.
    QString sharedDatabase(const QString &name, mode_t folderMode, mode_t fileMode, gid_t group)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        place(folder, 0, group, folderMode);
        const QString path = folder + QStringLiteral("/Velmora.mdb");
        QFile::copy(m_template, path);
        place(path, 0, group, fileMode);
        return path;
    }

    // Runs `program` with `arguments` as `account` (in the shared group) and waits for it.
    bool runAs(const Account &account, const QString &program, const QStringList &arguments) const
    {
        QProcess p;
        p.start(QStringLiteral("setpriv"), as(account) + QStringList{program} + arguments);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // What another account of the group can put under a name in the shared
    // folder: `kind` as the rows of plantedFiles say. Made by `planter`.
    void plant(const QString &name, const QString &kind, const QString &missingFile, const QString &victimFile,
               const QString &rootOnlyFile, const Account &planter)
    {
        if (kind == QLatin1String("link to a missing file"))
            QVERIFY(runAs(planter, QStringLiteral("ln"), {QStringLiteral("-s"), missingFile, name}));
        else if (kind == QLatin1String("link to a file of the victim"))
            QVERIFY(runAs(planter, QStringLiteral("ln"), {QStringLiteral("-s"), victimFile, name}));
        else if (kind == QLatin1String("link into a root-only folder"))
            QVERIFY(runAs(planter, QStringLiteral("ln"), {QStringLiteral("-s"), rootOnlyFile, name}));
        else if (kind == QLatin1String("FIFO"))
            QVERIFY(runAs(planter, QStringLiteral("mkfifo"), {QStringLiteral("-m"), QStringLiteral("666"), name}));
        else if (kind == QLatin1String("folder"))
            QVERIFY(runAs(planter, QStringLiteral("mkdir"), {QStringLiteral("-m"), QStringLiteral("777"), name}));
        QVERIFY2(QFileInfo(name).isSymLink() || QFileInfo::exists(name), qPrintable(name));
    }

    QString labelOf(const QString &path, const QString &key)
    {
        auto db = engine::Database::open(path, password());
        engine::Statement st = db->prepare(QStringLiteral("SELECT English FROM FormLabel WHERE ID = ?1"));
        st.bind(1, key);
        return st.step() ? st.text(0) : QString();
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: it runs copies of the program as the accounts nobody and daemon through setpriv");
        for (auto [account, name] : {std::pair{&m_first, "nobody"}, std::pair{&m_second, "daemon"}}) {
            const passwd *pw = ::getpwnam(name);
            if (!pw)
                QSKIP(qPrintable(QStringLiteral("there is no account %1 here").arg(QLatin1String(name))));
            *account = {QString::fromLatin1(name), pw->pw_uid, pw->pw_gid};
        }
        for (m_shared = 4242; ::getgrgid(m_shared); ++m_shared) {
        }
        QVERIFY(m_dir.isValid());
        place(m_dir.path(), 0, 0, 0755);
        m_template = makeDatabase(m_dir.filePath(QStringLiteral("template.mdb")), {}, {});
    }

    // Both accounts open the file, lock records against each other and save,
    // whoever came first. The lock file follows the database's group and mode.
    void twoAccountsLockAndSave_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("rootFirst");
        QTest::addRow("folder 2770, nobody first") << 02770 << false;
        QTest::addRow("folder 0770, nobody first") << 0770 << false;
        QTest::addRow("folder 0770, root first") << 0770 << true;
    }

    void twoAccountsLockAndSave()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, rootFirst);
        const QString path = sharedDatabase(QString::fromLatin1(QTest::currentDataTag()), mode_t(folderMode), 0660, m_shared);
        const Account root{QStringLiteral("root"), 0, 0};
        const Account &firstAccount = rootFirst ? root : m_first;

        LockHolder first(path, {}, password(), as(firstAccount));
        QCOMPARE(first.answer(), QStringLiteral("ready"));
        QCOMPARE(first.command(QStringLiteral("lock ZipCode 5")), QStringLiteral("ok"));
        const FileState lock = stateOf(engine::Database::lockFilePath(path));
        QCOMPARE(lock.group, m_shared);
        QCOMPARE(octal(lock.mode), octal(0660));

        LockHolder second(path, {}, password(), as(m_second));
        QCOMPARE(second.answer(), QStringLiteral("ready"));
        QCOMPARE(second.command(QStringLiteral("mode")), QStringLiteral("readwrite"));
        QCOMPARE(second.command(QStringLiteral("lock ZipCode 5")), QStringLiteral("busy"));
        QCOMPARE(second.command(QStringLiteral("lock ZipCode 6")), QStringLiteral("ok"));
        QCOMPARE(first.command(QStringLiteral("lock ZipCode 6")), QStringLiteral("busy"));

        // A real write from each account, one after the other, on one row.
        for (LockHolder *copy : {&first, &second}) {
            const QString value = copy == &first ? QStringLiteral("first") : QStringLiteral("second");
            QCOMPARE(copy->command(QStringLiteral("edit T2900")), QStringLiteral("ok"));
            QCOMPARE(copy->command(QStringLiteral("set English ") + value), QStringLiteral("ok"));
            QCOMPARE(copy->command(QStringLiteral("update")), QStringLiteral("ok"));
            QCOMPARE(labelOf(path, QStringLiteral("T2900")), value);
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        QCOMPARE(stateOf(engine::Database::lockFilePath(path)).inode, lock.inode);
    }

    // A copy killed in the middle of a write leaves its journal; the other
    // account can still open the file and save, even in a folder that does not
    // pass its group on to new files.
    void journalOfAKilledCopy_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addRow("folder 2770") << 02770;
        QTest::addRow("folder 0770") << 0770;
    }

    void journalOfAKilledCopy()
    {
        QFETCH(int, folderMode);
        const QString path = sharedDatabase(QStringLiteral("journal %1").arg(octal(mode_t(folderMode))),
                                            mode_t(folderMode), 0660, m_shared);
        const QString before = labelOf(path, QStringLiteral("T2900"));
        {
            LockHolder writer(path, {}, password(), as(m_first));
            QCOMPARE(writer.answer(), QStringLiteral("ready"));
            QCOMPARE(writer.command(QStringLiteral("begin")), QStringLiteral("ok"));
            writer.kill();
        }
        const FileState journal = stateOf(path + QStringLiteral("-journal"));
        QVERIFY(journal.exists);

        LockHolder other(path, {}, password(), as(m_second));
        QCOMPARE(other.answer(), QStringLiteral("ready"));
        QCOMPARE(other.command(QStringLiteral("read T2900")), before);
        QCOMPARE(other.command(QStringLiteral("edit T2900")), QStringLiteral("ok"));
        QCOMPARE(other.command(QStringLiteral("set English after the crash")), QStringLiteral("ok"));
        QCOMPARE(other.command(QStringLiteral("update")), QStringLiteral("ok"));
        QCOMPARE(labelOf(path, QStringLiteral("T2900")), QStringLiteral("after the crash"));
        // The journal had the database's group and mode, whoever wrote it.
        QCOMPARE(journal.owner, m_first.uid);
        QCOMPARE(journal.group, m_shared);
        QCOMPARE(octal(journal.mode), octal(0660));
    }

    // A write cut off by a crash left a journal to roll back. A copy that may
    // only read refuses the file rather than show it half written; the first
    // copy that may write rolls it back, and from then on both read it whole.
    void unfinishedWriteWaitsForAWriter()
    {
        const QString path = sharedDatabase(QStringLiteral("torn"), 02775, 0664, m_shared);
        const QString before = labelOf(path, QStringLiteral("T2900"));
        tearFirstPageWithJournal(path);
        place(path + QStringLiteral("-journal"), 0, m_shared, 0664); // as the storage makes a journal
        {
            LockHolder reader(path, {}, password(), as(m_first, false));
            QCOMPARE(reader.answer(), QStringLiteral("error 3027"));
        }
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));
        LockHolder writer(path, {}, password(), as(m_second));
        QCOMPARE(writer.answer(), QStringLiteral("ready"));
        QCOMPARE(writer.command(QStringLiteral("read T2900")), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        LockHolder reader(path, {}, password(), as(m_first, false));
        QCOMPARE(reader.answer(), QStringLiteral("ready"));
        QCOMPARE(reader.command(QStringLiteral("mode")), QStringLiteral("readonly"));
        QCOMPARE(reader.command(QStringLiteral("read T2900")), before);
    }

    // A lock file an older version made under its owner's umask (the owner's
    // own group, a narrow mode). Another account can only read it: it browses, and
    // the file is neither replaced nor removed while a copy may hold it. Its
    // owner's next start puts group and mode right in place, and from then on
    // both accounts lock and save.
    void olderLockFileWithANarrowMode_data()
    {
        QTest::addColumn<int>("olderMode");
        QTest::addRow("0644") << 0644;
        QTest::addRow("0400, not even writable by its owner") << 0400;
    }

    void olderLockFileWithANarrowMode()
    {
        QFETCH(int, olderMode);
        const QString path = sharedDatabase(QStringLiteral("older %1").arg(octal(mode_t(olderMode))), 02770, 0660, m_shared);
        const QString lockPath = engine::Database::lockFilePath(path);
        {
            QFile older(lockPath);
            QVERIFY(older.open(QIODevice::WriteOnly));
        }
        place(lockPath, m_first.uid, m_first.gid, mode_t(olderMode));
        const FileState narrow = stateOf(lockPath);

        LockHolder reader(path, {}, password(), as(m_second));
        QCOMPARE(reader.answer(), QStringLiteral("ready"));
        QCOMPARE(reader.command(QStringLiteral("mode")), QStringLiteral("readonly"));
        QVERIFY(!reader.command(QStringLiteral("read T2900")).startsWith(QStringLiteral("error")));
        QCOMPARE(reader.command(QStringLiteral("lock ZipCode 5")), QStringLiteral("error 3027"));
        QCOMPARE(reader.command(QStringLiteral("edit T2900")), QStringLiteral("error 3027"));
        const FileState untouched = stateOf(lockPath);
        QCOMPARE(untouched.inode, narrow.inode);
        QCOMPARE(octal(untouched.mode), octal(mode_t(olderMode)));
        // The reader holds the shared open lock through its read-only descriptor.
        QVERIFY(!engine::FileLocks::tryExclusive(lockPath, nullptr));

        LockHolder owner(path, {}, password(), as(m_first));
        QCOMPARE(owner.answer(), QStringLiteral("ready"));
        QCOMPARE(owner.command(QStringLiteral("mode")), QStringLiteral("readwrite"));
        const FileState fixed = stateOf(lockPath);
        QCOMPARE(fixed.inode, narrow.inode);
        QCOMPARE(fixed.group, m_shared);
        QCOMPARE(octal(fixed.mode), octal(0660));

        LockHolder writer(path, {}, password(), as(m_second));
        QCOMPARE(writer.answer(), QStringLiteral("ready"));
        QCOMPARE(writer.command(QStringLiteral("mode")), QStringLiteral("readwrite"));
        QCOMPARE(owner.command(QStringLiteral("lock ZipCode 5")), QStringLiteral("ok"));
        QCOMPARE(writer.command(QStringLiteral("lock ZipCode 5")), QStringLiteral("busy"));
        QCOMPARE(writer.command(QStringLiteral("edit T2900")), QStringLiteral("ok"));
        QCOMPARE(owner.command(QStringLiteral("edit T2900")), QStringLiteral("error 3260"));
        QCOMPARE(writer.command(QStringLiteral("set English saved")), QStringLiteral("ok"));
        QCOMPARE(writer.command(QStringLiteral("update")), QStringLiteral("ok"));
        QCOMPARE(reader.command(QStringLiteral("read T2900")), QStringLiteral("saved"));
    }

    // A file or folder this account may not write opens for browsing; every
    // write is refused with 3027, and no repair can start while it reads,
    // even where no lock file can be made.
    void readOnlyForThisAccount_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<bool>("lockFileThere");
        QTest::addRow("file 0640 in a shared folder") << 02770 << 0640 << true << false;
        QTest::addRow("folder 0755, no lock file") << 0755 << 0644 << false << false;
        QTest::addRow("folder 0755, lock file 0644") << 0755 << 0644 << false << true;
        QTest::addRow("folder 0555, file 0666") << 0555 << 0666 << false << false;
    }

    void readOnlyForThisAccount()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, inGroup);
        QFETCH(bool, lockFileThere);
        const QString path = sharedDatabase(QString::fromLatin1(QTest::currentDataTag()), 0755, mode_t(fileMode),
                                            inGroup ? m_shared : 0);
        const QString lockPath = engine::Database::lockFilePath(path);
        if (lockFileThere)
            engine::Database::open(path, password()); // root's copy made it
        place(QFileInfo(path).absolutePath(), 0, inGroup ? m_shared : 0, mode_t(folderMode));
        const QString before = labelOf(path, QStringLiteral("T2900"));
        const QStringList filesBefore = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);

        LockHolder reader(path, {}, password(), as(m_first, inGroup));
        QCOMPARE(reader.answer(), QStringLiteral("ready"));
        QCOMPARE(reader.command(QStringLiteral("mode")), QStringLiteral("readonly"));
        QCOMPARE(reader.command(QStringLiteral("read T2900")), before);
        QCOMPARE(reader.command(QStringLiteral("edit T2900")), QStringLiteral("error 3027"));
        QCOMPARE(reader.command(QStringLiteral("begin")), QStringLiteral("error 3027"));
        // A copy that cannot write makes nothing beside the file, not even a lock file.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), filesBefore);

        // A repair elsewhere (root may write the folder) must wait for the reader.
        {
            LockHolder repair(path, {QStringLiteral("repair"), QStringLiteral("0")});
            QCOMPARE(repair.answer(), QStringLiteral("error 3045"));
        }
        QCOMPARE(reader.command(QStringLiteral("quit")), QStringLiteral("ok"));
        QVERIFY(reader.process().waitForFinished(5000));
        QVERIFY(engine::FileLocks::tryExclusive(lockPath, nullptr));
    }

    // Files another account of the group plants under the names a copy opens:
    // the database itself, its journal, its lock file, and the names of the
    // repair's copies. Nothing is followed or written through them, nothing
    // waits on a FIFO, nothing is made where a link leads; a copy says which
    // name it refused (3051) or browses when only the lock file is refused.
    void plantedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const char *name : {"journal", "lock file", "database", "repair copy"})
            for (const char *kind : {"link to a missing file", "link to a file of the victim", "link into a root-only folder",
                                     "FIFO", "folder"})
                QTest::addRow("%s: %s", name, kind) << QString::fromLatin1(name) << QString::fromLatin1(kind);
        QTest::addRow("database: a device") << "database" << "device";
    }

    void plantedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(':'), QLatin1Char('_'));
        const QString path = sharedDatabase(QStringLiteral("planted ") + tag, 02770, 0660, m_shared);
        const QString folder = QFileInfo(path).absolutePath();
        const Account root{QStringLiteral("root"), 0, 0};
        const Account &planter = m_first;
        // The victim of a link to its own file is daemon; root otherwise, who
        // may write anywhere a link leads.
        const Account &victim = kind == QLatin1String("link to a file of the victim") ? m_second : root;

        // daemon's own files in a folder only daemon may enter, one of them a
        // database with its lock file; a folder only root may enter.
        const QString home = m_dir.filePath(QStringLiteral("home ") + tag);
        QDir().mkpath(home);
        const QString victimFile = home + QStringLiteral("/victim.mdb");
        QFile::copy(m_template, victimFile);
        {
            QFile lock(victimFile + QStringLiteral(".lck"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        for (const QString &f : {victimFile, victimFile + QStringLiteral(".lck")})
            place(f, m_second.uid, m_second.gid, 0600);
        place(home, m_second.uid, m_second.gid, 0700);
        const QString rootOnly = m_dir.filePath(QStringLiteral("root only ") + tag);
        QDir().mkpath(rootOnly);
        place(rootOnly, 0, 0, 0700);
        const QString rootOnlyFile = rootOnly + QStringLiteral("/secret.mdb");
        const QString missingFile = m_dir.filePath(QStringLiteral("missing ") + tag);
        const QByteArray victimBytes = testsupport::fileContents(victimFile);

        auto untouched = [&] {
            QCOMPARE(testsupport::fileContents(victimFile), victimBytes);
            QCOMPARE(octal(stateOf(victimFile).mode), octal(0600));
            QVERIFY(stateOf(victimFile + QStringLiteral(".lck")).exists);
            QCOMPARE(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            QVERIFY(!stateOf(missingFile).exists);
        };
        QElapsedTimer clock;
        clock.start();

        if (name == QLatin1String("journal")) {
            const QString journal = path + QStringLiteral("-journal");
            const QString before = labelOf(path, QStringLiteral("T2900"));
            {
                // Planted while the victim's copy has the file open: its next read or save refuses it.
                LockHolder copy(path, {}, password(), as(victim));
                QCOMPARE(copy.answer(), QStringLiteral("ready"));
                plant(journal, kind, missingFile, victimFile, rootOnlyFile, planter);
                QString answer = copy.command(QStringLiteral("edit T2900"));
                if (answer == QLatin1String("ok")) {
                    QCOMPARE(copy.command(QStringLiteral("set English through the plant")), QStringLiteral("ok"));
                    answer = copy.command(QStringLiteral("update"));
                }
                QCOMPARE(answer, QStringLiteral("error 3051"));
            }
            {
                LockHolder copy(path, {}, password(), as(victim));
                QCOMPARE(copy.answer(), QStringLiteral("error 3051")); // and at the next start
            }
            untouched();
            QVERIFY(stateOf(journal).exists);
            // Once it is gone, the same copy saves as always.
            QVERIFY(runAs(planter, QStringLiteral("rm"), {QStringLiteral("-rf"), journal}));
            LockHolder copy(path, {}, password(), as(victim));
            QCOMPARE(copy.answer(), QStringLiteral("ready"));
            QCOMPARE(copy.command(QStringLiteral("read T2900")), before);
            QCOMPARE(copy.command(QStringLiteral("edit T2900")), QStringLiteral("ok"));
            QCOMPARE(copy.command(QStringLiteral("set English after the plant")), QStringLiteral("ok"));
            QCOMPARE(copy.command(QStringLiteral("update")), QStringLiteral("ok"));
            QCOMPARE(labelOf(path, QStringLiteral("T2900")), QStringLiteral("after the plant"));
        } else if (name == QLatin1String("lock file")) {
            const QString lock = path + QStringLiteral(".lck");
            plant(lock, kind, missingFile, victimFile, rootOnlyFile, planter);
            LockHolder copy(path, {}, password(), as(victim));
            QCOMPARE(copy.answer(), QStringLiteral("ready"));
            // It browses, saying why; it locks and saves nothing.
            QCOMPARE(copy.command(QStringLiteral("mode")), QStringLiteral("readonly"));
            QCOMPARE(copy.command(QStringLiteral("edit T2900")), QStringLiteral("error 3027"));
            untouched();
        } else if (name == QLatin1String("database")) {
            QString planted = folder + QStringLiteral("/Planted.mdb");
            if (kind == QLatin1String("device"))
                planted = QStringLiteral("/dev/null");
            else
                plant(planted, kind, missingFile, victimFile, rootOnlyFile, planter);
            // (One that an older version left beside /dev/null stays as it is.)
            const FileState lockBefore = stateOf(planted + QStringLiteral(".lck"));
            LockHolder copy(planted, {}, password(), as(victim));
            QCOMPARE(copy.answer(), QStringLiteral("error 3051"));
            QCOMPARE(stateOf(planted + QStringLiteral(".lck")).inode, lockBefore.inode);
            QVERIFY(!stateOf(planted + QStringLiteral("-journal")).exists);
            untouched();
        } else {
            // A name the repair's copies take, planted beside the file: the
            // repair leaves it alone and uses no file it leads to.
            const QString copyName = path + QStringLiteral(".repair-AbC123");
            plant(copyName, kind, missingFile, victimFile, rootOnlyFile, planter);
            LockHolder repair(path, {QStringLiteral("repair"), QStringLiteral("0")}, password(), as(victim));
            QCOMPARE(repair.answer(), QStringLiteral("ok"));
            untouched();
            QVERIFY(QFileInfo(copyName).isSymLink() || QFileInfo::exists(copyName));
        }
        QVERIFY2(clock.elapsed() < 30000, "a copy waited on a planted file");
    }
};

QTEST_GUILESS_MAIN(TstSharing)
#include "tst_sharing.moc"
