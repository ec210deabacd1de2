// The user's own copy of the shipped database.
#include "platform/UserDatabase.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

/// Every name in `folder`, hidden ones too.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

/// A shipped file larger than one copy buffer, so a copy cut short shows.
QByteArray shippedBytes(char fill, qsizetype size = 300 * 1024 + 17)
{
    QByteArray data(size, fill);
    data.prepend("SQLite format 3");
    return data;
}

} // namespace

class UserDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pathFollowsTheDataFolder();
    void copiesWhenMissing();
    void keepsAnExistingFile();
    void racingStartsKeepOneWholeCopy();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void leftoverOfAKilledStartIsRemoved();
    void leftoversThatAreNotOursStay();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_shipped;
    QString m_target;
    mode_t m_umask = 0;
};

void UserDatabaseTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_shipped = m_dir->filePath(QStringLiteral("shipped.mdb"));
    write(m_shipped, shippedBytes('s'));
    m_target = m_dir->filePath(QStringLiteral("home/.local/share/Velmora/Velmora.mdb"));
    // The most permissive umask: the copy's mode must not come from it.
    m_umask = ::umask(0);
}

void UserDatabaseTest::cleanup()
{
    ::umask(m_umask);
    m_dir.reset();
}

void UserDatabaseTest::pathFollowsTheDataFolder()
{
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    const QString path = UserDatabase::path();
    if (before.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", before);
    QCOMPARE(path, m_dir->filePath(QStringLiteral("data/Velmora/Velmora.mdb")));
}

void UserDatabaseTest::copiesWhenMissing()
{
    QString error;
    QVERIFY2(UserDatabase::provide(m_shipped, m_target, &error), qPrintable(error));
    QCOMPARE(testsupport::fileContents(m_target), testsupport::fileContents(m_shipped));
    QCOMPARE(modeOf(m_target), mode_t(0600));
    QCOMPARE(modeOf(QFileInfo(m_target).path()), mode_t(0700));
    QCOMPARE(namesIn(QFileInfo(m_target).path()), QStringList{QStringLiteral("Velmora.mdb")});
    // The shipped file is only read.
    QCOMPARE(testsupport::fileContents(m_shipped), shippedBytes('s'));
}

void UserDatabaseTest::keepsAnExistingFile()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_target).path()));
    write(m_target, "the user's own data");
    QVERIFY(::chmod(QFile::encodeName(m_target).constData(), 0640) == 0);

    QString error;
    QVERIFY2(UserDatabase::provide(m_shipped, m_target, &error), qPrintable(error));
    QCOMPARE(testsupport::fileContents(m_target), QByteArray("the user's own data"));
    QCOMPARE(modeOf(m_target), mode_t(0640));
    QCOMPARE(namesIn(QFileInfo(m_target).path()), QStringList{QStringLiteral("Velmora.mdb")});
}

void UserDatabaseTest::racingStartsKeepOneWholeCopy()
{
    // Each start copies a file of its own, large enough that all of them are
    // copying at once: the first copy to land must stay, whole, and no later
    // one may replace it (a replaced file would show as a new inode).
    constexpr int kStarts = 6;
    constexpr qsizetype kSize = 4 * 1024 * 1024;
    QStringList sources;
    for (int i = 0; i < kStarts; ++i) {
        sources.append(m_dir->filePath(QStringLiteral("shipped%1.mdb").arg(i)));
        write(sources.last(), shippedBytes(char('a' + i), kSize));
    }
    const QByteArray target = QFile::encodeName(m_target);
    for (int round = 0; round < 3; ++round) {
        QFile::remove(m_target);
        std::atomic<int> running{kStarts};
        std::vector<int> ok(kStarts, 0);
        std::vector<std::thread> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.emplace_back([&, i] {
                QString error;
                ok[size_t(i)] = UserDatabase::provide(sources[i], m_target, &error) ? 1 : 0;
                --running;
            });
        // Every file that shows at the target while the starts run.
        QList<ino_t> seen;
        const auto look = [&] {
            struct stat info {};
            if (::stat(target.constData(), &info) == 0 && (seen.isEmpty() || seen.last() != info.st_ino))
                seen.append(info.st_ino);
        };
        while (running > 0)
            look();
        for (std::thread &start : starts)
            start.join();
        look();

        for (int i = 0; i < kStarts; ++i)
            QVERIFY(ok[size_t(i)]);
        QCOMPARE(seen.size(), 1);
        const QByteArray landed = testsupport::fileContents(m_target);
        QVERIFY(landed.size() > 15);
        QCOMPARE(landed, shippedBytes(landed.back(), kSize));
        QCOMPARE(namesIn(QFileInfo(m_target).path()), QStringList{QStringLiteral("Velmora.mdb")});
    }
}

