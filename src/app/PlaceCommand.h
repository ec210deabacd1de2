#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace engine {
class Database;
}

/// The program's two commands that need no display, on the same database as
/// the program (--database, else the setting DataBaseZ, else the default
/// database or, when installed, the user's own copy of it):
///
///   velmora find [--database FILE] [--language en|th] [--limit N] [--json] TEXT...
///   velmora check [--database FILE] [--language en|th] [--json] ADDRESS|-
///
/// find prints the places of the text, best first, one a line:
/// CODE<TAB>SUB-DISTRICT<TAB>DISTRICT<TAB>PROVINCE (the sub-district empty
/// for a place known only by its district); exit status 0 when something is
/// found, 1 when nothing is. check prints the verdict word (agrees, corrected,
/// choose, unknown), then the address as it should be written (its lines
/// kept), then for "choose" each place that fits as a line "- " and its
/// address line; exit status 0 for agrees, 1 otherwise. Both: 2 on a usage
/// error (or an address longer than any address), 3 when the database cannot
/// be read. --json prints one JSON object instead (see the README).
class PlaceCommand {
public:
    /// True when `arguments` (the program's name first) start with "find",
    /// "check" or "check-list" (ListCommand's).
    static bool isCommand(const QStringList &arguments);
    /// Runs the command; needs the application object (for the settings).
    /// `in` is read for "check -". Returns the exit status.
    static int run(const QStringList &arguments, std::FILE *in = stdin, std::FILE *out = stdout,
                   std::FILE *err = stderr);
    /// The lines the program's --help gives the commands.
    static QString helpText();
    /// The database the program itself would open: `given` (--database),
    /// else the setting DataBaseZ, else the default one. Engine errors reach the caller.
    static std::unique_ptr<engine::Database> openDatabase(const QString &given);
};
