// Damage the program meets after its start, and a start killed in the middle
// of a repair: what is said, what the next start does.
#include "app/Main.h"
#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "repair/Salvage.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/frmMain.h"
#include "platform/DatabaseFile.h"
#include "platform/ProgramState.h"
#include "platform/RepairMessages.h"
#include "platform/Settings.h"
#include "platform/StorageNotice.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "StartRows.h"

#include <QAction>
#include <QMdiArea>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace testsupport;

namespace {

QString labelText(const QList<LabelRow> &labels, const QString &key)
{
    for (const LabelRow &row : labels)
        if (row.id == key)
            return row.english;
    return {};
}

} // namespace

class DamageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_default;

    void startAgain()
    {
        delete goMainForm;
        goMainForm = nullptr;
        resetProgramState();
        setProgramFolder(m_dir->path());
        m_platform->messages.clear();
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<TempSettings>();
        m_platform = std::make_unique<ScriptedPlatform>();
        m_dir = std::make_unique<QTemporaryDir>();
        resetProgramState();
        setProgramFolder(m_dir->path());
        QDir(m_dir->path()).mkpath(QStringLiteral("DATA"));
        m_default = m_dir->path() + QStringLiteral("/DATA/Velmora.mdb");
        frmMain::setChildFactory([] { return new FakeChild; });
    }

    void cleanup()
    {
        delete goMainForm;
        goMainForm = nullptr;
        frmMain::setChildFactory({});
        resetProgramState();
        m_platform.reset();
        m_settings.reset();
        m_dir.reset();
    }

    // A large file (read through only when it changed since a start found
    // it sound) that the disk damaged without a write its stamp would show.
    // The damage, met while the program runs, is said in words; from that
    // moment the file counts as unchecked, so the next start reads it
    // through, finds the damage and repairs it.
    void damageMetInUseIsRepairedAtTheNextStart()
    {
        QList<LabelRow> labels = shippedLabels();
        // Past the size up to which a changed file is read through as it opens.
        labels.append({QStringLiteral("PAD"), QString(33 << 20, QLatin1Char('x')), QString(), {}});
        makeDatabase(m_default, manyRows(300), manyRows(300), QStringLiteral("E"), labels);
        QVERIFY(QFileInfo(m_default).size() > (qint64(32) << 20));
        QVERIFY(Main());
        // Read through once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(!goDatabase->checkPending(), 60000);
        QVERIFY(m_platform->messages.isEmpty());
        QVERIFY(!GetSetting(QStringLiteral("CheckedDatabase")).isEmpty());
        QVERIFY(goMainForm->close());

        const PageInfo victim = pagesOfType(m_default, TableLeaf, QStringLiteral("ZipCodeE")).at(3);
        damagePage(m_default, victim.number);
        // The disk changed the file and nothing shows it: the stamp is as checked.
        SaveSetting(QStringLiteral("CheckedDatabase"), engine::Database::stampOf(m_default));

        startAgain();
        QVERIFY(Main());
        QVERIFY(m_platform->messages.isEmpty()); // not read through: nothing seen yet
        engine::Error met(0, QString());
        try {
            engine::Statement rows = goDatabase->prepare(QStringLiteral("SELECT Note FROM ZipCodeE ORDER BY rowid"));
            while (rows.step()) {
            }
        } catch (const engine::Error &error) {
            met = error;
        }
        QCOMPARE(met.number(), int(engine::ErrDatabaseDamaged));
        // Said in words, the way every window says a failure.
        const QString said = failureText(met, [](const QString &key) { return goMainForm->GetWord(key); });
        QVERIFY2(said.startsWith(labelText(labels, QStringLiteral("ER70")) + u'\r'), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("is damaged")) && said.contains(m_default), qPrintable(said));
        // At once, not only at the close: a crash now still leaves it unchecked.
        QCOMPARE(GetSetting(QStringLiteral("CheckedDatabase")), QString());
        QVERIFY(goMainForm->close());
        QCOMPARE(GetSetting(QStringLiteral("CheckedDatabase")), QString());

        // The window comes up at once; the check that follows finds the
        // damage and the repair puts a copy in the file's place.
        startAgain();
        QVERIFY(Main());
        QVERIFY(goDatabase->checkPending());
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->prompts().size(), 2, 60000);
        const QStringList prompts = m_platform->prompts();
        QCOMPARE(prompts[0], labelText(labels, QStringLiteral("ER75")));
        QVERIFY2(prompts[1].contains(labelText(labels, QStringLiteral("ER42")).arg(QStringLiteral("ZipCodeE")).arg(victim.rowids.size())),
                 qPrintable(prompts[1]));
        QVERIFY(goMainForm->isVisible());
        QTRY_COMPARE(goMainForm->mdiArea()->subWindowList().size(), 1); // opened again on the repaired file
        QTRY_VERIFY_WITH_TIMEOUT(!goDatabase->checkPending(), 60000);
        QCOMPARE(goDatabase->rowCount(QStringLiteral("ZipCodeE")), qint64(300 - victim.rowids.size()));
    }

    // A large file that changed since its last check (here: never checked)
    // opens without being read through: the window is up at once, reading
    // works, and every write waits for the check that runs meanwhile (the
    // language and font commands off, the file not vouched for); a sound
    // verdict lets them go and is kept for the next start. A start over a
    // smaller file is unchanged: its check is part of the open.
    void largeChangedFileIsCheckedWithTheWindowUp()
    {
        makeDatabase(m_default, manyRows(300), manyRows(300), QStringLiteral("E"), shippedLabels());
        setLargeDatabaseFile(0); // every file counts as large
        QVERIFY(Main());
        setLargeDatabaseFile(-1);
        QVERIFY(goMainForm->isVisible());
        auto *language = goMainForm->findChild<QAction *>(QStringLiteral("mnuFileLanguageOther"));
        auto *fonts = goMainForm->findChild<QAction *>(QStringLiteral("mnuDefaultFonts"));
        QVERIFY(language && fonts);
        QVERIFY(goDatabase->checkPending());
        QVERIFY(!language->isEnabled() && !fonts->isEnabled());
        QCOMPARE(goDatabase->rowCount(QStringLiteral("ZipCodeE")), qint64(300));
        QTRY_VERIFY_WITH_TIMEOUT(!goDatabase->checkPending(), 60000);
        QVERIFY(language->isEnabled() && fonts->isEnabled());
        QVERIFY(m_platform->messages.isEmpty());
        QCOMPARE(GetSetting(QStringLiteral("CheckedDatabase")), engine::Database::stampOf(m_default));
        QVERIFY(goMainForm->close());

        // Vouched for now: the next start has nothing left to check.
        startAgain();
        setLargeDatabaseFile(0);
        QVERIFY(Main());
        setLargeDatabaseFile(-1);
        QVERIFY(!goDatabase->checkPending());
        QVERIFY(goMainForm->findChild<QAction *>(QStringLiteral("mnuDefaultFonts"))->isEnabled());
    }

    // A DataBaseZ that names something else than a database file (planted
    // there, or a slip) ends the start with a message that names it: nothing
    // is opened, made beside it or waited on.
    void refusedDatabaseEnds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::addRow("a link to the database") << "link" << "a symbolic link";
        QTest::addRow("a FIFO") << "fifo" << "a FIFO";
        QTest::addRow("a device") << "device" << "a device";
    }

    void refusedDatabaseEnds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        makeDatabase(m_default, manyRows(20), {}, QStringLiteral("E"), shippedLabels());
        QString named = m_dir->filePath(QStringLiteral("named.mdb"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(m_default, named));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(named).constData(), 0600) == 0);
        else
            named = QStringLiteral("/dev/null");
        const bool lockBefore = QFileInfo::exists(named + QStringLiteral(".lck"));
        SaveSetting(QStringLiteral("DataBaseZ"), named);

        QVERIFY(!Main());
        const QStringList prompts = m_platform->prompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].startsWith(QStringLiteral("Unexpected Error: The database '%1' is %2, not a database file").arg(named, what)),
                 qPrintable(prompts[0]));
        QVERIFY(!goDatabase);
        QCOMPARE(QFileInfo::exists(named + QStringLiteral(".lck")), lockBefore);
    }

    // A table whose unreadable parts only the row ids around them bound:
    // the report says the floor and the ceiling, and where the ceiling stops
    // counting when the last part is gone.
    void lossBetweenTwoFiguresIsSaid()
    {
        engine::RepairReport report;
        report.backupPath = QStringLiteral("/data/Velmora.mdb.damaged-x");
        engine::TableReport bounded{QStringLiteral("ZipCode"), 900, 12, false, true, 280, 0};
        engine::TableReport open{QStringLiteral("ZipCodeE"), 109500, 2562, false, true, 289477, 398977};
        report.compact.perTable << bounded << open;
        const QStringList lines = RepairMessages(nullptr).finished(report).split(u'\r');
        const QList<LabelRow> labels = shippedLabels();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], labelText(labels, QStringLiteral("ER72")).arg(QStringLiteral("ZipCode")).arg(12).arg(280));
        QCOMPARE(lines[2], labelText(labels, QStringLiteral("ER73")).arg(QStringLiteral("ZipCodeE")).arg(2562).arg(289477).arg(398977));
        QVERIFY2(lines[2].contains(QStringLiteral("at least 2562")) && lines[2].contains(QStringLiteral("as many as 289477"))
                     && lines[2].contains(QStringLiteral("past 398977")),
                 qPrintable(lines[2]));
    }

    // A start killed during the repair: once the repaired copy is in place
    // (step 6), the next start says what the repair did; before that (step
    // 5), the file is still the damaged one and is repaired again, and only
    // that repair's report is shown.
    void repairReportSurvivesAKill_data()
    {
        QTest::addColumn<int>("step");
        QTest::addRow("after the copy took the file's place") << 6;
        QTest::addRow("just before") << 5;
    }

    void repairReportSurvivesAKill()
    {
        QFETCH(int, step);
        const QList<LabelRow> labels = shippedLabels();
        makeDatabase(m_default, manyRows(300), manyRows(300), QStringLiteral("E"), labels);
        const PageInfo victim = pagesOfType(m_default, TableLeaf, QStringLiteral("ZipCodeE")).at(4);
        damagePage(m_default, victim.number);

        QProcess killed;
        killed.start(QStringLiteral(REPAIR_START), {m_settings->folder(), m_default, QString::number(step)});
        QVERIFY(killed.waitForFinished(60000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        const bool replaced = errorOf([&] { engine::Database::open(m_default, password()); }) == 0;
        QCOMPARE(replaced, step == 6);

        gcDatabasePath = m_default;
        gcPassword = QString::fromUtf8(engine::kDefaultPasswordUtf8);
        QVERIFY(OpenDatabaseFile());
        const QStringList prompts = m_platform->prompts();
        QCOMPARE(prompts.size(), step == 6 ? 1 : 2);
        if (step != 6)
            QCOMPARE(prompts[0], QStringLiteral("Database is corrupt. Attempting repair..."));
        const QStringList lines = prompts.last().split(u'\r');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], labelText(labels, QStringLiteral("ER40")));
        QCOMPARE(lines[1], labelText(labels, QStringLiteral("ER42")).arg(QStringLiteral("ZipCodeE")).arg(victim.rowids.size()));
        QVERIFY2(lines[2].startsWith(labelText(labels, QStringLiteral("ER46")).arg(m_default + QStringLiteral(".damaged-"))),
                 qPrintable(lines[2]));
        // Said once: the next start says nothing more.
        QCOMPARE(GetSetting(QStringLiteral("RepairReport")), QString());
        startAgain();
        gcDatabasePath = m_default;
        gcPassword = QString::fromUtf8(engine::kDefaultPasswordUtf8);
        QVERIFY(OpenDatabaseFile());
        QCOMPARE(m_platform->prompts(), QStringList());
    }
};

QTEST_MAIN(DamageTest)
#include "tst_damage.moc"
