// A database on a disk that cannot be written (a small tmpfs mounted for the
// test, then made read-only; root only, skipped with the reason otherwise):
// it opens for browsing, every write is refused with 3027 and a clear
// description, and the start-up says once, in the current language, that
// changes cannot be saved.
#include "platform/ProgramState.h"
#include "platform/Settings.h"
#include "app/Main.h"
#include "platform/DatabaseFile.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Recordset.h"
#include "engine/TableRecordset.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "zipcode/FrmZipCode.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>

using namespace testsupport;

namespace {

// Builds count rows whose zip codes start at 10100. With three rows, ZipCode order ends at 10102,
// whose note is "note 2". The fourth field is left empty.
QList<ZipRow> rows(int count)
{
    QList<ZipRow> result;
    for (int i = 0; i < count; ++i)
        result << ZipRow{QString::number(10100 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State"), {},
                         QStringLiteral("note %1").arg(i)};
    return result;
}

// Looks the key up among shippedLabels and returns its English or other-language text. An unknown
// key gives an empty string, which the start-up case refuses through its trimmed().isEmpty()
// check.
QString labelText(const QString &key, bool english)
{
    for (const LabelRow &row : shippedLabels())
        if (row.id == key)
            return english ? row.english : row.other;
    return {};
}

} // namespace

// All cases share one tmpfs at m_mountPoint. initTestCase fills it while it is writable and turns
// it read-only before any case runs, so each case sees the files in the same state.
class TstReadOnly : public QObject {
    Q_OBJECT

    QTemporaryDir m_mountPoint;
    // Set only after the first mount succeeds, so cleanupTestCase unmounts only a mount this test
    // made.
    bool m_mounted = false;
    QString m_english; // DATA/Velmora.mdb, language "E"
    QString m_thai;    // thai/Velmora.mdb, language "O"

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void initTestCase()
    {
        // The temporary folder must exist, because the tmpfs is mounted over it.
        QVERIFY(m_mountPoint.isValid());
        const QByteArray mountPoint = QFile::encodeName(m_mountPoint.path());
        // Mounting needs privileges. When mount fails, QSKIP skips the whole test with strerror's
        // reason.
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,mode=0755") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs to make read-only (%1): a read-only disk cannot be made here")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        m_mounted = true;
        QDir(m_mountPoint.path()).mkpath(QStringLiteral("DATA"));
        QDir(m_mountPoint.path()).mkpath(QStringLiteral("thai"));
        // Both files are made while the disk is still writable. The second carries language "O".
        m_english = makeDatabase(m_mountPoint.filePath(QStringLiteral("DATA/Velmora.mdb")), rows(3), rows(3));
        m_thai = makeDatabase(m_mountPoint.filePath(QStringLiteral("thai/Velmora.mdb")), rows(3), rows(3), QStringLiteral("O"));
        // No lock file either: nothing can be made on this disk.
        for (const QString &path : {m_english, m_thai})
            QVERIFY(QFile::remove(engine::Database::lockFilePath(path)));
        // MS_REMOUNT with MS_RDONLY freezes the same mount. From here on, nothing on it can be
        // created or changed. If this fails, initTestCase fails and shows the errno text.
        QVERIFY2(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0,
                 std::strerror(errno));
    }

