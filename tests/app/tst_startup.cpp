/*
 * Runs Main() end to end against a scripted platform, temporary settings and a temporary program
 * folder, and checks what a user sees at start-up: which database path is chosen, how a damaged
 * file is repaired and reported, and each way start-up ends with no main window (missing file,
 * lost needed table, failed repair, wrong password, unreachable server). init builds fresh
 * settings, platform and folder for every row, resets program state and gives frmMain a FakeChild
 * factory. cleanup first checks that no recorded prompt carried a password, then tears all of it
 * down again. Database files come from makeDatabase and are damaged page by page with the
 * StartRows helpers.
 */
#include "platform/ProgramState.h"
#include "platform/RepairMessages.h"
#include "platform/Settings.h"
#include "app/Main.h"
#include "platform/DatabaseFile.h"
#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/FrameFixture.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "StartRows.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace testsupport;

namespace {

// Looks in the settings store directly under the "Settings/" group, so a test can check that a key
// was never written at all rather than read a value.
bool hasSetting(const QString &key)
{
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Velmora"));
    return settings.contains(QStringLiteral("Settings/") + key);
}

/// The engine's own description of a failed open of `path`.
QString openFailure(const QString &path, const QString &pw = password())
{
    // Returns the engine's own error text so expected messages can be built from it exactly; a
    // successful open returns a marker that no expected message contains.
    try {
        engine::Database::open(path, pw);
    } catch (const engine::Error &error) {
        return error.description();
    }
    return QStringLiteral("(opened)");
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolvesDatabasePath_data();
    void resolvesDatabasePath();
    void missingDefaultFileEnds();
    void damagedFileIsRepaired();
    void repairMessagesInTheFilesLanguage_data();
    void repairMessagesInTheFilesLanguage();
    void neededTableLostEnds_data();
    void neededTableLostEnds();
    void builtInTextsMatchTheLabelSource();
    void failedRepairEnds();
    void wrongPasswordEnds_data();
    void wrongPasswordEnds();
    void serverOutOfReachEnds_data();
    void serverOutOfReachEnds();

private:
    // Each of these is recreated in init and released in cleanup, so no setting, recorded message
    // or file carries over from one test row to the next.
    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<ScriptedPlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The default database path, DATA/Velmora.mdb under the temporary program folder, which
    // start-up falls back on.
    QString m_default;
};

void StartUpTest::init()
{
    m_settings = std::make_unique<TempSettings>();
    m_platform = std::make_unique<ScriptedPlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    resetProgramState();
    setProgramFolder(m_dir->path());
    // DATA must exist before any test makes the default database in it.
    QDir(m_dir->path()).mkpath(QStringLiteral("DATA"));
    m_default = m_dir->path() + QStringLiteral("/DATA/Velmora.mdb");
    // Main windows made by Main() build FakeChild children, so no real child window opens during a
    // test.
    frmMain::setChildFactory([] { return new FakeChild; });
}

void StartUpTest::cleanup()
{
    // Whatever happened, no message gave the password away.
    for (const QString &prompt : m_platform->prompts()) {
        // Neither the built-in default password nor the password in effect may appear in any
        // prompt; the empty gcPassword is skipped, as every text contains the empty string.
        QVERIFY2(!prompt.contains(QString::fromUtf8(engine::kDefaultPasswordUtf8)), qPrintable(prompt));
        QVERIFY2(gcPassword.isEmpty() || !prompt.contains(gcPassword), qPrintable(prompt));
    }
    // Deleting a null goMainForm does nothing, so this also serves tests where start-up ended
    // before a window was made.
    delete goMainForm;
    frmMain::setChildFactory({});
    resetProgramState();
    m_platform.reset();
    m_settings.reset();
    m_dir.reset();
}

void StartUpTest::resolvesDatabasePath_data()
{
    QTest::addColumn<QString>("setting");  // "-" for none; %1 is the temporary folder
    QTest::addColumn<QString>("expected"); // "default", or the path
    QTest::addColumn<bool>("blanksAroundFolder");

    // A missing, empty, deleted-file or folder setting falls back to the default file; an existing
    // file is used even when its name starts with a dot; the last row pads the program folder with
    // blanks, which must not change the default path.
    QTest::addRow("no setting") << "-" << "default" << false;
    QTest::addRow("empty setting") << "" << "default" << false;
    QTest::addRow("deleted file") << "%1/gone/Velmora.mdb" << "default" << false;
    QTest::addRow("a folder") << "%1/DATA" << "default" << false;
    QTest::addRow("hidden file") << "%1/other/.Velmora.mdb" << "%1/other/.Velmora.mdb" << false;
    QTest::addRow("program folder with blanks") << "-" << "default" << true;
}

void StartUpTest::resolvesDatabasePath()
{
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QFETCH(bool, blanksAroundFolder);
    const QString root = m_dir->path();
    // The default file always exists, so every fallback has something to open.
    makeDatabase(m_default, {}, {}, QStringLiteral("E"), frameLabels());
    // Example: for the hidden-file row with root /tmp/x, expected becomes
    // /tmp/x/other/.Velmora.mdb and that file is made as well; every other row expects the default
    // file.
    expected = expected == QLatin1String("default") ? m_default : expected.arg(root);
    if (expected != m_default) {
        QDir(root).mkpath(QStringLiteral("other"));
        makeDatabase(expected, {}, {}, QStringLiteral("E"), frameLabels());
    }
    // Only a setting holding %1 gets the temporary folder filled in; the empty row is saved as the
    // empty string.
    if (setting != QLatin1String("-"))
        SaveSetting(QStringLiteral("DataBaseZ"), setting.contains(QLatin1String("%1")) ? setting.arg(root) : setting);
    if (blanksAroundFolder)
        setProgramFolder(QStringLiteral("  ") + root + QStringLiteral(" "));

    // A good start shows no message, opens exactly the expected file and shows the main window
    // with one toolbar.
    QVERIFY(Main());
    QVERIFY(m_platform->messages.isEmpty());
    QCOMPARE(gcDatabasePath, expected);
    QVERIFY(goDatabase && goDatabase->isOpen());
    QCOMPARE(goDatabase->path(), expected);
    QVERIFY(goMainForm && goMainForm->isVisible());
    QCOMPARE(giToolbarCount, qint16(1));

    // The path in use is what the next start finds, with the check of the
    // file as it was left.
    QVERIFY(GetSetting(QStringLiteral("CheckedDatabase")).startsWith(QFileInfo(expected).absoluteFilePath() + u'|'));
    // Clearing CheckedDatabase before closing shows that the close writes it again, and it must
    // equal the stamp the engine gives for the file opened afresh with the same password.
    SaveSetting(QStringLiteral("CheckedDatabase"), QString());
    QVERIFY(goMainForm->close());
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), expected);
    QCOMPARE(GetSetting(QStringLiteral("CheckedDatabase")), engine::Database::open(expected, gcPassword)->checkedStamp());
}

