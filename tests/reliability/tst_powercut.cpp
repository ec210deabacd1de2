// A power cut right after a save that the program acknowledged. The database
// sits on an ext4 file system in a loop-mounted image; right after the save
// the image is copied, which is the disk as a power cut leaves it: what the
// file system has written, and nothing of what it still holds in memory. The
// copy, mounted on its own (its journal replayed as after a cut), must hold
// the save. Root only, where loop devices and ext4 can be had; skipped,
// saying why, otherwise.
#include "engine/Database.h"
#include "engine/TableRecordset.h"
#include "support/TestDb.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace testsupport;

namespace {

const QStringList kSystemPaths{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                               QStringLiteral("/bin")};

// Runs a system tool; its output, or an empty string and `error` set.
QString run(const QString &tool, const QStringList &arguments, QString *error)
{
    const QString program = QStandardPaths::findExecutable(tool, kSystemPaths);
    if (program.isEmpty()) {
        *error = QStringLiteral("%1 is not installed").arg(tool);
        return {};
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 %2: %3").arg(tool, arguments.join(u' '), QString::fromLocal8Bit(p.readAll()).trimmed());
        return {};
    }
    error->clear();
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

// An image file attached to a loop device and mounted; taken down again however the test ends.
class Mounted {
public:
    Mounted(const QString &image, const QString &mountPoint) : m_mountPoint(mountPoint)
    {
        // Another test may take the free device first: ask again.
        for (int attempt = 0; attempt < 5 && m_device.isEmpty(); ++attempt)
            m_device = run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &m_error);
        if (m_device.isEmpty())
            return;
        QDir().mkpath(mountPoint);
        run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("ext4"), m_device, mountPoint}, &m_error);
        m_mounted = m_error.isEmpty();
    }
    ~Mounted()
    {
        QString ignored;
        if (m_mounted)
            run(QStringLiteral("umount"), {m_mountPoint}, &ignored);
        if (!m_device.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device}, &ignored);
    }
    Mounted(const Mounted &) = delete;
    Mounted &operator=(const Mounted &) = delete;

    bool ok() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_mountPoint;
    QString m_device;
    QString m_error;
    bool m_mounted = false;
};

void saveLabel(engine::Database &db, const QString &text)
{
    engine::TableRecordset labels(db, QStringLiteral("FormLabel"));
    labels.setIndex(QStringLiteral("ID"));
    labels.Seek(QStringLiteral("="), QStringLiteral("T2900"));
    labels.Edit();
    labels.setField(QStringLiteral("English"), text);
    labels.Update();
}

QString labelIn(const QString &path)
{
    auto db = engine::Database::open(path, password());
    engine::TableRecordset labels(*db, QStringLiteral("FormLabel"));
    labels.setIndex(QStringLiteral("ID"));
    labels.Seek(QStringLiteral("="), QStringLiteral("T2900"));
    return labels.NoMatch() ? QString() : labels.field(QStringLiteral("English")).toString();
}

} // namespace

class TstPowerCut : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: it mounts an ext4 image through a loop device");
        QVERIFY(m_dir.isValid());
    }

    void acknowledgedSaveSurvivesACut()
    {
        const int rounds = 3;
        const QString image = m_dir.filePath(QStringLiteral("disk.img"));
        {
            QFile f(image);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(32) << 20));
        }
        QString error;
        run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}, &error);
        if (!error.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no ext4 image here: ") + error));

        QStringList saved;
        {
            const QString disk = m_dir.filePath(QStringLiteral("disk"));
            Mounted mounted(image, disk);
            if (!mounted.ok())
                QSKIP(qPrintable(QStringLiteral("no loop-mounted file system here: ") + mounted.error()));
            const QString path = makeDatabase(disk + QStringLiteral("/Velmora.mdb"), {}, {});
            ::sync(); // the file as it was is on the disk before the saves begin
            auto db = engine::Database::open(path, password());
            for (int round = 0; round < rounds; ++round) {
                saved << QStringLiteral("saved in round %1").arg(round);
                saveLabel(*db, saved.last());
                // The power goes now: the disk holds what the file system wrote so far.
                QVERIFY(QFile::copy(image, m_dir.filePath(QStringLiteral("cut %1.img").arg(round))));
            }
        }
        for (int round = 0; round < rounds; ++round) {
            const QString after = m_dir.filePath(QStringLiteral("after %1").arg(round));
            Mounted mounted(m_dir.filePath(QStringLiteral("cut %1.img").arg(round)), after);
            QVERIFY2(mounted.ok(), qPrintable(mounted.error()));
            const bool journalLeft = QFileInfo::exists(after + QStringLiteral("/Velmora.mdb-journal"));
            QVERIFY2(!journalLeft, qPrintable(QStringLiteral("round %1: the journal of the acknowledged save is still there").arg(round)));
            QCOMPARE(labelIn(after + QStringLiteral("/Velmora.mdb")), saved.at(round));
        }
    }
};

QTEST_GUILESS_MAIN(TstPowerCut)
#include "tst_powercut.moc"
