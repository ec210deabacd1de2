// Where the program finds its files: the build folder or an installation,
// and what an installed program does with each user's database.
#include "platform/InstallLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes an empty file at path, creating its parent folders first; opening WriteOnly creates the
// file, and the file closes when `file` goes out of scope.
void touch(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Creates the destination's folders and then copies; QFile::copy does not overwrite an existing
// target, and a failure message names the source.
void copyFile(const QString &from, const QString &to)
{
    QVERIFY(QDir().mkpath(QFileInfo(to).path()));
    QVERIFY2(QFile::copy(from, to), qPrintable(from));
}

/// Every file under `folder` with a digest of its contents and its mode.
QStringList snapshot(const QString &folder)
{
    // One line per entry holds its path, its permission bits in hex and, for readable regular
    // files, a SHA-256 of the contents. Hidden entries and every subfolder are included, so a
    // stray dot file or a new folder also changes the result.
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest;
        // Folders and files that cannot be opened keep an empty digest; their line still carries
        // their path and mode.
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        lines.append(QStringLiteral("%1 %2 %3").arg(path).arg(int(it.fileInfo().permissions()), 0, 16).arg(digest));
    }
    // QDirIterator gives no fixed order, so sorting lets two snapshots of an unchanged tree
    // compare equal.
    lines.sort();
    return lines;
}

// Returns the raw stat record; the test needs the owner uid, the mode bits and the inode number as
// numbers, and QFileInfo gives no inode.
struct stat statOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

// Checks which folder InstallLayout takes as the program folder and whether it counts as
// installed, then runs an installed copy of the real program end to end.
class InstallLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void tellsTheLayout_data();
    void tellsTheLayout();
    void testsRunFromTheBuildFolder();
    void installedProgramWorksOnEachUsersCopy();
};

void InstallLayoutTest::tellsTheLayout_data()
{
    QTest::addColumn<QStringList>("files"); // made under the temporary folder
    QTest::addColumn<QString>("executableFolder");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("programFolder");

    QTest::addRow("build folder") << QStringList{"bin/DATA/Velmora.mdb", "bin/HELP/VelmoraE.html"} << "bin" << false
                                  << "bin";
    QTest::addRow("installed") << QStringList{"usr/bin/velmora", "usr/share/velmora/DATA/Velmora.mdb"} << "usr/bin"
                               << true << "usr/share/velmora";
    QTest::addRow("DATA beside wins")
        << QStringList{"usr/bin/DATA/Velmora.mdb", "usr/share/velmora/DATA/Velmora.mdb"} << "usr/bin" << false
        << "usr/bin";
    // An empty DATA folder beside the executable is enough to keep the build-folder layout.
    QTest::addRow("DATA folder beside without a file")
        << QStringList{"usr/bin/DATA/", "usr/share/velmora/DATA/Velmora.mdb"} << "usr/bin" << false << "usr/bin";
    QTest::addRow("shared folder without the database")
        << QStringList{"usr/bin/velmora", "usr/share/velmora/HELP/VelmoraE.html"} << "usr/bin" << false << "usr/bin";
    QTest::addRow("nothing anywhere") << QStringList{"usr/bin/velmora"} << "usr/bin" << false << "usr/bin";
}

void InstallLayoutTest::tellsTheLayout()
{
    QFETCH(QStringList, files);
    QFETCH(QString, executableFolder);
    QFETCH(bool, installed);
    QFETCH(QString, programFolder);
    QTemporaryDir dir;
    for (const QString &file : files) {
        if (file.endsWith(u'/'))
            QVERIFY(QDir().mkpath(dir.filePath(file)));
        else
            touch(dir.filePath(file));
    }

    // The layout is built from the absolute executable folder, and the expected folder goes
    // through dir.filePath too, so both sides are absolute paths.
    const InstallLayout layout(dir.filePath(executableFolder));
    QCOMPARE(layout.installed(), installed);
    QCOMPARE(layout.programFolder(), dir.filePath(programFolder));
}

// The test binary runs from the build tree, so current() must report a layout that is not
// installed, with the binary's own folder as the program folder.
void InstallLayoutTest::testsRunFromTheBuildFolder()
{
    QVERIFY(!InstallLayout::current().installed());
    QCOMPARE(InstallLayout::current().programFolder(), QCoreApplication::applicationDirPath());
}

