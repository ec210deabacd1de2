// A save that meets a failure of the disk under it: the database file moved or
// deleted while the program has it open, and a disk error (the journal cannot
// be removed: a file is mounted over its name; root only, skipped otherwise).
// Each comes out as its own error number with a description that names the
// file, and has a notice of its own in both languages.
#include "platform/StorageNotice.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace testsupport;

class TstStorageFailures : public QObject {
    Q_OBJECT

private slots:
    void saveMeetsAFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("label");
        QTest::addRow("file deleted") << "deleted" << int(engine::ErrFileNotFound) << "moved or deleted" << "ER54";
        QTest::addRow("file moved") << "moved" << int(engine::ErrFileNotFound) << "moved or deleted" << "ER54";
        QTest::addRow("disk error") << "disk error" << int(engine::ErrIo) << "disk or network error" << "ER53";
    }

    void saveMeetsAFailure()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QFETCH(QString, words);
        QFETCH(QString, label);
        QTemporaryDir dir;
        QList<ZipRow> rows;
        for (int i = 0; i < 5; ++i)
            rows << ZipRow{QString::number(10000 + i), QStringLiteral("City"), QStringLiteral("State"), {}, QStringLiteral("note")};
        const QString path = makeDatabase(dir.filePath(QStringLiteral("failing.mdb")), {}, rows);
        const QString journal = path + QStringLiteral("-journal");

        auto db = engine::Database::open(path, password());
        engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
        auto rs = query.OpenRecordset();
        bool mounted = false;
        if (kind == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(path));
        } else if (kind == QLatin1String("moved")) {
            QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("elsewhere.mdb"))));
        } else {
            const QString blocker = dir.filePath(QStringLiteral("blocker"));
            for (const QString &file : {blocker, journal}) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            if (::mount(QFile::encodeName(blocker).constData(), QFile::encodeName(journal).constData(), nullptr, MS_BIND,
                        nullptr)
                != 0)
                QSKIP(qPrintable(QStringLiteral("cannot mount a file over the journal's name (%1): no disk error can be "
                                                "made here")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno)))));
            mounted = true;
        }

        int number = 0;
        QString description;
        QString notice;
        try {
            rs->Edit();
            rs->setField(QStringLiteral("Note"), QStringLiteral("changed"));
            rs->Update();
        } catch (const engine::Error &e) {
            number = e.number();
            description = e.description();
            notice = storageFailureLabel(e);
        }
        if (mounted)
            ::umount2(QFile::encodeName(journal).constData(), MNT_DETACH);
        QCOMPARE(number, error);
        QVERIFY2(description.contains(words) && description.contains(path), qPrintable(description));
        QCOMPARE(notice, label);
        // The correction stays open, so the user can restore it.
        QCOMPARE(rs->editMode(), engine::Recordset::EditMode::Edit);
    }
};

QTEST_GUILESS_MAIN(TstStorageFailures)
#include "tst_storagefailures.moc"