void StartUpTest::missingDefaultFileEnds()
{
    // The setting names a missing file and the default file was never made, so both opens fail.
    SaveSetting(QStringLiteral("DataBaseZ"), m_dir->path() + QStringLiteral("/gone.mdb"));
    const QString description = openFailure(m_default);

    QVERIFY(!Main());
    // Both prompts carry the engine's description of opening the default file: the first adds a
    // line, after \r, naming the default path tried, the second is the bare error.
    QCOMPARE(m_platform->prompts(),
             (QStringList{QStringLiteral("Unexpected Error: ") + description
                              + QStringLiteral("\rDefault Database is opened (") + m_default + QStringLiteral(")"),
                          QStringLiteral("Unexpected Error: ") + description}));
    for (const auto &shown : m_platform->messages) {
        QCOMPARE(shown.style, 0);
        QCOMPARE(shown.title, QString());
    }
    QVERIFY(!goDatabase);
    QVERIFY(!goMainForm);
    // A failed start leaves the saved setting as it was.
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), m_dir->path() + QStringLiteral("/gone.mdb"));
}

void StartUpTest::damagedFileIsRepaired()
{
    // 400 rows spread ZipCode over more than two leaf pages, so a middle one can be damaged while
    // others survive; with 5 leaves, size()/2 picks index 2.
    const QList<ZipRow> rows = manyRows(400);
    makeDatabase(m_default, rows, {}, QStringLiteral("E"), frameLabels());
    const QList<PageInfo> leaves = pagesOfType(m_default, TableLeaf, QStringLiteral("ZipCode"));
    QVERIFY(leaves.size() > 2);
    const PageInfo &victim = leaves[leaves.size() / 2];
    // A Temp.mdb beside the file is someone else's: left as it is.
    QFile other(m_dir->path() + QStringLiteral("/DATA/Temp.mdb"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();
    damagePage(m_default, victim.number);
    // The damaged bytes are kept to compare with the original the repair says it kept.
    const QByteArray damaged = testsupport::fileContents(m_default);

    QVERIFY(Main());
    const QStringList prompts = m_platform->prompts();
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts[0], QStringLiteral("Database is corrupt. Attempting repair..."));
    // The file's label table has no repair texts: the program's own English.
    const QRegularExpression report(QStringLiteral("^The repair is finished\\.\rTable ZipCode: (\\d+) rows could not be "
                                                   "saved\\.\rThe damaged original is kept as (.+)$"));
    const QRegularExpressionMatch match = report.match(prompts[1]);
    QVERIFY2(match.hasMatch(), qPrintable(prompts[1]));
    // Capture 1 is the lost row count, which must equal the damaged page's rows; 400 made and 30
    // lost must leave 370 in the repaired table.
    const int lost = match.captured(1).toInt();
    const QString backup = match.captured(2);

    QCOMPARE(lost, int(victim.rowids.size()));
    QCOMPARE(testsupport::fileContents(backup), damaged);
    QVERIFY(backup != m_default);
    QCOMPARE(gcDatabasePath, m_default);
    QVERIFY(goDatabase && goDatabase->isOpen());
    QVERIFY(goMainForm);
    QCOMPARE(goDatabase->rowCount(QStringLiteral("ZipCode")), qint64(rows.size() - lost));
    QCOMPARE(testsupport::fileContents(m_dir->path() + QStringLiteral("/DATA/Temp.mdb")), QByteArray("someone else's"));
}

// The repair's messages come from the repaired file's label table, in the
// language stored there.
void StartUpTest::repairMessagesInTheFilesLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("English") << "E";
    QTest::addRow("Thai") << "O";
}

