// The command line: what it accepts, what the program answers before any
// window, and the choices that hold for one run only.
#include "app/CommandLine.h"
#include "platform/ProgramState.h"
#include "platform/Settings.h"
#include "app/Main.h"
#include "platform/DatabaseFile.h"
#include "engine/Database.h"
#include "engine/Statement.h"
#include "labels/LabelTable.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/FrameFixture.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <memory>

using namespace testsupport;

// Registers the Action enum with Qt's meta-type system so it can be a column in QTest data tables.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

/// Field English of the label row `id`, read through a fresh connection.
QString storedRow(const QString &path, const QString &id)
{
    // A new connection reads what the file holds on disk, not anything cached by the connection
    // the program keeps in goDatabase.
    auto db = engine::Database::open(path, password());
    engine::Statement st = db->prepare(QStringLiteral("SELECT English FROM FormLabel WHERE ID = ?1"));
    st.bind(1, id);
    return st.step() ? st.value(0).toString() : QString();
}

} // namespace

// Checks how CommandLine parses its arguments, what the real program prints and exits with for
// help, version and bad options, and that the database and language given for a run change the
// program without being stored in settings or in the database.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void answersBeforeAnyWindow_data();
    void answersBeforeAnyWindow();
    void runChoicesAreNotKept();
    void switchByTheUserEndsTheRunLanguage();

private:
    std::unique_ptr<FrameFixture> m_fixture;
    QString m_default;
    QString m_other;
};

void CommandLineTest::init()
{
    // A program folder with DATA/Velmora.mdb, and other.mdb beside it.
    m_fixture = std::make_unique<FrameFixture>();
    m_fixture->useFakeChildren();
    // Each test starts with no database open, so Main() must open whatever the command line or the
    // settings name.
    goDatabase.reset();
    m_default = m_fixture->dbPath;
    // other.mdb gets "E" as its stored language; runChoicesAreNotKept later checks its Lang row
    // still says "E" after a Thai run.
    m_other = makeDatabase(m_fixture->dir.filePath(QStringLiteral("other.mdb")), {}, {}, QStringLiteral("E"),
                           frameLabels());
    // The link and the FIFO exist only for the "database is a link" and "database is a FIFO" rows,
    // which must be refused by their type.
    QFile::link(m_other, m_fixture->dir.filePath(QStringLiteral("link.mdb")));
    ::mkfifo(QFile::encodeName(m_fixture->dir.filePath(QStringLiteral("fifo.mdb"))).constData(), 0600);
}

void CommandLineTest::cleanup()
{
    // The main form made by Main() is freed, and the global reset, before the fixture goes, so the
    // next test's Main() starts clean.
    delete goMainForm;
    goMainForm = nullptr;
    m_fixture.reset();
}