void InstallLayoutTest::installedProgramWorksOnEachUsersCopy()
{
    // An installation as the package makes it, in a folder only root could
    // write in real life: the program, the shipped database and the help.
    QTemporaryDir dir;
    // QTemporaryDir creates its folder readable only by its owner; 0755 lets a second account
    // reach the program and the shipped files inside it.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString prefix = dir.filePath(QStringLiteral("usr"));
    const QString program = prefix + QStringLiteral("/bin/velmora");
    const QString shipped = prefix + QStringLiteral("/share/velmora/DATA/Velmora.mdb");
    copyFile(QStringLiteral(VELMORA_PROGRAM), program);
    // Read and execute for others, so the second account can start the copied program.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOther | QFile::ReadOther));
    copyFile(QStringLiteral(VELMORA_INSTALL_DATABASE), shipped);
    for (const char *help : {"VelmoraE.html", "Velmora.html"})
        copyFile(QStringLiteral(VELMORA_HELP_FOLDER "/") + QString::fromLatin1(help),
                 prefix + QStringLiteral("/share/velmora/HELP/") + QString::fromLatin1(help));
    // Taken before any run; it is compared after every user has run, to show that no run wrote,
    // added or changed anything under the prefix.
    const QStringList before = snapshot(prefix);

    // Two users with empty homes: this one, and another account when there is one to be had.
    struct User {
        QString name;
        uid_t uid;
        QStringList wrapper;
    };
    QList<User> users{{QStringLiteral("this user"), ::getuid(), {}}};
    // Only root can switch accounts: setpriv runs the program with uid and gid 65534 and no
    // supplementary groups, under the name nobody.
    if (::getuid() == 0)
        users.append({QStringLiteral("nobody"), 65534,
                      {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral("--")}});
    else
        qInfo("not root: the second account is left out");

    for (const User &user : users) {
        const QString home = dir.filePath(QStringLiteral("home-%1").arg(user.uid));
        QVERIFY(QDir().mkpath(home));
        // Gives the home to the user; when that user is the one running the test, a failing chown
        // is accepted because the home is already theirs.
        QVERIFY(::chown(QFile::encodeName(home).constData(), user.uid, gid_t(-1)) == 0 || user.uid == ::getuid());
        // The environment starts empty and only PATH and LANG are carried over, so the runs see
        // the fresh HOME and none of the calling user's own folders.
        QProcessEnvironment environment;
        for (const char *keep : {"PATH", "LANG"})
            if (qEnvironmentVariableIsSet(keep))
                environment.insert(QString::fromLatin1(keep), qEnvironmentVariable(keep));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The runs below expect the program to end by itself with exit code 0 and to print
        // first-paint.
        environment.insert(QStringLiteral("VELMORA_BENCH_EXIT_AFTER_PAINT"), QStringLiteral("1"));

        // Puts the wrapper, if any, in front of the program. It returns -1 on a timeout or a crash
        // and the exit code otherwise; standard output and standard error are joined into one
        // text.
        const auto run = [&](const QStringList &arguments, QString *output) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(home);
            const QStringList line = user.wrapper + QStringList{program} + arguments;
            process.start(line.constFirst(), line.mid(1));
            if (!process.waitForFinished(60000))
                return -1;
            *output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };

        // Each user's copy of the database is expected under their own home, in
        // .local/share/Velmora.
        const QString copy = home + QStringLiteral("/.local/share/Velmora/Velmora.mdb");
        QString output;
        QCOMPARE(run({QStringLiteral("--help")}, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("This copy is installed. The shipped database is ") + shipped),
                 qPrintable(output));
        QVERIFY2(output.contains(copy), qPrintable(output));

        // The first start copies the shipped database and opens the copy.
        QCOMPARE(run({}, &output), 0);
        QVERIFY2(output.contains(QStringLiteral("first-paint")), qPrintable(user.name + u": "_qs + output));
        // The copy must be a regular file owned by the user who ran the program, with mode 0600 so
        // only that user can read or write it; the lock file beside it shows that the copy was
        // opened.
        const struct stat copied = statOf(copy);
        QVERIFY2(QFileInfo(copy).isFile(), qPrintable(user.name));
        QCOMPARE(copied.st_uid, user.uid);
        QCOMPARE(copied.st_mode & 0777, mode_t(0600));
        QVERIFY(QFileInfo::exists(copy + QStringLiteral(".lck")));

        // The next start opens the same copy: it is not made again.
        QCOMPARE(run({}, &output), 0);
        // The inode is unchanged, so the second start opened the existing copy and did not replace
        // it.
        QCOMPARE(statOf(copy).st_ino, copied.st_ino);
    }
    // Nothing was written under the installation.
    QCOMPARE(snapshot(prefix), before);
}

// No QApplication is needed, because the program under test runs as a child process.
QTEST_GUILESS_MAIN(InstallLayoutTest)
#include "tst_installlayout.moc"