    void cleanupTestCase()
    {
        // MNT_DETACH unmounts lazily, so the tmpfs goes away even if a handle into it is still
        // open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }

    void browseButNeverWrite()
    {
        // The open must succeed with no lock file and no way to make one. The reason it gives must
        // name the file's path.
        auto db = engine::Database::open(m_english, password());
        QVERIFY(db->readOnly());
        QVERIFY2(db->readOnlyReason().contains(m_english), qPrintable(db->readOnlyReason()));

        engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
        auto rs = query.OpenRecordset();
        // After MoveLast the current row is the last in ZipCode order, 10102. Its note is "note
        // 2", which proves the rows really read back.
        rs->MoveLast();
        QCOMPARE(rs->RecordCount(), 3);
        QCOMPARE(rs->field(QStringLiteral("Note")).toString(), QStringLiteral("note 2"));
        // Seeking the Lang row gives the label table a current row, so its Edit below is a real
        // attempt.
        engine::TableRecordset labels(*db, QStringLiteral("FormLabel"));
        labels.setIndex(QStringLiteral("ID"));
        labels.Seek(QStringLiteral("="), QStringLiteral("Lang"));

        // Each entry pairs a name with one kind of write. The name becomes the failure message.
        // "transaction" only constructs a WriteTransaction, so even beginning one must be refused.
        const QList<std::pair<const char *, std::function<void()>>> writes = {
            {"correct", [&] { rs->Edit(); }},
            {"add", [&] {
                 rs->AddNew();
                 rs->setField(QStringLiteral("ZipCode"), QStringLiteral("99999"));
                 rs->Update();
             }},
            {"delete", [&] { rs->Delete(); }},
            {"label row", [&] { labels.Edit(); }},
            {"transaction", [&] { engine::WriteTransaction tx(*db); }},
        };
        for (const auto &[what, write] : writes) {
            QString description;
            // errorOf runs the call and returns its error number, filling description. Every write
            // must give 3027, engine::ErrReadOnly.
            QVERIFY2(errorOf(write, &description) == engine::ErrReadOnly, what);
            QVERIFY2(description.contains(QStringLiteral("Changes cannot be saved")) && description.contains(m_english),
                     qPrintable(description));
            // The text the user sees must be the program's own sentence, not the underlying SQLite
            // "attempt to write a readonly database" message.
            QVERIFY2(!description.contains(QStringLiteral("attempt to write")), qPrintable(description));
            // A refused Edit or AddNew may leave the recordset in an edit mode. Cancelling it lets
            // the next entry start from plain browsing.
            if (rs->editMode() != engine::Recordset::EditMode::None)
                rs->CancelUpdate();
        }
        // readTable reads the file again, and it must still hold exactly the three rows it was
        // made with.
        QCOMPARE(readTable(m_english, QStringLiteral("ZipCodeE")).size(), 3);
    }

    void startUpSaysSoOnce_data()
    {
        // One row per language. English uses m_english ("E"); the other uses m_thai ("O").
        QTest::addColumn<bool>("english");
        QTest::addRow("English") << true;
        QTest::addRow("Thai") << false;
    }

    void startUpSaysSoOnce()
    {
        QFETCH(bool, english);
        TempSettings settings;
        ScriptedPlatform platform;
        // The program folder is the read-only mount. DataBaseZ points start-up at the chosen file
        // there.
        setProgramFolder(m_mountPoint.path());
        SaveSetting(QStringLiteral("DataBaseZ"), english ? m_english : m_thai);
        frmMain::setChildFactory([] { return new FrmZipCode; });

        const bool started = Main();
        // The prompts are taken right after Main, before the language switch and shutdown below
        // could add any.
        const QStringList prompts = platform.prompts();
        QVERIFY(started);
        QVERIFY(goDatabase->readOnly());
        const QString notice = labelText(QStringLiteral("ER50"), english);
        QVERIFY(!notice.trimmed().isEmpty());
        // Exactly one prompt: the ER50 label in the file's language, a carriage return, then the
        // reason the database gives.
        QCOMPARE(prompts, QStringList{notice + QLatin1Char('\r') + goDatabase->readOnlyReason()});
        // The records are there to browse.
        auto *child = dynamic_cast<FrmZipCode *>(goMainForm->activeRecordChild());
        QVERIFY(child && child->Data1().recordset());
        QCOMPARE(child->Data1().recordset()->field(QStringLiteral("ZipCode")).toString(), QStringLiteral("10100"));
        // The commands that write are off; moving is not.
        for (const char *name : {"tbrNew", "tbrCorrect", "tbrDelete", "mnuRecordNew", "mnuRecordCorrect"}) {
            // Each write command must exist under that object name and be disabled. A missing
            // action fails the case too.
            auto *command = goMainForm->findChild<QAction *>(QString::fromLatin1(name));
            QVERIFY2(command && !command->isEnabled(), name);
        }
        QVERIFY(goMainForm->findChild<QAction *>(QStringLiteral("tbrNext"))->isEnabled());
        // The other language is shown for this run, with nothing to complain about.
        goMainForm->findChild<QAction *>(english ? QStringLiteral("mnuFileLanguageOther")
                                                 : QStringLiteral("mnuFileLanguageEnglish"))
            ->trigger();
        // Triggering the other language's menu item switches gcLanguage for this run. The child's
        // title must follow with label T2900 in that language, and it needs no new prompt.
        QCOMPARE(gcLanguage, english ? QStringLiteral("O") : QStringLiteral("E"));
        QCOMPARE(child->windowTitle(), labelText(QStringLiteral("T2900"), !english));

        // close must be accepted. Then the window is deleted, the factory is cleared and the state
        // is reset, in that order.
        QVERIFY(goMainForm->close());
        delete goMainForm;
        frmMain::setChildFactory({});
        resetProgramState();
        // Still a single prompt: the language switch and the shutdown showed nothing more.
        QCOMPARE(platform.prompts().size(), 1);
    }
};

QTEST_MAIN(TstReadOnly)
#include "tst_readonly.moc"
