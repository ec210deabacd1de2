#pragma once

#include <QString>
#include <QStringList>

/// The program's command line, read before the application object (and so
/// before the display) exists:
///   velmora [--database FILE] [--language en|th]
///   velmora --help | --version
/// (velmora find ... and velmora check ... are PlaceCommand's.)
/// The choices of a run hold for that run only: the database file is not saved
/// over the setting "DataBaseZ", and the language does not rewrite the
/// database's stored language (only the user's own switch does).
class CommandLine {
public:
    enum class Action { Run, showHelp, ShowVersion, Fail };

    /// Reads `arguments`, the program's name first. Qt's own options
    /// (-platform, -style, ...) are accepted and left to the application object.
    explicit CommandLine(const QStringList &arguments);

    Action action() const { return m_action; }
    /// The database file of --database, absolute, or the server's address
    /// without its password; empty when not given.
    QString database() const { return m_database; }
    /// The password a server's address of --database carried; empty when none.
    QString serverPassword() const { return m_serverPassword; }
    /// The language code of --language: "E" English, "O" Thai; empty when not given.
    QString language() const { return m_language; }
    /// What was wrong, for Action::Fail.
    QString error() const { return m_error; }

    /// "Velmora 1.5.0".
    static QString versionText();
    /// The usage, the options and where this copy keeps its database.
    QString helpText() const;

    /// For the actions that end the program at once: prints the help or the
    /// version on stdout (status 0) or the error on stderr (status 2) and
    /// returns the exit status. -1 for Action::Run.
    int finish() const;

    /// Makes the run's choices take effect; called once the application object
    /// exists. A server's password from the address stands for the setting
    /// ServerPassword for this run.
    void apply() const;

private:
    Action m_action = Action::Run;
    QString m_database;
    QString m_serverPassword;
    QString m_language;
    QString m_error;
    QString m_options;
};
