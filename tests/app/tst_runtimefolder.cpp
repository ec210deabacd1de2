// The run-time folder a start outside a desktop session gets: made private,
// never taken over from someone else.
#include "app/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class RuntimeFolderTest : public QObject {
    Q_OBJECT

    QString expected(const QTemporaryDir &tmp) const
    {
        const passwd *account = ::getpwuid(::geteuid());
        return tmp.path() + QStringLiteral("/runtime-") + QString::fromLocal8Bit(account->pw_name);
    }

private slots:
    void init() { qunsetenv("XDG_RUNTIME_DIR"); }

    // What is at the folder's name before the start: nothing (made), this
    // account's private folder (used), a folder others may read, a link to a
    // private folder, a file (none of them used, nothing changed).
    void folder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("used");
        QTest::addRow("nothing") << "none" << true;
        QTest::addRow("a private folder") << "private" << true;
        QTest::addRow("a folder others may read") << "open" << false;
        QTest::addRow("a link to a private folder") << "link" << false;
        QTest::addRow("a file") << "file" << false;
    }

    void folder()
    {
        QFETCH(QString, before);
        QFETCH(bool, used);
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const QString folder = expected(tmp);
        const QByteArray native = QFile::encodeName(folder);
        if (before == QLatin1String("private") || before == QLatin1String("open"))
            QVERIFY(::mkdir(native.constData(), before == QLatin1String("private") ? 0700 : 0755) == 0);
        if (before == QLatin1String("open"))
            QVERIFY(::chmod(native.constData(), 0755) == 0);
        if (before == QLatin1String("link")) {
            QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("elsewhere")));
            QVERIFY(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("elsewhere"))).constData(), 0700) == 0);
            QVERIFY(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), folder));
        }
        if (before == QLatin1String("file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString got = provideRuntimeFolder();
        qunsetenv("TMPDIR");
        QCOMPARE(got, used ? folder : QString());
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), used ? folder : QString());
        struct stat info {};
        QVERIFY(::lstat(native.constData(), &info) == 0);
        if (used)
            QCOMPARE(int(info.st_mode & 0777), 0700);
        if (before == QLatin1String("open"))
            QCOMPARE(int(info.st_mode & 0777), 0755);
    }

    // A session's own folder is kept as it is.
    void sessionFolderKept()
    {
        qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
        QCOMPARE(provideRuntimeFolder(), QString());
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/4242"));
    }
};

QTEST_GUILESS_MAIN(RuntimeFolderTest)
#include "tst_runtimefolder.moc"