void UserDatabaseTest::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("shipped"); // relative to the temporary folder
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error"); // %1 is the temporary folder

    QTest::addRow("no shipped file") << "gone.mdb" << "home/Velmora/Velmora.mdb"
                                     << "Cannot read %1/gone.mdb: No such file or directory";
    QTest::addRow("shipped is a folder") << "home" << "home/Velmora/Velmora.mdb"
                                         << "Cannot read %1/home: Is a directory";
    QTest::addRow("data folder is a file") << "shipped.mdb" << "shipped.mdb/Velmora/Velmora.mdb"
                                           << "Cannot create the folder %1/shipped.mdb";
}

void UserDatabaseTest::failureLeavesNothing()
{
    QFETCH(QString, shipped);
    QFETCH(QString, target);
    QFETCH(QString, error);
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("home"))));
    const QStringList before = namesIn(m_dir->filePath(QStringLiteral("home")));

    QString reported;
    QVERIFY(!UserDatabase::provide(m_dir->filePath(shipped), m_dir->filePath(target), &reported));
    QCOMPARE(reported, error.arg(m_dir->path()));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(target)));
    const QString folder = QFileInfo(m_dir->filePath(target)).path();
    QVERIFY2(!QFileInfo(folder).isDir() || namesIn(folder).isEmpty(), qPrintable(namesIn(folder).join(u' ')));
    QCOMPARE(testsupport::fileContents(m_shipped), shippedBytes('s'));
}

QTEST_GUILESS_MAIN(UserDatabaseTest)
#include "tst_userdatabase.moc"

// A first start killed while it copied leaves its copy under the temporary
// name; the next start removes it, whether or not it has to copy again.
void UserDatabaseTest::leftoverOfAKilledStartIsRemoved()
{
    write(m_shipped, shippedBytes('k', qsizetype(128) << 20));
    const QString folder = QFileInfo(m_target).path();
    const pid_t child = ::fork();
    if (child == 0) {
        QString error;
        UserDatabase::provide(m_shipped, m_target, &error);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    QElapsedTimer clock;
    clock.start();
    while (namesIn(folder).isEmpty() && clock.elapsed() < 10000)
        QThread::usleep(200);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const QStringList left = namesIn(folder);
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().startsWith(QStringLiteral(".Velmora.mdb.")), qPrintable(left.first()));

    QString error;
    QVERIFY2(UserDatabase::provide(m_shipped, m_target, &error), qPrintable(error));
    QCOMPARE(namesIn(folder), QStringList{QStringLiteral("Velmora.mdb")});
    QCOMPARE(testsupport::fileContents(m_target), shippedBytes('k', qsizetype(128) << 20));

    // And one left beside a copy that is already there.
    write(folder + QStringLiteral("/.Velmora.mdb.Xy12Ab"), "a copy cut short");
    QVERIFY2(UserDatabase::provide(m_shipped, m_target, &error), qPrintable(error));
    QCOMPARE(namesIn(folder), QStringList{QStringLiteral("Velmora.mdb")});
}

// What only looks like a leftover stays: a copy that a start is making right
// now (it holds it locked), a link under such a name (and what it leads
// to), a folder.
void UserDatabaseTest::leftoversThatAreNotOursStay()
{
    const QString folder = QFileInfo(m_target).path();
    QVERIFY(QDir().mkpath(folder));
    const QString busy = folder + QStringLiteral("/.Velmora.mdb.Busy01");
    write(busy, "being copied");
    const int holder = ::open(QFile::encodeName(busy).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(holder >= 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    QVERIFY(::fcntl(holder, F_OFD_SETLK, &whole) == 0);
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.txt"));
    write(elsewhere, "someone else's");
    QVERIFY(QFile::link(elsewhere, folder + QStringLiteral("/.Velmora.mdb.Link01")));
    QVERIFY(QDir(folder).mkdir(QStringLiteral(".Velmora.mdb.Fold01")));

    QString error;
    QVERIFY2(UserDatabase::provide(m_shipped, m_target, &error), qPrintable(error));
    ::close(holder);
    QCOMPARE(namesIn(folder), QStringList({QStringLiteral(".Velmora.mdb.Busy01"), QStringLiteral(".Velmora.mdb.Fold01"),
                                           QStringLiteral(".Velmora.mdb.Link01"), QStringLiteral("Velmora.mdb")}));
    QCOMPARE(testsupport::fileContents(busy), QByteArray("being copied"));
    QCOMPARE(testsupport::fileContents(elsewhere), QByteArray("someone else's"));
}
