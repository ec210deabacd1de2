// Saving on a full disk. The folder is a 2 MB tmpfs mounted for the test (root
// only); the test is skipped, saying why, where mounting is not allowed.
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace testsupport;

class TstDiskFull : public QObject {
    Q_OBJECT

    QTemporaryDir m_mountPoint;
    bool m_mounted = false;

private slots:
    void initTestCase()
    {
        QVERIFY(m_mountPoint.isValid());
        if (::mount("tmpfs", QFile::encodeName(m_mountPoint.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=2m,mode=0700") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs to fill (%1): a full disk cannot be made here")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        m_mounted = true;
    }

    void cleanupTestCase()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }

    // A save that does not fit fails cleanly, keeps the correction open with its
    // lock, and goes through once space is freed.
    void saveOnAFullDisk_data()
    {
        QTest::addColumn<bool>("addNew");
        QTest::addRow("correction") << false;
        QTest::addRow("new record") << true;
    }

    void saveOnAFullDisk()
    {
        QFETCH(bool, addNew);
        const QString path = m_mountPoint.path() + QStringLiteral("/full.mdb");
        QFile::remove(path);
        QList<ZipRow> rows;
        for (int i = 0; i < 40; ++i)
            rows.append({QString::number(10000 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State"), QVariant(),
                         QStringLiteral("note %1").arg(i)});
        makeDatabase(path, {}, rows);
        const QStringList before = readTable(path, QStringLiteral("ZipCodeE"));

        auto db = engine::Database::open(path, password());
        engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
        auto rs = query.OpenRecordset();
        const QString filler = fillDisk(m_mountPoint.path());
        QVERIFY(!filler.isEmpty());

        // Larger than every free page the file has: the file must grow.
        const QString big = QString(20000, QChar(u'ก'));
        if (addNew) {
            rs->AddNew();
            rs->setField(QStringLiteral("ZipCode"), QStringLiteral("99999"));
        } else {
            rs->Edit();
        }
        rs->setField(QStringLiteral("Note"), big);
        QString description;
        const int error = errorOf([&] { rs->Update(); }, &description);
        qInfo("error %d: %s", error, qPrintable(description));
        QCOMPARE(error, int(engine::ErrDiskFull));
        QVERIFY2(description.contains(QStringLiteral("not enough space")) && description.contains(path), qPrintable(description));

        // Nothing half written: another copy sees a whole file with the old rows.
        {
            auto other = engine::Database::open(path, password());
            QCOMPARE(other->integrityCheck(), QStringLiteral("ok"));
            if (!addNew)
                QVERIFY(other->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1)); // the correction keeps its lock
        }
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), before);
        QCOMPARE(rs->editMode(), addNew ? engine::Recordset::EditMode::AddNew : engine::Recordset::EditMode::Edit);
        QCOMPARE(rs->field(QStringLiteral("Note")).toString(), big);
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));

        // The user frees space and saves again.
        QVERIFY(QFile::remove(filler));
        rs->Update();
        QCOMPARE(rs->editMode(), engine::Recordset::EditMode::None);
        const QStringList after = readTable(path, QStringLiteral("ZipCodeE"));
        QCOMPARE(after.size(), before.size() + (addNew ? 1 : 0));
        QVERIFY(after.at(addNew ? after.size() - 1 : 0).endsWith(u'|' + big));
        rs.reset();
        db.reset();
        QCOMPARE(engine::Database::open(path, password())->integrityCheck(), QStringLiteral("ok"));
        QFile::remove(path);
        QFile::remove(engine::Database::lockFilePath(path));
    }
};

QTEST_GUILESS_MAIN(TstDiskFull)
#include "tst_diskfull.moc"
