#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

/// velmora check-list: the check of every address of a list, without a
/// display, on the same database as the program.
///
///   velmora check-list [--database FILE] [--language en|th] [--column NAME|NUMBER]...
///                      [--encoding NAME] [--separator comma|semicolon|tab] [--header|--no-header]
///                      [-o OUT] FILE|-
///
/// Writes the list (to OUT, else standard output) as CSV, UTF-8 after a
/// byte-order mark: its own columns, then verdict, address, postal_code,
/// sub_district, district, province. A line that cannot be read keeps its
/// text in the first column, has no verdict and is said on standard error
/// with its number. While it runs, a progress line on standard error when
/// that is a terminal; last, on standard error:
/// "N addresses: A agree, C corrected, H choose, U unknown".
/// Exit status 0 when every address agrees, 1 when some do not (or a line
/// could not be read), 2 on a usage or file error, 3 when the database
/// cannot be read.
class ListCommand {
public:
    static bool isCommand(const QStringList &arguments);
    static int run(const QStringList &arguments, std::FILE *in = stdin, std::FILE *out = stdout,
                   std::FILE *err = stderr);
    /// Its lines in the program's --help.
    static QString helpText();
};