void StartUpTest::repairMessagesInTheFilesLanguage()
{
    QFETCH(QString, language);
    const QList<LabelRow> labels = shippedLabels();
    // Both postal tables get 300 rows and the shipped labels in the row's language, then the fifth
    // leaf page of ZipCodeE is damaged.
    makeDatabase(m_default, manyRows(300), manyRows(300), language, labels);
    const PageInfo victim = pagesOfType(m_default, TableLeaf, QStringLiteral("ZipCodeE")).at(4);
    damagePage(m_default, victim.number);
    // Looks a label key up in the shipped rows and returns its English for E, else its other text;
    // an absent key gives the empty string.
    auto text = [&](const QString &key) {
        for (const LabelRow &row : std::as_const(labels))
            if (row.id == key)
                return language == QLatin1String("E") ? row.english : row.other;
        return QString();
    };

    QVERIFY(Main());
    const QStringList prompts = m_platform->prompts();
    QCOMPARE(prompts.size(), 2);
    // The report has three lines split at \r; the third is checked only by its start, as the kept
    // original's name goes on after ".damaged-".
    const QStringList lines = prompts[1].split(u'\r');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], text(QStringLiteral("ER40")));
    QCOMPARE(lines[1], text(QStringLiteral("ER42")).arg(QStringLiteral("ZipCodeE")).arg(victim.rowids.size()));
    QVERIFY2(lines[2].startsWith(text(QStringLiteral("ER46")).arg(m_default + QStringLiteral(".damaged-"))), qPrintable(lines[2]));
}

// A repair that cannot save any row of a table the program needs never
// starts the program: it says which table, and leaves the damaged file as it
// was (no copy, no kept original beside it).
void StartUpTest::neededTableLostEnds_data()
{
    QTest::addColumn<QStringList>("damaged"); // the tables and indexes whose every page is damaged
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("loss");        // what the message says the table lost
    QTest::addRow("the label table, in the program's English") << QStringList{"FormLabel"} << "O" << "ER42";
    QTest::addRow("the label table and its index") << QStringList{"FormLabel", "ID"} << "E" << "ER45";
    QTest::addRow("the English postal codes, in Thai") << QStringList{"ZipCodeE"} << "O" << "ER42";
}

