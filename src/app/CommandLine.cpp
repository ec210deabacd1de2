/*
 * Parses the command line once, in the constructor, into an action and the values of --database
 * and --language. finish() then prints help, the version or an error and gives the exit code.
 * apply() passes the parsed values to setSettingForThisRun() and LabelTable. The checks run in a
 * fixed order, so a bad or repeated option fails even when --help or --version is also given. A
 * database given as a server address skips the file checks, and its password is split off into a
 * separate setting.
 */
#include "app/CommandLine.h"
#include "app/PlaceCommand.h"

#include "engine/ServerAddress.h"
#include "filestorage/SharedFiles.h"

#include "platform/InstallLayout.h"
#include "platform/Settings.h"
#include "platform/UserDatabase.h"
#include "labels/LabelTable.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kDatabase = QStringLiteral("database");
const QString kLanguage = QStringLiteral("language");

/// Options that QGuiApplication and QApplication take themselves: accepted
/// here, hidden from the help, and handled by the application object.
void addQtOptions(QCommandLineParser &parser)
{
    // Registered only so that parse() does not reject them as unknown. Options in the first list
    // take a value, so the word after, say, -platform is consumed rather than left as a positional
    // argument.
    const char *withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
                               "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title",
                               "session", "display", "name", "style", "stylesheet"};
    const char *plain[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : plain) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString whereTheDatabaseIs()
{
    const InstallLayout &layout = InstallLayout::current();
    const QString settings = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmora/Velmora.conf"));
    const QString shipped = QDir::toNativeSeparators(layout.programFolder() + QStringLiteral("/DATA/Velmora.mdb"));
    QString text = QStringLiteral("Database:\n");
    // An installed copy reports the shipped file and each user's copy at UserDatabase::path(); a
    // build-folder copy reports only the shipped file.
    if (layout.installed()) {
        text += QStringLiteral("  This copy is installed. The shipped database is %1; nobody writes it.\n"
                               "  At the first start each user gets their own copy of it, %2,\n"
                               "  which is never overwritten afterwards.\n")
                    .arg(shipped, QDir::toNativeSeparators(UserDatabase::path()));
    } else {
        text += QStringLiteral("  This copy runs from its build folder: the database is %1,\n"
                               "  beside the program.\n")
                    .arg(shipped);
    }
    text += QStringLiteral("  The setting DataBaseZ in %1 names another file;\n"
                           "  the program remembers there the file it had open when it closed.\n")
                .arg(settings);
    return text;
}

/// Why `path` cannot be the database of --database, or empty: it must be a
/// regular file by its own name (no link, FIFO, device or folder), since the
/// program opens no database through anything else.
QString databaseProblem(const QString &path)
{
    struct stat st {};
    // lstat, unlike stat, does not follow a final symbolic link, which lets the link case below be
    // told apart. A missing path and any other lstat failure give the same message.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("--database: there is no file '%1'.").arg(path);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("--database: '%1' is a symbolic link; name the database file itself (a link to the "
                              "folder that holds it is fine).")
            .arg(path);
    // Anything else that is not a regular file, such as a folder or a FIFO, is described through
    // whatStandsAt().
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("--database: '%1' is %2, not a database file.")
            .arg(path, engine::sharedfiles::whatStandsAt(path));
    return {};
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Lets a single dash carry a long option, so -database FILE works like --database FILE, and
    // the Qt options such as -platform are taken the same way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Velmora: a directory of Thailand's postal codes."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption database(
        kDatabase, QStringLiteral("Open FILE for this run only; the database the program remembers stays as it is."),
        QStringLiteral("FILE"));
    const QCommandLineOption language(
        kLanguage, QStringLiteral("Show the program in English (en) or Thai (th) for this run only."),
        QStringLiteral("en|th"));
    parser.addOptions({help, version, database, language});
    addQtOptions(parser);
    // The help text depends only on the options added, so it is taken before parsing and kept for
    // helpText().
    m_options = parser.helpText();

    if (!parser.parse(arguments)) {
        m_action = Action::Fail;
        m_error = parser.errorText();
        return;
    }
    if (!parser.positionalArguments().isEmpty()) {
        m_action = Action::Fail;
        m_error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
        return;
    }
    // QCommandLineParser accepts a repeated option and value() would return its last value; a
    // second --database or --language fails here instead.
    for (const QString &name : {kDatabase, kLanguage}) {
        if (parser.values(name).size() > 1) {
            m_action = Action::Fail;
            m_error = QStringLiteral("--%1 is given more than once.").arg(name);
            return;
        }
    }
    // Help and version are handled only after every check above, so --help with a stray argument
    // still fails with exit code 2.
    if (parser.isSet(help)) {
        m_action = Action::showHelp;
        return;
    }
    if (parser.isSet(version)) {
        m_action = Action::ShowVersion;
        return;
    }
    if (parser.isSet(database) && engine::isServerAddress(parser.value(database))) {
        // A server's: opening it tells whether it is there. Its password, if
        // the address carries one, is kept apart from it from here on.
        m_database = parser.value(database);
        m_serverPassword = engine::takeServerPassword(m_database, QString());
    } else if (parser.isSet(database)) {
        m_error = databaseProblem(parser.value(database));
        if (!m_error.isEmpty()) {
            m_action = Action::Fail;
            return;
        }
        // Made absolute against the current folder at parse time, so the setting holds a full path
        // even when FILE was given relative.
        m_database = QFileInfo(parser.value(database)).absoluteFilePath();
    }
    if (parser.isSet(language)) {
        const QString code = parser.value(language).toLower();
        // Case is folded first, so EN and Th pass; anything else fails.
        if (code != QLatin1String("en") && code != QLatin1String("th")) {
            m_action = Action::Fail;
            m_error = QStringLiteral("--language takes en or th, not '%1'.").arg(parser.value(language));
            return;
        }
        // en becomes "E" and th becomes "O", the codes that apply() passes to
        // LabelTable::setLanguageForThisRun().
        m_language = code == QLatin1String("en") ? QStringLiteral("E") : QStringLiteral("O");
    }
}

QString CommandLine::versionText()
{
    return QStringLiteral("Velmora %1.%2.%3")
        .arg(VELMORA_VERSION_MAJOR)
        .arg(VELMORA_VERSION_MINOR)
        .arg(VELMORA_VERSION_REVISION);
}

QString CommandLine::helpText() const
{
    QString text = m_options;
    // Qt writes this placeholder where the program's name goes when it has no application object
    // to read the name from.
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("velmora"));
    return text + QLatin1Char('\n') + PlaceCommand::helpText() + whereTheDatabaseIs();
}

int CommandLine::finish() const
{
    // Run returns -1, which no other case returns, so the caller can tell that nothing was
    // printed. Help and version give 0, and a failure gives 2 after printing to stderr.
    switch (m_action) {
    case Action::Run:
        return -1;
    case Action::showHelp:
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case Action::ShowVersion:
        std::fputs((versionText() + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
        return 0;
    case Action::Fail:
        std::fputs(QStringLiteral("velmora: %1\nTry 'velmora --help' for more information.\n")
                       .arg(m_error)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 2;
    }
    // Reached only for a value outside the enum's four.
    return 2;
}

void CommandLine::apply() const
{
    // Each value is applied only when given, so a run without these options changes no setting.
    if (!m_database.isEmpty())
        setSettingForThisRun(QStringLiteral("DataBaseZ"), m_database);
    if (!m_serverPassword.isEmpty())
        setSettingForThisRun(QStringLiteral("ServerPassword"), m_serverPassword);
    if (!m_language.isEmpty())
        LabelTable::setLanguageForThisRun(m_language);
}
