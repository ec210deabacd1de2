// The postal-code window on a file whose disk fails under it while a record
// is corrected or added: the disk turned read-only, or full. The save says so
// in the interface's language, nothing typed is lost, and the same Save
// stores it once the disk takes writes again. The file lives on a small
// tmpfs mounted for the test (root only); without it the test says why and skips.
#include "ZipFixture.h"

#include <QClipboard>
#include <QDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace testsupport;

class TestFileFailures : public QObject {
    Q_OBJECT

    QTemporaryDir m_mountPoint;
    bool m_mounted = false;

    // The folder turns read-only under the open program: a read-only view of
    // it is mounted over it (the disk itself still has the file open for writing).
    bool makeReadOnly()
    {
        const QByteArray folder = QFile::encodeName(m_mountPoint.path());
        return ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0
               && ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    bool makeWritable()
    {
        return ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH) == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_mountPoint.isValid());
        if (::mount("tmpfs", QFile::encodeName(m_mountPoint.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=2m,mode=0700")
            != 0)
            QSKIP(qPrintable(u"cannot mount a small tmpfs (%1): no disk can fail here"_qs.arg(
                QString::fromLocal8Bit(std::strerror(errno)))));
        m_mounted = true;
    }

    void cleanupTestCase()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }

    void saveKeptUntilTheDiskTakesIt_data()
    {
        QTest::addColumn<QString>("failure"); // read-only, full
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("label");
        for (const bool adding : {false, true}) {
            const char *what = adding ? "new record" : "correction";
            QTest::addRow("read-only disk, %s", what) << u"read-only"_qs << adding << u"en-ER51"_qs;
            QTest::addRow("full disk, %s", what) << u"full"_qs << adding << u"en-ER52"_qs;
        }
    }

    void saveKeptUntilTheDiskTakesIt()
    {
        QFETCH(QString, failure);
        QFETCH(bool, adding);
        QFETCH(QString, label);
        for (const QString &name : QDir(m_mountPoint.path()).entryList(QDir::Files))
            QFile::remove(m_mountPoint.filePath(name));

        // The fixture's database moved onto the small disk.
        ZipFixture fx({}, editRows());
        const QString onDisk = m_mountPoint.filePath(u"Velmora.mdb"_qs);
        goDatabase.reset();
        QVERIFY(QFile::copy(fx.dbPath, onDisk));
        fx.dbPath = onDisk;
        gcDatabasePath = onDisk;
        goDatabase = engine::Database::open(onDisk, password());
        FrmZipCode *w = fx.open();
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        // A long note needs pages of its own: a full disk cannot take it.
        const QString note(1500, QChar(u'น'));
        if (adding) {
            QVERIFY(fx.trigger(u"tbrNew"_qs));
            typeKeys(u"10110"_qs);
            clickField(w, 1);
            typeKeys(u"Khlong Toei"_qs);
            clickField(w, 2);
            typeKeys(u"Bangkok"_qs);
        } else {
            QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        }
        clickField(w, 4);
        QApplication::clipboard()->setText(note);
        pressKey(Qt::Key_V, Qt::ControlModifier);
        const QString state = editingState(w);

        QString filler;
        if (failure == u"read-only")
            QVERIFY(makeReadOnly());
        else
            QVERIFY(!(filler = fillDisk(m_mountPoint.path())).isEmpty());
        QVERIFY(fx.trigger(u"tbrSave"_qs));
        // Said in the interface's language with the system's words; the record
        // stays open with what was typed.
        QCOMPARE(fx.platform.messages.size(), 1);
        QVERIFY2(fx.platform.messages.first().prompt.startsWith(label + u'\r'),
                 qPrintable(fx.platform.messages.first().prompt));
        QCOMPARE(editingState(w), state);
        QCOMPARE(fieldText(w, 4), note);
        QCOMPARE(fieldText(w, 0), adding ? u"10110"_qs : u"37000"_qs);

        if (failure == u"read-only")
            QVERIFY(makeWritable());
        else
            QVERIFY(QFile::remove(filler));
        fx.platform.messages.clear();
        QVERIFY(fx.trigger(u"tbrSave"_qs));
        QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'\n')));
        QCOMPARE(editingState(w), u"Browsing"_qs);
        const QStringList table = readTable(onDisk, u"ZipCodeE"_qs);
        if (adding)
            QCOMPARE(table.last(), u"10110|Khlong Toei|Bangkok|<null>|"_qs + note);
        else
            QCOMPARE(table.at(1), u"37000|Mueang Amnat|Amnat Charoen|<null>|"_qs + note);
        fx.frame.reset();
        goDatabase.reset();
    }
};

QTEST_MAIN(TestFileFailures)
#include "tst_filefailures.moc"