void StartUpTest::neededTableLostEnds()
{
    QFETCH(QStringList, damaged);
    QFETCH(QString, language);
    QFETCH(QString, loss);
    // The first name is the table the messages name; a second entry is its index.
    const QString table = damaged.first();
    const QList<LabelRow> labels = shippedLabels();
    makeDatabase(m_default, manyRows(200), manyRows(200), language, labels);
    // Every page owned by a listed table or index is damaged, so the repair can save none of their
    // rows.
    for (const PageInfo &page : pageMap(m_default))
        if (damaged.contains(page.owner))
            damagePage(m_default, page.number);
    const QByteArray before = testsupport::fileContents(m_default);
    auto text = [&](const QString &key) {
        for (const LabelRow &row : labels)
            if (row.id == key)
                return table == QLatin1String("FormLabel") || language == QLatin1String("E") ? row.english : row.other;
        return QString();
    };
    // ER42 takes the table, then a count: the whole shipped label list for FormLabel, else the 200
    // rows made; damaging ZipCodeE in Thai gives the Thai text filled with ZipCodeE and 200.
    QString lossLine = text(loss).arg(table);
    if (loss == QLatin1String("ER42"))
        lossLine = lossLine.arg(table == QLatin1String("FormLabel") ? labels.size() : 200);

    QVERIFY(!Main());
    const QStringList prompts = m_platform->prompts();
    QCOMPARE(prompts.size(), 2);
    // The second prompt is the loss line, the ER47 line naming the table and the ER48 line naming
    // the file, joined by \r.
    QCOMPARE(prompts[1], lossLine + u'\r' + text(QStringLiteral("ER47")).arg(table) + u'\r'
                             + text(QStringLiteral("ER48")).arg(m_default));
    QCOMPARE(m_platform->messages[1].style, int(MsgStyle::Critical));
    QVERIFY(!goMainForm);
    QVERIFY(!goDatabase);
    // The file stays byte for byte as it was, and DATA holds only it and its lock file.
    QCOMPARE(testsupport::fileContents(m_default), before);
    QCOMPARE(QDir(m_dir->path() + QStringLiteral("/DATA")).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("Velmora.mdb"), QStringLiteral("Velmora.mdb.lck")}));
}

// The English built into the program for a lost label table is the English
// of the label source, key for key.
void StartUpTest::builtInTextsMatchTheLabelSource()
{
    QStringList keys;
    for (const LabelRow &row : shippedLabels()) {
        // Only keys this pattern matches are compared, and builtInKeys must list them in the label
        // source's order.
        if (!QRegularExpression(QStringLiteral("^ER4\\d|ER7[23]$")).match(row.id).hasMatch())
            continue;
        keys << row.id;
        QCOMPARE(RepairMessages::builtIn(row.id), row.english);
    }
    QCOMPARE(RepairMessages::builtInKeys(), keys);
}

void StartUpTest::failedRepairEnds()
{
    // An empty file is damaged beyond saving anything.
    QFile empty(m_default);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    // The empty file stays in place and DataBaseZ is never saved.
    QVERIFY(!Main());
    const QStringList prompts = m_platform->prompts();
    QCOMPARE(prompts.size(), 2);
    QCOMPARE(prompts[0], QStringLiteral("Database is corrupt. Attempting repair..."));
    QVERIFY2(prompts[1].startsWith(QStringLiteral("Unexpected Error: ")), qPrintable(prompts[1]));
    QVERIFY(prompts[1].size() > QStringLiteral("Unexpected Error: ").size());
    QVERIFY(!goMainForm);
    QVERIFY(QFile::exists(m_default));
    QVERIFY(!hasSetting(QStringLiteral("DataBaseZ")));
}

// Nothing in the file authenticates: a wrong password and a damaged salt
// look alike, and the message says it may be either.
void StartUpTest::wrongPasswordEnds_data()
{
    QTest::addColumn<bool>("saltDamaged");
    QTest::addRow("wrong password") << false;
    QTest::addRow("damaged salt") << true;
}

void StartUpTest::wrongPasswordEnds()
{
    QFETCH(bool, saltDamaged);
    makeDatabase(m_default, manyRows(20), {}, QStringLiteral("E"), frameLabels());
    // One row alters the file itself, the other keeps the file and saves a wrong password; both
    // must give the same single message.
    if (saltDamaged)
        flipByte(m_default, 1, 3);
    else
        SaveSetting(QStringLiteral("DatabasePassword"), QStringLiteral("not-the-password"));
    const QByteArray before = testsupport::fileContents(m_default);

    QVERIFY(!Main());
    QCOMPARE(m_platform->prompts(), QStringList{QStringLiteral("Unexpected Error: Not a valid password, or the file is damaged.")});
    QVERIFY(!goDatabase);
    QVERIFY(!goMainForm);
    // Neither case may change the file.
    QCOMPARE(testsupport::fileContents(m_default), before);
    // No repair ran: no copy and no kept original beside the file.
    const QStringList files = QDir(m_dir->path() + QStringLiteral("/DATA")).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList({QStringLiteral("Velmora.mdb"), QStringLiteral("Velmora.mdb.lck")}));
    QVERIFY(!hasSetting(QStringLiteral("DataBaseZ")));
}

