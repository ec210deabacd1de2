// What other accounts of the machine can learn of a password: the command
// line of the running program (ps, /proc/<pid>/cmdline, readable by all), and
// a core file of its memory after a crash. The program runs as the account
// "nobody" with a server's address that carries a password; root only for
// that part (it is skipped, saying why, otherwise).
#include "app/ProcessGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A password no other text has by chance.
const QByteArray kSecret("Zq7-secret-w9XK");

QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSecrets : public QObject {
    Q_OBJECT

private slots:
    // The address loses its password in place, whatever form carries it;
    // an address without one and any other argument stay as they are.
    void passwordTakenOutOfArguments_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("shown");
        QTest::addRow("after the user name") << QByteArray("postgresql://velmora:" + kSecret + "@db.example/velmora")
                                             << QByteArray("postgresql://velmora@db.example/velmora");
        QTest::addRow("after --database=") << QByteArray("--database=postgres://u:" + kSecret + "@h/db?sslmode=require")
                                           << QByteArray("--database=postgres://u@h/db?sslmode=require");
        QTest::addRow("a password parameter") << QByteArray("postgresql://h/db?password=" + kSecret + "&sslmode=require")
                                              << QByteArray("postgresql://h/db?sslmode=require");
        QTest::addRow("no password") << QByteArray("postgresql://u@h/db") << QByteArray("postgresql://u@h/db");
        QTest::addRow("a file") << QByteArray("/home/u/postgres:x@y.mdb") << QByteArray("/home/u/postgres:x@y.mdb");
    }

    void passwordTakenOutOfArguments()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, shown);
        QByteArray memory = argument + '\0';
        char program[] = "velmora";
        char *argv[] = {program, memory.data(), nullptr};
        QCOMPARE(processguard::hidePasswordsInArguments(2, argv), shown == argument ? 0 : 1);
        QCOMPARE(QByteArray(argv[1]), shown);
        // What the shorter text leaves of the argument's memory is cleared.
        QVERIFY(!memory.contains(kSecret));
        QCOMPARE(memory.size(), argument.size() + 1);
    }

    // The running program as another account sees it, then crashed: the
    // password is in none of its /proc files any account may read, its memory
    // files belong to root (it is not dumpable: no process of its own account
    // may trace it or read its memory), and the crash writes no core file,
    // although the account's limit allows one.
    void runningProgramGivesNothingAway()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: it runs the program as the account nobody through setpriv");
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("there is no account nobody here");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &sub : {QStringLiteral("home"), QStringLiteral("run"), QStringLiteral("work")}) {
            QVERIFY(QDir(dir.path()).mkdir(sub));
            QVERIFY(::chown(QFile::encodeName(dir.filePath(sub)).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
            QVERIFY(::chmod(QFile::encodeName(dir.filePath(sub)).constData(), 0700) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.filePath(QStringLiteral("work")));
        // The account may write a core file of any size: only the program stops it.
        program.setChildProcessModifier([] {
            const struct rlimit unlimited {RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
        });
        // No server answers there: the program says so and waits in its message.
        const QString address = QStringLiteral("postgresql://velmora:%1@127.0.0.1:1/velmora").arg(QString::fromLatin1(kSecret));
        program.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                       QStringLiteral("--clear-groups"), QStringLiteral(VELMORA_PROGRAM), QStringLiteral("--database"), address});
        QVERIFY(program.waitForStarted(10000));
        const qint64 pid = program.processId();
        // setpriv has become the program, which then reaches its message.
        QTRY_VERIFY_WITH_TIMEOUT(procFile(pid, "cmdline").startsWith(VELMORA_PROGRAM), 20000);
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);

        const QByteArray commandLine = procFile(pid, "cmdline");
        QVERIFY2(commandLine.contains("postgresql://velmora@127.0.0.1:1/velmora"), commandLine.constData());
        QVERIFY2(!commandLine.contains(kSecret), "the password is in /proc/<pid>/cmdline");
        QVERIFY(!procFile(pid, "environ").contains(kSecret));
        struct stat memory {};
        QVERIFY(::stat(QStringLiteral("/proc/%1/mem").arg(pid).toLocal8Bit().constData(), &memory) == 0);
        QCOMPARE(memory.st_uid, uid_t(0)); // not dumpable: its own account may not read it

        QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
        const bool plainCoreFile = pattern.open(QIODevice::ReadOnly) && !pattern.readAll().startsWith('|');
        QVERIFY(::kill(pid_t(pid), SIGSEGV) == 0);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        if (!plainCoreFile)
            QSKIP("core files go to a helper of the system here (core_pattern): the missing core file cannot be seen");
        QCOMPARE(QDir(dir.filePath(QStringLiteral("work"))).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstSecrets)
#include "tst_secrets.moc"
