/*
 * Runs check-list. It reads the options, copies standard input to a temporary file when the list
 * is "-", opens the list, loads the places from the database and works out which columns hold the
 * address. The first rows are read ahead to guess those columns and are then fed back as the first
 * rows of the first batch, so no row is lost. Rows are then checked in batches on a thread pool,
 * and each row is written with its outcome as CSV to OUT or standard output. Rows that cannot be
 * read are passed through unchecked and counted, and a progress line and a final tally go to
 * standard error.
 */
#include "app/ListCommand.h"

#include "app/CommandText.h"

#include "addresslist/ColumnGuess.h"
#include "addresslist/CsvWriter.h"
#include "addresslist/ListCheck.h"
#include "addresslist/ListFile.h"
#include "app/PlaceCommand.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "places/PlaceData.h"
#include "places/PlaceSnapshot.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <optional>
#include <unistd.h>

using addresslist::CsvFormat;
using addresslist::CsvReader;
using addresslist::CsvRecord;
using addresslist::Encoding;
using addresslist::ListFile;
using addresslist::TextEncoding;
using places::AddressCheck;
using places::Table;

namespace {

// The two statuses of a finished check; usage, file and database errors use command::kUsage and
// kNoDatabase.
constexpr int kAllAgree = 0;
constexpr int kSomeDisagree = 1;
// Rows handed to checkAll at once, which bounds how many rows and checks are held in memory
// together.
constexpr qsizetype kBatch = 1024;
// Rows read ahead to guess the address columns; only the readable ones go into the guess.
constexpr int kSample = 30;
// The first 20 unreadable lines are each said; the rest only counted, then summed up at the end.
constexpr int kReported = 20; // lines that could not be read, said one by one
// Least time between two progress lines. The first batch always prints one.
constexpr int kProgressEveryMs = 200;

// The command word matched by isCommand and named in every usage error.
const QString kCommand = QStringLiteral("check-list");

using command::kNoDatabase;
using command::kUsage;
using command::print;

// A usage error of this command: the message plus the hint to run check-list --help, status
// kUsage.
int usageError(std::FILE *err, const QString &message)
{
    return command::usageError(err, kCommand, message);
}

// A file that cannot be read or written: the same status as a usage error, but without the help
// hint, since the call itself was right.
int fileError(std::FILE *err, const QString &message)
{
    print(err, QStringLiteral("velmora check-list: %1\n").arg(message));
    return kUsage;
}

// The text printed by check-list --help, on standard output, with status 0.
QString usage()
{
    return QStringLiteral(
        "Usage: velmora check-list [--database FILE] [--language en|th] [--column NAME|NUMBER]...\n"
        "                          [--encoding NAME] [--separator comma|semicolon|tab]\n"
        "                          [--header|--no-header] [-o OUT] FILE\n"
        "Checks every address of a list (CSV or tab-separated, as a spreadsheet saves it; - reads it\n"
        "from standard input) and writes the list as CSV (UTF-8 with a byte-order mark, to OUT or\n"
        "standard output): its own columns, then verdict, address, postal_code, sub_district,\n"
        "district and province, the address as it should be written and its place.\n\n"
        "  --column NAME|NUMBER  the column that holds the address (by its name in the header, or\n"
        "                        its number from 1); several are joined in the order given;\n"
        "                        without it, the columns are guessed from the header and the cells\n"
        "  --language en|th      the names of places in English or Thai (else as each address is written)\n"
        "  --encoding NAME       utf-8, utf-16le, utf-16be, tis-620 or windows-874 (else told from the file)\n"
        "  --separator S         comma, semicolon or tab (else told from the file)\n"
        "  --header, --no-header the first line names the columns, or is already a row (else guessed)\n"
        "  -o, --output OUT      write the list to OUT instead of standard output\n\n"
        "A progress line goes to standard error when it is a terminal; the last line there is\n"
        "'N addresses: A agree, C corrected, H choose, U unknown'. A line that cannot be read is\n"
        "said with its number, kept as it is (its text in the first column) and not checked.\n"
        "Exit status: 0 when every address agrees, 1 when some do not or a line could not be read,\n"
        "2 on a usage or file error, 3 when the database cannot be read.\n\n");
}

// An option left unset or empty means "decide from the file": no language keeps each address's
// own, no encoding, separator or header keeps what the list guesses, an empty database uses the
// setting or the default, and an empty output means standard output.
struct Options {
    QString database;
    std::optional<Table> language;
    QStringList columns;
    std::optional<Encoding> encoding;
    std::optional<char16_t> separator;
    std::optional<bool> header;
    QString output;
    QString file;
};

// Returns what is wrong, or empty. When --help is seen, `help` is set and the rest is not checked,
// so help wins over later mistakes.
QString readOptions(const QStringList &arguments, Options &o, bool &help)
{
    QCommandLineParser parser;
    // Lets options follow FILE, as in "check-list list.csv -o out.csv".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("help"));
    const QCommandLineOption database(QStringLiteral("database"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption language(QStringLiteral("language"), QString(), QStringLiteral("en|th"));
    const QCommandLineOption column(QStringLiteral("column"), QString(), QStringLiteral("NAME|NUMBER"));
    const QCommandLineOption encoding(QStringLiteral("encoding"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption separator(QStringLiteral("separator"), QString(), QStringLiteral("S"));
    const QCommandLineOption header(QStringLiteral("header"), QString());
    const QCommandLineOption noHeader(QStringLiteral("no-header"), QString());
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("OUT"));
    parser.addOptions({helpOption, database, language, column, encoding, separator, header, noHeader, output});
    QStringList rest = arguments;
    // Drops the word check-list. Left in, the parser would take it as a positional argument, and
    // then as one list too many.
    rest.removeAt(1);
    if (!parser.parse(rest))
        return parser.errorText();
    help = parser.isSet(helpOption);
    if (help)
        return {};
    // Each of these may appear only once; --column is left out because several columns may be
    // given.
    for (const QString &name : {QStringLiteral("database"), QStringLiteral("language"), QStringLiteral("encoding"),
                                QStringLiteral("separator"), QStringLiteral("output")})
        if (parser.values(name).size() > 1)
            return QStringLiteral("--%1 is given more than once.").arg(name);
    o.database = parser.value(database);
    if (parser.isSet(language)) {
        const QString wrong = command::readLanguage(parser.value(language), o.language);
        if (!wrong.isEmpty())
            return wrong;
    }
    o.columns = parser.values(column);
    if (parser.isSet(encoding)) {
        // fromName gives an empty optional for a name it does not know, which is taken as a wrong
        // value.
        o.encoding = TextEncoding::fromName(parser.value(encoding));
        if (!o.encoding)
            return QStringLiteral("--encoding takes utf-8, utf-16le, utf-16be, tis-620 or windows-874, not '%1'.")
                .arg(parser.value(encoding));
    }
    if (parser.isSet(separator)) {
        const QString s = parser.value(separator).toLower();
        // The names and the separator characters themselves are both accepted, in any letter case.
        if (s == u"comma" || s == u",")
            o.separator = u',';
        else if (s == u"semicolon" || s == u";")
            o.separator = u';';
        else if (s == u"tab" || s == u"\t")
            o.separator = u'\t';
        else
            return QStringLiteral("--separator takes comma, semicolon or tab, not '%1'.").arg(parser.value(separator));
    }
    if (parser.isSet(header) && parser.isSet(noHeader))
        return QStringLiteral("--header and --no-header say the opposite.");
    // `header` stays unset unless one of the two is given, so the list's own guess stands.
    if (parser.isSet(header) || parser.isSet(noHeader))
        o.header = parser.isSet(header);
    o.output = parser.value(output);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return QStringLiteral("no list to check.");
    // Exactly one list: with "a.csv b.csv", 'b.csv' is named as one too many.
    if (files.size() > 1)
        return QStringLiteral("give one list at a time ('%1' is one too many).").arg(files.at(1));
    o.file = files.front();
    return {};
}

// The columns `given` names, by name in the header or by number from 1.
QString resolveColumns(const QStringList &given, const ListFile &list, QList<int> &columns)
{
    // Each value is looked up on its own; the indexes are appended in the order given, and a value
    // given twice is appended twice.
    for (const QString &value : given) {
        int found = -1;
        // A header name wins first, compared trimmed and without letter case, so a column titled
        // "2" is found by name before column number 2.
        if (list.format().header)
            for (int c = 0; c < list.columnCount() && found < 0; ++c)
                if (list.header().at(c).trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0)
                    found = c;
        bool number = false;
        const int n = value.toInt(&number);
        // Otherwise a number from 1 counts as a position: "3" selects index 2, while "0" or a
        // number past the last column is not found.
        if (found < 0 && number && n >= 1 && n <= list.columnCount())
            found = n - 1;
        // The first value not found stops the search. The message lists the header's names, or the
        // numbers 1 to N when there is no header.
        if (found < 0) {
            QStringList names;
            for (int c = 0; c < list.columnCount(); ++c)
                names << (list.format().header ? QStringLiteral("'%1'").arg(list.header().at(c)) : QString::number(c + 1));
            return QStringLiteral("--column: the list has no column '%1' (its columns: %2).").arg(value, names.join(u", "));
        }
        columns.append(found);
    }
    return {};
}

QString problemText(const CsvRecord &record, const ListFile &list)
{
    // The reason said for each unreadable line. Problem::None gives an empty text.
    switch (record.problem) {
    case CsvRecord::Problem::QuoteNotClosed:
        return QStringLiteral("a quoted cell is not closed");
    case CsvRecord::Problem::TextAfterQuote:
        return QStringLiteral("text after a closing quote");
    case CsvRecord::Problem::NotText:
        return QStringLiteral("bytes that are no %1 text").arg(TextEncoding::name(list.format().encoding));
    case CsvRecord::Problem::TooLong:
        return QStringLiteral("longer than any row (%1 bytes)").arg(CsvReader::kLongestRecord);
    case CsvRecord::Problem::TooManyCells:
        return QStringLiteral("more cells than the list has columns (%1)").arg(list.columnCount());
    case CsvRecord::Problem::None:
        break;
    }
    return {};
}

// Standard input into a temporary file, so it is read as any list.
bool copyInput(std::FILE *in, QTemporaryFile &copy)
{
    // Opening the temporary file creates it; it is removed when `copy` is destroyed.
    if (!copy.open())
        return false;
    char buffer[65536];
    size_t n = 0;
    // Reads until fread returns 0, whether at end of input or on a read error. A short write fails
    // the copy.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (copy.write(buffer, qint64(n)) != qint64(n))
            return false;
    // Flushed so that every byte is in the file before ListFile opens it again by name.
    return copy.flush();
}

// `unread` counts the lines that could not be read. addresses() leaves them out, so the tally
// covers checked rows only.
struct Counts {
    qint64 agree = 0, corrected = 0, choose = 0, unknown = 0, unread = 0;
    qint64 addresses() const { return agree + corrected + choose + unknown; }
};

} // namespace

bool ListCommand::isCommand(const QStringList &arguments)
{
    // The second argument has to be exactly "check-list"; the first is the program's name.
    return arguments.size() > 1 && arguments.at(1) == kCommand;
}

QString ListCommand::helpText()
{
    return QStringLiteral("  velmora check-list [--language en|th] [--column NAME|NUMBER]... [-o OUT] FILE\n"
                          "                         every address of a list (CSV), written out with its\n"
                          "                         verdict and the address as it should be written\n");
}

int ListCommand::run(const QStringList &arguments, std::FILE *in, std::FILE *out, std::FILE *err)
{
    Options options;
    bool help = false;
    const QString wrong = readOptions(arguments, options, help);
    // Help is tested before the error, since readOptions returns an empty error once it sees
    // --help.
    if (help) {
        print(out, usage());
        return kAllAgree;
    }
    if (!wrong.isEmpty())
        return usageError(err, wrong);

    // Declared here so the copy of standard input lives until the list has been read to its end.
    QTemporaryFile piped;
    QString path = options.file;
    if (path == u"-") {
        if (!copyInput(in, piped))
            return fileError(err, QStringLiteral("standard input cannot be read: %1").arg(piped.errorString()));
        path = piped.fileName();
    }
    // The list's name in messages: "standard input" rather than the temporary file's path.
    const QString shown = options.file == u"-" ? QStringLiteral("standard input") : QStringLiteral("'%1'").arg(path);
    ListFile list;
    // A list that is empty, or that looks like binary, stops the run before the database is
    // opened.
    switch (list.open(path, options.encoding)) {
    case ListFile::Status::CannotOpen:
        return fileError(err, QStringLiteral("%1 cannot be read: %2").arg(shown, list.error()));
    case ListFile::Status::Empty:
        return fileError(err, QStringLiteral("%1 is empty: there is no address to check.").arg(shown));
    case ListFile::Status::Binary:
        return fileError(err, QStringLiteral("%1 is not text (a spreadsheet's own file, a picture?): save the list "
                                             "as CSV or as Unicode text and check that.")
                                  .arg(shown));
    case ListFile::Status::Ok:
        break;
    }
    // Committing OUT would replace the list it was read from. canonicalFilePath is empty for a
    // file that does not exist yet, so a new OUT never matches. The test is skipped for standard
    // input, whose copy is a temporary file.
    if (!options.output.isEmpty() && options.file != u"-"
        && QFileInfo(options.output).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return usageError(err, QStringLiteral("-o names the list itself; write the checked list to another file."));

    // The options override the guessed format field by field. The encoding was already given to
    // open().
    CsvFormat format = list.guessedFormat();
    if (options.separator)
        format.separator = *options.separator;
    if (options.header)
        format.header = *options.header;

    // The database is closed as `db` leaves the try block; only the copy of the places in `data`
    // is kept.
    places::PlaceData data;
    try {
        std::unique_ptr<engine::Database> db = PlaceCommand::openDatabase(options.database);
        places::PlaceSnapshot::read(*db, data);
    } catch (const engine::Error &e) {
        print(err, QStringLiteral("velmora check-list: the database cannot be read: %1\n").arg(e.description()));
        return kNoDatabase;
    }
    // Done once, after reading, before any address is matched against the data.
    data.prepare();

    // Reading restarts with the final format, so a separator or header given on the command line
    // applies from the first line.
    if (!list.start(format))
        return fileError(err, QStringLiteral("%1 cannot be read: %2").arg(shown, list.error()));
    QList<CsvRecord> ahead;
    CsvRecord record;
    // Stops at kSample rows, or sooner at the end of the list; `ahead` then holds rows that have
    // not been written yet.
    while (ahead.size() < kSample && list.next(record))
        ahead.append(record);
    QList<int> columns;
    if (!options.columns.isEmpty()) {
        const QString bad = resolveColumns(options.columns, list, columns);
        if (!bad.isEmpty())
            return usageError(err, bad);
    } else {
        QList<QStringList> sample;
        // Broken rows are left out of the sample so that their cells do not mislead the guess.
        for (const CsvRecord &r : std::as_const(ahead))
            if (!r.broken())
                sample.append(r.cells);
        // The header is offered only when the format says the first line is one. A cell counts as
        // a place when namesPlace finds a place in it.
        columns = addresslist::ColumnGuess::addressColumns(
            format.header ? list.header() : QStringList(), sample,
            [&data](const QString &cell) { return addresslist::ListCheck::namesPlace(data, cell); });
    }

    // Constructed even without -o, but opened only with it.
    QSaveFile saved(options.output);
    if (!options.output.isEmpty() && !saved.open(QIODevice::WriteOnly))
        return fileError(err, QStringLiteral("'%1' cannot be written: %2").arg(options.output, saved.errorString()));
    // Every byte goes through here, to standard output or to the save file. A failed write to the
    // save file shows up when commit() returns false.
    auto write = [&](const QByteArray &bytes) {
        if (options.output.isEmpty())
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        else
            saved.write(bytes);
    };
    // The CSV's start bytes, then the header: the list's own columns followed by the outcome's.
    write(addresslist::CsvWriter::start() + addresslist::CsvWriter::line(list.outputHeader()));

    // Progress lines and their clearing are written only when standard error is a terminal, so a
    // redirected log gets only the messages and the tally.
    const bool terminal = isatty(fileno(err)) == 1;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // The percentage is position over size: 250 of 1000 gives 25. It is 100 for a size of 0, and
    // capped at 100. "\r" and "\x1b[K" rewrite the same terminal line.
    auto progress = [&](qint64 rows) {
        const int percent = list.size() > 0 ? int(100 * list.position() / list.size()) : 100;
        print(err, QStringLiteral("\rvelmora check-list: %1 rows read, %2%\x1b[K")
                       .arg(QLocale::c().toString(rows))
                       .arg(std::min(percent, 100)));
    };

    // A pool of this run's own, with as many threads as the machine suggests, passed to checkAll.
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    Counts counts;
    qint64 rows = 0;
    bool more = true;
    while (more) {
        QList<CsvRecord> batch;
        // Read-ahead rows are used first, in their order, then rows from the list. A batch is cut
        // short only at the end of the list, which may leave the last batch empty.
        while (batch.size() < kBatch) {
            if (!ahead.isEmpty())
                batch.append(ahead.takeFirst());
            else if (list.next(record))
                batch.append(record);
            else {
                more = false;
                break;
            }
        }
        // Only readable rows get an address, so `checks` lines up with the readable rows alone.
        // `next` below walks both lists together.
        QStringList addresses;
        for (const CsvRecord &r : std::as_const(batch))
            if (!r.broken())
                addresses.append(addresslist::ColumnGuess::join(r.cells, columns));
        QList<AddressCheck> checks;
        // Without --language each address is written in its own language only.
        addresslist::ListCheck::checkAll(data, addresses, checks, &pool, nullptr, options.language.has_value());
        QByteArray bytes;
        qsizetype next = 0;
        for (const CsvRecord &r : std::as_const(batch)) {
            // Left default for a broken row, so its outcome columns are written empty.
            addresslist::RowOutcome outcome;
            if (r.broken()) {
                // Postfix: the count before this row decides. The 21st broken row sees 20 and is
                // only counted. On a terminal the progress line is cleared first.
                if (counts.unread++ < kReported)
                    print(err, QStringLiteral("%1velmora check-list: line %2: %3; written as it is, not checked.\n")
                                   .arg(terminal ? QStringLiteral("\r\x1b[K") : QString())
                                   .arg(r.line)
                                   .arg(problemText(r, list)));
            } else {
                const AddressCheck &check = checks.at(next);
                outcome = addresslist::ListCheck::outcome(check, addresses.at(next), options.language);
                ++next;
                switch (check.verdict) {
                case AddressCheck::Verdict::Agrees: ++counts.agree; break;
                case AddressCheck::Verdict::Corrected: ++counts.corrected; break;
                case AddressCheck::Verdict::Choose: ++counts.choose; break;
                case AddressCheck::Verdict::Unknown: ++counts.unknown; break;
                }
            }
            // Every row is written, broken or not, in the list's own order.
            bytes += addresslist::CsvWriter::line(list.outputRow(r, outcome));
        }
        write(bytes);
        // Includes broken rows, so progress counts every row read.
        rows += batch.size();
        // rows equals batch.size() only after the first batch, so the first progress line comes at
        // once; later ones wait at least kProgressEveryMs.
        if (terminal && (rows == batch.size() || sinceProgress.elapsed() >= kProgressEveryMs)) {
            progress(rows);
            sinceProgress.restart();
        }
    }
    // Clears the last progress line so the tally starts on an empty line.
    if (terminal)
        print(err, QStringLiteral("\r\x1b[K"));
    // A read error that ended the loop early. record.line is the last line next() filled. OUT is
    // not committed, and QSaveFile drops the uncommitted file, so an existing OUT is left as it
    // was; standard output has already received the rows.
    if (!list.error().isEmpty())
        return fileError(err, QStringLiteral("%1 cannot be read past line %2: %3")
                                  .arg(shown)
                                  .arg(record.line)
                                  .arg(list.error()));
    if (counts.unread > kReported)
        print(err, QStringLiteral("velmora check-list: %1 more lines could not be read.\n").arg(counts.unread - kReported));
    // Standard output is flushed. OUT only takes the new content on commit().
    if (options.output.isEmpty())
        std::fflush(out);
    else if (!saved.commit())
        return fileError(err, QStringLiteral("'%1' cannot be written: %2").arg(options.output, saved.errorString()));
    print(err, QStringLiteral("%1 addresses: %2 agree, %3 corrected, %4 choose, %5 unknown\n")
                   .arg(counts.addresses())
                   .arg(counts.agree)
                   .arg(counts.corrected)
                   .arg(counts.choose)
                   .arg(counts.unknown));
    // 0 only when no line was unread and every checked address agrees; a list of nothing but a
    // header has 0 of 0 and gives 0.
    return counts.agree == counts.addresses() && counts.unread == 0 ? kAllAgree : kSomeDisagree;
}