// A database server that cannot be reached (a socket folder no server
// listens in; the test server's TLS with a certificate from an authority not
// trusted) is said as the windows say it: the server-failure notice in the
// interface's language (the one chosen for this run, else English: the
// language stored in the database cannot be read), the server's words on
// the next line, never a password. The program does not start, and the
// setting stays for the next start.
void StartUpTest::serverOutOfReachEnds_data()
{
    QTest::addColumn<QString>("server");   // none, or untrusted (TLS, another authority's root)
    QTest::addColumn<QString>("language"); // for this run; empty: none chosen
    QTest::addColumn<QString>("extra");    // appended to the address
    QTest::addColumn<QString>("says");
    QTest::addRow("no language chosen") << "none" << "" << "" << "Cannot reach the database server";
    QTest::addRow("Thai for this run") << "none" << "O" << "" << "Cannot reach the database server";
    QTest::addRow("English for this run, a password in the address")
        << "none" << "E" << "&password=Unseen-Secret-3" << "Cannot reach the database server";
    QTest::addRow("a certificate not to be trusted") << "untrusted" << "O" << "" << "certificate verify failed";
}

void StartUpTest::serverOutOfReachEnds()
{
    QFETCH(QString, server);
    QFETCH(QString, language);
    QFETCH(QString, extra);
    QFETCH(QString, says);
    QTemporaryDir noServer;
    // The host is a fresh empty temporary folder taken as the socket folder, so no server listens
    // there.
    QString address = QStringLiteral("postgresql:///velmora?host=%1&user=velmora").arg(noServer.path());
    if (server == QLatin1String("untrusted")) {
        // The untrusted row needs a TLS test server from VELMORA_TEST_PG_TLS and a root
        // certificate of another authority from VELMORA_TEST_PG_TLS_OTHER, so verify-full fails
        // the certificate check.
        if (qEnvironmentVariableIsEmpty("VELMORA_TEST_PG_TLS"))
            QSKIP("VELMORA_TEST_PG_TLS is not set: no test server with TLS (scripts/test.sh starts one)");
        address = qEnvironmentVariable("VELMORA_TEST_PG_TLS") + QStringLiteral("&sslmode=verify-full&sslrootcert=")
                  + qEnvironmentVariable("VELMORA_TEST_PG_TLS_OTHER");
    }
    address += extra;
    SaveSetting(QStringLiteral("DataBaseZ"), address);
    // languageForThisRun() gives a reference that is set here; the empty row chooses no language,
    // so English is expected.
    languageForThisRun() = language;
    QString notice;
    // The expected first line is the SV001 label's other text when O is chosen, its English
    // otherwise.
    for (const LabelRow &row : shippedLabels())
        if (row.id == QLatin1String("SV001"))
            notice = language == QLatin1String("O") ? row.other : row.english;
    QVERIFY(!notice.isEmpty());

    QVERIFY(!Main());
    const QStringList prompts = m_platform->prompts();
    QCOMPARE(prompts.size(), 1);
    const QStringList lines = prompts.first().split(u'\r');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], notice);
    QVERIFY2(lines[1].contains(says), qPrintable(lines[1]));
    // Only the socket-folder case can name the folder, and the server's words must contain it.
    if (server == QLatin1String("none"))
        QVERIFY2(lines[1].contains(noServer.path()), qPrintable(lines[1]));
    QVERIFY2(!prompts.first().contains(QLatin1String("Unseen-Secret")), qPrintable(prompts.first()));
    QCOMPARE(m_platform->messages.first().style, int(MsgStyle::Critical));
    QVERIFY(!goDatabase);
    QVERIFY(!goMainForm);
    // The address, extra parameter included, stays saved exactly as given.
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), address);
}

QTEST_MAIN(StartUpTest)
#include "tst_startup.moc"