void CommandLineTest::reads_data()
{
    // %1 is the temporary folder, which holds DATA/Velmora.mdb and other.mdb,
    // link.mdb (a link to other.mdb) and fifo.mdb (a FIFO).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("error");

    using A = CommandLine::Action;
    // Empty database and language mean the run changes neither, and an empty error means the parse
    // succeeded.
    QTest::addRow("nothing") << QStringList{} << A::Run << "" << "" << "";
    QTest::addRow("help") << QStringList{"--help"} << A::showHelp << "" << "" << "";
    QTest::addRow("short help") << QStringList{"-h"} << A::showHelp << "" << "" << "";
    QTest::addRow("version") << QStringList{"--version"} << A::ShowVersion << "" << "" << "";
    QTest::addRow("short version") << QStringList{"-v"} << A::ShowVersion << "" << "" << "";
    // --help wins over --version whatever their order, but an unknown option beats --help, as the
    // next row after these shows.
    QTest::addRow("help wins") << QStringList{"--version", "--help"} << A::showHelp << "" << "" << "";
    QTest::addRow("database") << QStringList{"--database", "%1/other.mdb"} << A::Run << "%1/other.mdb" << ""
                              << "";
    QTest::addRow("database with =") << QStringList{"--database=%1/other.mdb"} << A::Run << "%1/other.mdb" << ""
                                     << "";
    // A relative path is resolved against the current folder; reads() sets it to the temporary
    // folder, so "other.mdb" becomes %1/other.mdb.
    QTest::addRow("relative database") << QStringList{"--database", "other.mdb"} << A::Run << "%1/other.mdb" << ""
                                       << "";
    QTest::addRow("English") << QStringList{"--language", "en"} << A::Run << "" << "E" << "";
    // The language code is stored as "O" for th and "E" for en, and matched case-insensitively, as
    // the TH row shows.
    QTest::addRow("Thai") << QStringList{"--language", "th"} << A::Run << "" << "O" << "";
    QTest::addRow("Thai in capitals") << QStringList{"--language=TH"} << A::Run << "" << "O" << "";
    QTest::addRow("both") << QStringList{"--language", "th", "--database", "%1/other.mdb"} << A::Run
                          << "%1/other.mdb" << "O" << "";
    // Options Qt itself takes are let through rather than reported as unknown.
    QTest::addRow("Qt's own options") << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse"}
                                      << A::Run << "" << "" << "";
    QTest::addRow("unknown option") << QStringList{"--bogus"} << A::Fail << "" << "" << "Unknown option 'bogus'.";
    QTest::addRow("bad option before help") << QStringList{"--help", "--bogus"} << A::Fail << "" << ""
                                            << "Unknown option 'bogus'.";
    QTest::addRow("argument") << QStringList{"file.mdb"} << A::Fail << "" << ""
                              << "Unexpected argument 'file.mdb'.";
    // A server address is not checked as a file; only a password in it is taken out, as the next
    // row expects.
    QTest::addRow("server database") << QStringList{"--database", "postgresql://host/db?sslmode=require"} << A::Run
                                     << "postgresql://host/db?sslmode=require" << "" << "";
    // Its password is kept apart from the address from the start (it stands for ServerPassword this run).
    QTest::addRow("server database with a password") << QStringList{"--database", "postgresql://u:pw@host/db"} << A::Run
                                                     << "postgresql://u@host/db" << "" << "";
    QTest::addRow("database without file") << QStringList{"--database"} << A::Fail << "" << ""
                                           << "Missing value after '--database'.";
    // %1 in an expected error is replaced with the temporary folder, as in the arguments.
    QTest::addRow("missing database") << QStringList{"--database", "%1/gone.mdb"} << A::Fail << "" << ""
                                      << "--database: there is no file '%1/gone.mdb'.";
    QTest::addRow("database is a folder") << QStringList{"--database", "%1/DATA"} << A::Fail << "" << ""
                                          << "--database: '%1/DATA' is a folder, not a database file.";
    // A database is opened by its own name only: nothing is followed, nothing waits on a FIFO.
    QTest::addRow("database is a link") << QStringList{"--database", "%1/link.mdb"} << A::Fail << "" << ""
                                        << "--database: '%1/link.mdb' is a symbolic link; name the database file itself "
                                           "(a link to the folder that holds it is fine).";
    QTest::addRow("database is a FIFO") << QStringList{"--database", "%1/fifo.mdb"} << A::Fail << "" << ""
                                        << "--database: '%1/fifo.mdb' is a FIFO, not a database file.";
    // /dev/null stands in for any device, since it exists on every system the test runs on.
    QTest::addRow("database is a device") << QStringList{"--database", "/dev/null"} << A::Fail << "" << ""
                                          << "--database: '/dev/null' is a device, not a database file.";
    QTest::addRow("other language") << QStringList{"--language", "fr"} << A::Fail << "" << ""
                                    << "--language takes en or th, not 'fr'.";
    QTest::addRow("empty language") << QStringList{"--language="} << A::Fail << "" << ""
                                    << "--language takes en or th, not ''.";
    // Giving a language twice is an error even when the two values differ, rather than the last
    // one winning.
    QTest::addRow("language twice") << QStringList{"--language", "en", "--language", "th"} << A::Fail << "" << ""
                                    << "--language is given more than once.";
}

void CommandLineTest::reads()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, database);
    QFETCH(QString, language);
    QFETCH(QString, error);
    const QString root = m_fixture->dir.path();
    QStringList line{QStringLiteral("velmora")};
    for (const QString &argument : arguments)
        line.append(argument.contains(QLatin1String("%1")) ? argument.arg(root) : argument);

    const QString before = QDir::currentPath();
    // The current folder is changed only while the command line is parsed and then restored, so
    // other tests see the folder they started with.
    QDir::setCurrent(root);
    const CommandLine commandLine(line);
    QDir::setCurrent(before);

    QCOMPARE(commandLine.action(), action);
    QCOMPARE(commandLine.database(), database.contains(QLatin1String("%1")) ? database.arg(root) : database);
    QCOMPARE(commandLine.language(), language);
    // All four results are compared even for failing rows, which must leave database and language
    // empty.
    QCOMPARE(commandLine.error(), error.contains(QLatin1String("%1")) ? error.arg(root) : error);
}

