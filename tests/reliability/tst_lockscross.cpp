// Record locks: two cursors of one process, and a copy killed while it holds a
// correction open after starting another program.
#include "WorkerRun.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace testsupport;

class TstLocksCross : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    QHash<QString, QString> m_notes;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = makeDatabase(m_dir.filePath(QStringLiteral("locks.mdb")), {}, startingRows(5, &m_notes));
    }

    // Two windows of one copy share the connection; their cursors still exclude each other.
    void twoCursorsInOneProcess()
    {
        auto db = engine::Database::open(m_path, password());
        engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
        auto first = query.OpenRecordset();
        auto second = query.OpenRecordset();
        first->Edit();
        first->setField(QStringLiteral("Note"), QStringLiteral("first"));
        QCOMPARE(errorOf([&] { second->Edit(); }), int(engine::ErrRecordLocked));
        QCOMPARE(errorOf([&] { second->Delete(); }), int(engine::ErrRecordLocked));
        QCOMPARE(second->editMode(), engine::Recordset::EditMode::None);
        second->MoveNext();
        second->Edit(); // another record is free
        second->CancelUpdate();
        second->MoveFirst();
        first->Update();
        second->Edit(); // and this one is free once the first saved it
        QCOMPARE(second->field(QStringLiteral("Note")).toString(), QStringLiteral("first"));
        QCOMPARE(errorOf([&] { first->Edit(); }), int(engine::ErrRecordLocked));
        second.reset(); // a cursor that goes away lets go
        first->Edit();
        first->CancelUpdate();
    }

    // The copy that holds the correction starts a program and is then killed:
    // the lock is free at once although the program it started lives on.
    void killedHolderWithAChild()
    {
        WorkerRun holder(m_path, 1, QStringLiteral("hold"), QStringLiteral("hold"));
        QVERIFY(holder.waitReady());
        QElapsedTimer wait;
        wait.start();
        while (!holder.output().contains("HOLDING ") && wait.elapsed() < 20000) {
            holder.poll();
            QTest::qWait(20);
        }
        const QByteArray output = holder.output();
        const qint64 childPid = output.mid(output.indexOf("HOLDING ") + 8).trimmed().toLongLong();
        QVERIFY2(childPid > 0, output.constData());
        struct KillChild {
            qint64 pid;
            ~KillChild() { ::kill(pid_t(pid), SIGKILL); }
        } killChild{childPid};

        // The side file is not among the program's open files.
        const QString lockFile = QFileInfo(engine::Database::lockFilePath(m_path)).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(childPid));
        for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            QVERIFY2(QFileInfo(fds.filePath(fd)).symLinkTarget() != lockFile, qPrintable(fd));

        auto db = engine::Database::open(m_path, password());
        QVERIFY(db->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1));
        holder.kill();
        QVERIFY(::kill(pid_t(childPid), 0) == 0); // the program lives on
        wait.restart();
        while (db->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1) && wait.elapsed() < 1000)
            QTest::qWait(10);
        QVERIFY2(!db->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1), "the lock outlived its holder");
        engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
        auto rs = query.OpenRecordset();
        rs->Edit();
        rs->setField(QStringLiteral("Note"), QStringLiteral("mine now"));
        rs->Update();
    }
};

QTEST_GUILESS_MAIN(TstLocksCross)
#include "tst_lockscross.moc"
