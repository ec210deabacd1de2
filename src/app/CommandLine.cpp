#include "app/CommandLine.h"
#include "app/PlaceCommand.h"

#include "engine/ServerAddress.h"

#include "platform/InstallLayout.h"
#include "platform/Settings.h"
#include "platform/UserDatabase.h"
#include "labels/LabelTable.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace {

const QString kDatabase = QStringLiteral("database");
const QString kLanguage = QStringLiteral("language");

/// Options that QGuiApplication and QApplication take themselves: accepted
/// here, hidden from the help, and handled by the application object.
void addQtOptions(QCommandLineParser &parser)
{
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

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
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
    for (const QString &name : {kDatabase, kLanguage}) {
        if (parser.values(name).size() > 1) {
            m_action = Action::Fail;
            m_error = QStringLiteral("--%1 is given more than once.").arg(name);
            return;
        }
    }
    if (parser.isSet(help)) {
        m_action = Action::showHelp;
        return;
    }
    if (parser.isSet(version)) {
        m_action = Action::ShowVersion;
        return;
    }
    if (parser.isSet(database) && engine::isServerAddress(parser.value(database))) {
        m_database = parser.value(database); // a server's: opening it tells whether it is there
    } else if (parser.isSet(database)) {
        const QFileInfo file(parser.value(database));
        if (!file.exists() || file.isDir()) {
            m_action = Action::Fail;
            m_error = QStringLiteral("--database: there is no file '%1'.").arg(parser.value(database));
            return;
        }
        m_database = file.absoluteFilePath();
    }
    if (parser.isSet(language)) {
        const QString code = parser.value(language).toLower();
        if (code != QLatin1String("en") && code != QLatin1String("th")) {
            m_action = Action::Fail;
            m_error = QStringLiteral("--language takes en or th, not '%1'.").arg(parser.value(language));
            return;
        }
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
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("velmora"));
    return text + QLatin1Char('\n') + PlaceCommand::helpText() + whereTheDatabaseIs();
}

int CommandLine::finish() const
{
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
    return 2;
}

void CommandLine::apply() const
{
    if (!m_database.isEmpty())
        setSettingForThisRun(QStringLiteral("DataBaseZ"), m_database);
    if (!m_language.isEmpty())
        LabelTable::setLanguageForThisRun(m_language);
}