void CommandLineTest::answersBeforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output"); // lines the standard output holds
    QTest::addColumn<QString>("errors");     // the standard error, whole

    // Every error run ends with this hint after its own message.
    const QString tryHelp = QStringLiteral("Try 'velmora --help' for more information.\n");
    // Status 0 for version and help, and 2 for every bad command line, with nothing on standard
    // output.
    QTest::addRow("version") << QStringList{"--version"} << 0 << QStringList{"Velmora 1.5.0\n"} << "";
    QTest::addRow("help") << QStringList{"--help"} << 0
                          << QStringList{"Usage: velmora [options]\n",
                                         "--database <FILE>",
                                         "--language <en|th>",
                                         "-v, --version",
                                         "This copy runs from its build folder: the database is",
                                         "/DATA/Velmora.mdb"}
                          << "";
    QTest::addRow("unknown option") << QStringList{"--bogus"} << 2 << QStringList{}
                                    << "velmora: Unknown option 'bogus'.\n" + tryHelp;
    QTest::addRow("bad language") << QStringList{"--language", "de"} << 2 << QStringList{}
                                  << "velmora: --language takes en or th, not 'de'.\n" + tryHelp;
    QTest::addRow("missing database") << QStringList{"--database", "/nowhere/x.mdb"} << 2 << QStringList{}
                                      << "velmora: --database: there is no file '/nowhere/x.mdb'.\n" + tryHelp;
}

void CommandLineTest::answersBeforeAnyWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    QFETCH(QString, errors);

    // No display to be had: an application object would end the program
    // before it could answer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // HOME points to the test folder so the program never reads or writes the tester's own
    // settings.
    environment.insert(QStringLiteral("HOME"), m_fixture->dir.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELMORA_PROGRAM), arguments);
    // A run that does not finish within 30 seconds fails the case here, before any output is
    // compared.
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(err, errors);
    // An empty list demands empty output; one entry is compared with the whole output; several are
    // each looked for anywhere in it.
    if (output.isEmpty())
        QCOMPARE(out, QString());
    if (output.size() == 1)
        QCOMPARE(out, output.constFirst());
    else
        for (const QString &line : output)
            QVERIFY2(out.contains(line), qPrintable(out));
}

void CommandLineTest::runChoicesAreNotKept()
{
    // The stored default is set first, so after the run it can be shown to be unchanged.
    SaveSetting(QStringLiteral("DataBaseZ"), m_default);
    // apply() makes the database and language choices for this run only; Main() then starts with
    // them instead of the stored ones.
    CommandLine({QStringLiteral("velmora"), QStringLiteral("--database"), m_other, QStringLiteral("--language"),
                 QStringLiteral("th")})
        .apply();

    QVERIFY(Main());
    // The run must open other.mdb without showing the user any message.
    QVERIFY(m_fixture->platform.messages.isEmpty());
    QCOMPARE(gcDatabasePath, m_other);
    QCOMPARE(goDatabase->path(), m_other);
    QCOMPARE(gcLanguage, QStringLiteral("O"));
    // The main form's words follow the run language, so the Thai text comes back for MF000.
    QCOMPARE(goMainForm->GetWord(QStringLiteral("MF000")), QStringLiteral("th-MF000"));
    QVERIFY(goMainForm->close());

    // The run's file and language were used, and neither was kept.
    clearSettingsForThisRun();
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), m_default);
    // The language was not written into the database either; its Lang row keeps the "E" it was
    // made with.
    QCOMPARE(storedRow(m_other, QStringLiteral("Lang")), QStringLiteral("E"));
}

void CommandLineTest::switchByTheUserEndsTheRunLanguage()
{
    CommandLine({QStringLiteral("velmora"), QStringLiteral("--language"), QStringLiteral("th")}).apply();
    QVERIFY(Main());
    QCOMPARE(gcLanguage, QStringLiteral("O"));

    // Triggering the English menu item stands for the user's own switch, which must override the
    // language given on the command line.
    goMainForm->findChild<QAction *>(QStringLiteral("mnuFileLanguageEnglish"))->trigger();
    QCOMPARE(gcLanguage, QStringLiteral("E"));
    // The user's choice holds from now on, also for a table opened later.
    LabelTable labels(*goDatabase);
    QCOMPARE(labels.language(), QStringLiteral("E"));
}

// A full application object is needed here, since Main() creates the main window.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
