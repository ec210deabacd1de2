// The repair in place: its steps, its names, the files beside it, the
// original's mode and owner, and a repair killed at each step.
#include "engine/LockHolder.h"

#include "engine/Database.h"
#include "repair/Salvage.h"
#include "support/TestDb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

QByteArray readFile(const QString &path)
{
    // An unopenable or missing file reads as empty bytes. It then compares unequal to any real
    // content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct stat statOf(const QString &path)
{
    // The stat result is ignored. If the call fails the struct stays zeroed, and describe gives
    // "0000 0:0".
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString describe(const struct stat &st)
{
    // Keeps the permission, setuid, setgid and sticky bits as four octal digits. For example, mode
    // 0100640 with uid 0 and gid 0 gives "0640 0:0".
    return QStringLiteral("%1 %2:%3").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_uid).arg(st.st_gid);
}

// Every file in `folder`, with its bytes.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and System make dot files and special files count too. Subfolders are not listed.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, readFile(QDir(folder).filePath(name)));
    return files;
}

} // namespace

class TstRepair : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made once in initTestCase; each test works on its own copy from fresh().
    QString m_fixture;
    QList<PageInfo> m_leaves; // of ZipCodeE, in row order
    // Entry i is the row whose rowid is i + 1, which expectedEnglish relies on.
    QStringList m_english;

    // The copy is named Velmora.mdb, which the names in strays and the backup patterns expect.
    QString fresh(const QString &name) { return freshCopy(m_fixture, m_dir.filePath(name)); }

    // Drops each entry whose rowid is in lost. For example, lost {41, 42} removes entries 40 and
    // 41.
    QStringList expectedEnglish(const QList<qint64> &lost) const
    {
        QStringList expected;
        for (qsizetype i = 0; i < m_english.size(); ++i)
            if (!lost.contains(i + 1))
                expected << m_english.at(i);
        return expected;
    }

    // Files the repair leaves beside the database that are neither the
    // database, its side file nor a kept original.
    static QStringList strays(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeIf([](const QString &n) {
            // Any other name counts as a stray, for example "Velmora.mdb.repair-Ab12Cd" left
            // during step 3.
            return n == QLatin1String("Velmora.mdb") || n == QLatin1String("Velmora.mdb.lck") || n.contains(QLatin1String(".damaged-"));
        });
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QList<ZipRow> rows;
        // 3000 rows with long notes fill many leaf pages. Damaging one page then loses only that
        // page's rows.
        for (int i = 0; i < 3000; ++i)
            rows << ZipRow{QString::number(10000 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State %1").arg(i % 77),
                           {}, QStringLiteral("A note that makes row %1 long enough to spread over many pages").arg(i)};
        m_fixture = makeDatabase(m_dir.filePath(QStringLiteral("fixture.mdb")), rows.mid(0, 200), rows);
        // The opened database is dropped at the end of this statement. Version 7 lets
        // repairInPlace check that the repaired file keeps it.
        engine::Database::open(m_fixture, password())->setUserVersion(7);
        for (const PageInfo &p : pageMap(m_fixture))
            if (p.type == TableLeaf && p.owner == QLatin1String("ZipCodeE"))
                m_leaves << p;
        // Sorted by first rowid, so m_leaves.at(n) is the n-th leaf of the table. Tests pick pages
        // between 3 and 40.
        std::sort(m_leaves.begin(), m_leaves.end(),
                  [](const PageInfo &a, const PageInfo &b) { return a.rowids.first() < b.rowids.first(); });
        m_english = readTable(m_fixture, QStringLiteral("ZipCodeE"));
        // Guarantees that every index used by the tests exists.
        QVERIFY(m_leaves.size() > 50);
    }

    void repairInPlace()
    {
        const QString path = fresh(QStringLiteral("repair"));
        const QString folder = QFileInfo(path).absolutePath();
        const PageInfo leaf = m_leaves.at(20);
        damagePage(path, leaf.number);
        // Saved before the repair so the kept backup can be compared byte for byte.
        const QByteArray damagedBytes = readFile(path);
        QCOMPARE(errorOf([&] { engine::Database::open(path, password()); }), 3049);

        QList<int> steps;
        QStringList copies; // what stands beside the file while the copy is checked
        const engine::RepairReport report = engine::repairDatabase(path, password(), [&](int step) {
            steps << step;
            // Step 3 is when the new copy exists beside the file and is checked.
            if (step == 3)
                copies = strays(folder);
        });
        QCOMPARE(steps, QList<int>({1, 2, 3, 4, 5, 6})); // 6: the copy is in place
        // At that moment exactly one stray exists: the copy, named with six letters or digits
        // after ".repair-".
        QCOMPARE(copies.size(), 1);
        QVERIFY2(copies.first().contains(QRegularExpression(QStringLiteral("^Velmora\\.mdb\\.repair-[A-Za-z0-9]{6}$"))),
                 qPrintable(copies.first()));
        // Only the rows of the one damaged leaf are lost.
        QCOMPARE(report.compact.rowsLost, qint64(leaf.rowids.size()));
        QVERIFY2(QFileInfo(report.backupPath).fileName().contains(
                     QRegularExpression(QStringLiteral("^Velmora\\.mdb\\.damaged-\\d{8}-\\d{6}$"))),
                 qPrintable(report.backupPath));
        QCOMPARE(readFile(report.backupPath), damagedBytes);
        // When the repair has finished, the copy is gone from beside the file.
        QCOMPARE(strays(folder), QStringList());
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        QCOMPARE(engine::Database::open(path, password())->userVersion(), 7);

        // A second repair, even within the same second, keeps both backups.
        const engine::RepairReport again = engine::repairDatabase(path, password());
        QVERIFY(again.backupPath != report.backupPath);
        QCOMPARE(readFile(report.backupPath), damagedBytes);
    }

    // Files beside the damaged one are someone else's: a database another
    // copy uses, whatever its name, and the leftovers of an earlier repair
    // that some copy has open. Only a leftover of ours that nobody uses goes.
    void repairLeavesOtherFilesAlone()
    {
        const QString path = fresh(QStringLiteral("others"));
        const QString folder = QFileInfo(path).absolutePath();
        const QString temp = folder + QStringLiteral("/Temp.mdb");
        const QString heldLeftover = path + QStringLiteral(".repair-Held01");
        const QString unusedLeftover = path + QStringLiteral(".repair-Gone01");
        // Temp.mdb and two files named like a repair copy. The unused one also gets a journal,
        // which must be removed with it.
        for (const QString &other : {temp, heldLeftover, unusedLeftover})
            QVERIFY(QFile::copy(m_fixture, other));
        QVERIFY(QFile::copy(m_fixture, unusedLeftover + QStringLiteral("-journal")));
        LockHolder tempUser(temp);
        // Waiting for "ready" makes sure the helper has the file before the repair starts.
        QCOMPARE(tempUser.answer(), QStringLiteral("ready"));
        LockHolder leftoverUser(heldLeftover);
        QCOMPARE(leftoverUser.answer(), QStringLiteral("ready"));
        damagePage(path, m_leaves.at(7).number);
        // Taken after the damage, so only the repair's own changes can differ.
        QMap<QString, QByteArray> before = folderContents(folder);

        engine::repairDatabase(path, password());
        QMap<QString, QByteArray> after = folderContents(folder);
        for (const QString &name : {QStringLiteral("Temp.mdb"), QStringLiteral("Temp.mdb.lck"),
                                    QStringLiteral("Velmora.mdb.repair-Held01"), QStringLiteral("Velmora.mdb.repair-Held01.lck")})
            QVERIFY2(after.value(name) == before.value(name) && after.contains(name), qPrintable(name));
        QVERIFY(!after.contains(QStringLiteral("Velmora.mdb.repair-Gone01")));
        QVERIFY(!after.contains(QStringLiteral("Velmora.mdb.repair-Gone01-journal")));
        // The other copies still work on their files.
        QCOMPARE(tempUser.command(QStringLiteral("edit MR100")), QStringLiteral("ok"));
        QCOMPARE(tempUser.command(QStringLiteral("set English changed")), QStringLiteral("ok"));
        QCOMPARE(tempUser.command(QStringLiteral("update")), QStringLiteral("ok"));
        QCOMPARE(leftoverUser.command(QStringLiteral("edit MR100")), QStringLiteral("ok"));
        // The edit changed a FormLabel row, so Temp.mdb's ZipCodeE must still read as the fixture.
        QCOMPARE(readTable(temp, QStringLiteral("ZipCodeE")), m_english);
    }

    // The repaired file is the original's: same mode, owner and group, even
    // under a permissive umask; the kept original is the original itself; and
    // the copy is readable by its maker only while it is made.
    void repairKeepsModeAndOwner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("umask");
        // The umasks would strip or keep bits on a newly made file. The results match only if the
        // mode is taken from the original.
        QTest::addRow("shared by a group, 0660") << 0660 << "nobody" << "nogroup" << 022;
        QTest::addRow("0640 under umask 000") << 0640 << "nobody" << "users" << 0;
        QTest::addRow("private 0600 under umask 000") << 0600 << "root" << "root" << 0;
        QTest::addRow("readable by all, 0644") << 0644 << "root" << "users" << 077;
    }

    void repairKeepsModeAndOwner()
    {
        QFETCH(int, mode);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(int, umask);
        // Only the superuser may chown a file to another owner.
        if (::geteuid() != 0)
            QSKIP("giving a file to another owner needs the superuser");
        const passwd *user = ::getpwnam(owner.toLocal8Bit().constData());
        const struct group *grp = ::getgrnam(group.toLocal8Bit().constData());
        if (!user || !grp)
            QSKIP("no such user or group here");
        const QString path = fresh(QStringLiteral("owned"));
        damagePage(path, m_leaves.at(9).number);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), user->pw_uid, grp->gr_gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        // Taken after chown and chmod; both the repaired file and the backup must match it.
        const struct stat original = statOf(path);
        // The umask applies during the repair only and is restored right after.
        const mode_t oldMask = ::umask(mode_t(umask));
        QString whileMade;
        const engine::RepairReport report = engine::repairDatabase(path, password(), [&](int step) {
            if (step == 3)
                whileMade = describe(statOf(QFileInfo(path).absolutePath() + u'/' + strays(QFileInfo(path).absolutePath()).value(0)));
        });
        ::umask(oldMask);
        QCOMPARE(describe(statOf(path)), describe(original));
        QCOMPARE(describe(statOf(report.backupPath)), describe(original));
        // The copy is private to its maker while it is made, whatever the umask or the original's
        // mode.
        QVERIFY2(whileMade.startsWith(QStringLiteral("0600 ")), qPrintable(whileMade));
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(m_leaves.at(9).rowids));
    }

    // Repaired by a member of the file's group who does not own it: the file
    // becomes the repairer's (only the superuser may give it away) but keeps
    // its group and mode, so the group keeps its access.
    void repairByGroupMember()
    {
        if (::geteuid() != 0)
            QSKIP("running as another user needs the superuser");
        const struct group *grp = ::getgrnam("users");
        const passwd *nobody = ::getpwnam("nobody");
        if (!grp || !nobody || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("no group 'users', user 'nobody' or setpriv here");
        const QString path = fresh(QStringLiteral("member"));
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        damagePage(path, m_leaves.at(11).number);
        for (const QByteArray &p : {folder, QFile::encodeName(path)})
            QCOMPARE(::chown(p.constData(), 0, grp->gr_gid), 0);
        // Setgid folder with group write, so a group member may create and rename files in it.
        QCOMPARE(::chmod(folder.constData(), 02770), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        // Stops before "/" itself; every ancestor of the folder gains execute for others.
        for (QString dir = QFileInfo(QString::fromLocal8Bit(folder)).absolutePath(); dir != QLatin1String("/");
             dir = QFileInfo(dir).absolutePath())
            ::chmod(QFile::encodeName(dir).constData(), statOf(dir).st_mode | 0001); // passable by nobody

        QProcess repairer;
        // Runs the helper as nobody, with the file's group as its only extra group.
        repairer.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                                   QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                                   QStringLiteral("--groups=%1").arg(grp->gr_gid), QStringLiteral(LOCKHOLDER),
                                                   path, QStringLiteral("repair"), QStringLiteral("0")});
        QVERIFY(repairer.waitForStarted());
        // The helper reads the password from its first line of input.
        repairer.write(password().toUtf8() + '\n');
        QVERIFY(repairer.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(repairer.readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
        const struct stat repaired = statOf(path);
        // The repairer cannot give the file back to root, so it becomes nobody's while group and
        // mode are kept.
        QCOMPARE(repaired.st_uid, nobody->pw_uid);
        QCOMPARE(repaired.st_gid, grp->gr_gid);
        QCOMPARE(repaired.st_mode & 07777, mode_t(0660));
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(m_leaves.at(11).rowids));
    }

    void repairRefuses_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("expected");
        QTest::addRow("open in another copy") << "open elsewhere" << 3045;
        QTest::addRow("wrong password") << "password" << 3031;
    }

    void repairRefuses()
    {
        QFETCH(QString, problem);
        QFETCH(int, expected);
        const QString path = fresh(QStringLiteral("refused"));
        std::unique_ptr<LockHolder> holder;
        QString pw = password();
        if (problem == QLatin1String("open elsewhere")) {
            // Another copy has the (healthy) file open.
            holder = std::make_unique<LockHolder>(path);
            QCOMPARE(holder->answer(), QStringLiteral("ready"));
        } else {
            damagePage(path, m_leaves.at(3).number);
            pw = QStringLiteral("wrong");
        }
        // On refusal the file, the folder and the backup names must all be as before.
        const QByteArray before = readFile(path);

        QCOMPARE(errorOf([&] { engine::repairDatabase(path, pw); }), expected);
        QCOMPARE(readFile(path), before);
        QCOMPARE(strays(QFileInfo(path).absolutePath()), QStringList());
        QVERIFY(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*damaged*")}).isEmpty());
    }

    // A repair that is looked at and dropped leaves the damaged file as it was.
    void repairDropped()
    {
        const QString path = fresh(QStringLiteral("dropped"));
        damagePage(path, m_leaves.at(5).number);
        const QByteArray before = readFile(path);
        {
            // The copy and report exist while repair lives. Leaving the block without committing
            // drops them.
            engine::Repair repair(path, password());
            QCOMPARE(repair.report().rowsLost, qint64(m_leaves.at(5).rowids.size()));
            // The copy's row count is the fixture's count minus the lost page's rows.
            QCOMPARE(repair.openCopy()->rowCount(QStringLiteral("ZipCodeE")), qint64(m_english.size() - m_leaves.at(5).rowids.size()));
            QCOMPARE(errorOf([&] { engine::Database::open(path, password()); }), 3045); // held while it lasts
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(strays(QFileInfo(path).absolutePath()), QStringList());
        QVERIFY(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*damaged*")}).isEmpty());
    }

    void repairUnusualPaths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("file named Temp.mdb") << "temp";
        QTest::addRow("in a folder reached through a link") << "linked folder";
        QTest::addRow("through a symbolic link") << "link";
    }

    void repairUnusualPaths()
    {
        QFETCH(QString, kind);
        const QString original = fresh(QStringLiteral("unusual"));
        const QString folder = QFileInfo(original).absolutePath();
        // path is where the repair is asked to work; file is where the bytes really are. They
        // differ only for the two link cases.
        QString path = folder + QStringLiteral("/Temp.mdb");
        QString file = path;
        if (kind == QLatin1String("temp")) {
            QVERIFY(QFile::rename(original, path));
        } else if (kind == QLatin1String("linked folder")) {
            path = m_dir.filePath(QStringLiteral("linked")) + QStringLiteral("/Velmora.mdb");
            file = original;
            // QFile::link does not replace an existing entry, so a link left under that name is
            // removed first.
            QFile::remove(m_dir.filePath(QStringLiteral("linked")));
            QVERIFY(QFile::link(folder, m_dir.filePath(QStringLiteral("linked"))));
        } else {
            path = folder + QStringLiteral("/link.mdb");
            file = original;
            QVERIFY(QFile::link(original, path));
        }
        const PageInfo leaf = m_leaves.at(5);
        damagePage(file, leaf.number);
        if (kind == QLatin1String("link")) {
            // The database is taken by its own name only: a link there is not
            // followed, and the file it leads to stays as it was.
            const QByteArray before = readFile(file);
            QCOMPARE(errorOf([&] { engine::repairDatabase(path, password()); }), int(engine::ErrFileRefused));
            QCOMPARE(readFile(file), before);
            QVERIFY(QFileInfo(path).isSymLink());
            // The link is left as it was and no copy is made beside it.
            QCOMPARE(strays(folder), QStringList{QStringLiteral("link.mdb")});
            return;
        }
        const engine::RepairReport report = engine::repairDatabase(path, password());
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        // Through the linked folder, the real file at the original path holds the repaired data.
        QCOMPARE(readTable(file, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        QVERIFY(QFile::exists(report.backupPath));
    }

    // A repair killed at any step leaves a file at the path that is either the
    // damaged original or the repaired copy, keeps the original somewhere, and
    // a later repair finishes the work and clears what the killed one left.
    void repairKilledAtEachStep_data()
    {
        QTest::addColumn<int>("step");
        // Step 6 is not a row here: at that point the copy is already in place.
        for (int step = 1; step <= 5; ++step)
            QTest::addRow("before step %d", step) << step;
    }

    void repairKilledAtEachStep()
    {
        QFETCH(int, step);
        const QString path = fresh(QStringLiteral("killed"));
        const QString folder = QFileInfo(path).absolutePath();
        const PageInfo leaf = m_leaves.at(40);
        damagePage(path, leaf.number);
        const QByteArray damagedBytes = readFile(path);

        {
            LockHolder repairer(path, {QStringLiteral("repair"), QString::number(step)});
            QVERIFY(repairer.process().waitForFinished(60000));
            // The helper must die by a crash at the given step, not exit normally.
            QCOMPARE(repairer.process().exitStatus(), QProcess::CrashExit);
        }

        const QByteArray atPath = readFile(path);
        const bool original = atPath == damagedBytes;
        // Anything other than the damaged bytes must open without error (errorOf gives 0).
        const bool repaired = !original && errorOf([&] { engine::Database::open(path, password()); }) == 0;
        QVERIFY2(original || repaired, "the path holds neither the original nor the repaired file");
        bool originalKept = original;
        for (const QString &name : QDir(folder).entryList({QStringLiteral("Velmora.mdb.damaged-*")}, QDir::Files))
            originalKept = originalKept || readFile(QDir(folder).filePath(name)) == damagedBytes;
        QVERIFY(originalKept);

        // A later full repair must recover the rows and remove what the killed run left.
        engine::repairDatabase(path, password());
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), expectedEnglish(leaf.rowids));
        QCOMPARE(strays(folder), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstRepair)
#include "tst_repair.moc"
