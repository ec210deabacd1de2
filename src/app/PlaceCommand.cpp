/*
 * Runs find and check without a display and hands check-list to ListCommand. run reads the
 * options; for check it takes the address from the argument or from standard input and refuses one
 * that is too long. It then opens the database through openDatabase, copies its places into
 * PlaceData and prepares them. find prints the places a text names, as tab-separated lines or one
 * JSON object. check prints an address's verdict, the address as it should be written and, for
 * choose, each place that fits.
 */
#include "app/PlaceCommand.h"

#include "app/CommandText.h"
#include "app/ListCommand.h"

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "engine/ServerAddress.h"
#include "places/AddressChecker.h"
#include "places/AddressLine.h"
#include "places/PlaceData.h"
#include "places/PlaceFolding.h"
#include "places/PlaceQuery.h"
#include "places/PlaceSnapshot.h"
#include "platform/DatabaseFile.h"
#include "platform/Settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

using places::AddressCheck;
using places::Level;
using places::PlaceHit;
using places::Table;

namespace {

// find ends with kFound when it lists any place, check only for agrees; kNotFound otherwise.
constexpr int kFound = 0;
constexpr int kNotFound = 1;
// The most places find prints when --limit is not given.
constexpr int kDefaultLimit = 50;

using command::kNoDatabase;
using command::kUsage;
using command::print;
using command::usageError;

QString usageOf(const QString &command)
{
    // Any command other than "find" gets the usage of check.
    if (command == u"find")
        return QStringLiteral(
            "Usage: velmora find [--database FILE] [--language en|th] [--limit N] [--json] TEXT...\n"
            "Prints the places whose sub-district, district, province or postal code the text names,\n"
            "best first, one a line: CODE<TAB>SUB-DISTRICT<TAB>DISTRICT<TAB>PROVINCE.\n"
            "Several names may be given at once (\"Suthep Chiang Mai\"). Exit status: 0 when a place\n"
            "is found, 1 when none is, 2 on a usage error, 3 when the database cannot be read.\n\n");
    return QStringLiteral(
        "Usage: velmora check [--database FILE] [--language en|th] [--json] ADDRESS\n"
        "       velmora check [...] -          (reads the address from standard input)\n"
        "Checks that the sub-district, district, province and postal code of the address belong\n"
        "together. Prints the verdict (agrees, corrected, choose or unknown), then the address as\n"
        "it should be written (its lines kept), then for 'choose' each place that fits on a line\n"
        "starting with '- '. Exit status: 0 for agrees, 1 otherwise, 2 on a usage error or an\n"
        "address longer than any address, 3 when the database cannot be read.\n\n");
}

// limit is read only for find; text holds the positional arguments, which find joins and check
// takes as one address.
struct Options {
    QString command;
    QString database;
    std::optional<Table> language;
    int limit = kDefaultLimit;
    bool json = false;
    QStringList text;
};

// Reads the options of `arguments` (program name, command, ...); an error message when they are wrong.
QString readOptions(const QStringList &arguments, Options &options, bool &help)
{
    // The command word is read before it is dropped from the list handed to the parser.
    options.command = arguments.value(1);
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("The database."), QStringLiteral("FILE"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("en or th."), QStringLiteral("en|th"));
    const QCommandLineOption limit(QStringLiteral("limit"), QStringLiteral("At most N places."), QStringLiteral("N"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("JSON output."));
    // --limit is added only for find, so "check --limit 5" fails as an unknown option.
    parser.addOptions({helpOption, database, language, json});
    if (options.command == u"find")
        parser.addOption(limit);
    QStringList rest = arguments;
    // Drops the command word, which would otherwise count as text to find or as a second address.
    rest.removeAt(1);
    if (!parser.parse(rest))
        return parser.errorText();
    help = parser.isSet(helpOption);
    if (help)
        return {};
    // optionNames lists each use of an option, so a second --database is caught. --json may be
    // repeated.
    for (const QString &name : {QStringLiteral("database"), QStringLiteral("language"), QStringLiteral("limit")})
        if (parser.optionNames().count(name) > 1)
            return QStringLiteral("--%1 is given more than once.").arg(name);
    options.database = parser.value(database);
    if (parser.isSet(language)) {
        const QString wrong = command::readLanguage(parser.value(language), options.language);
        if (!wrong.isEmpty())
            return wrong;
    }
    if (options.command == u"find" && parser.isSet(limit)) {
        bool ok = false;
        // "0", "-3" and "ten" are all refused; 1 is the least.
        options.limit = parser.value(limit).toInt(&ok);
        if (!ok || options.limit < 1)
            return QStringLiteral("--limit takes a whole number from 1 on, not '%1'.").arg(parser.value(limit));
    }
    options.json = parser.isSet(json);
    options.text = parser.positionalArguments();
    if (options.text.isEmpty())
        return options.command == u"find" ? QStringLiteral("no text to find.") : QStringLiteral("no address to check.");
    // find accepts several words and joins them; check refuses a second one, since an unquoted
    // address arrives split into words.
    if (options.command == u"check" && options.text.size() > 1)
        return QStringLiteral("give the address as one argument (in quotes), or - to read it from standard input.");
    return {};
}

} // namespace

std::unique_ptr<engine::Database> PlaceCommand::openDatabase(const QString &given)
{
    // A path given with --database is used as it is, even when no file is there, so the error
    // names it.
    QString path = given;
    if (path.isEmpty()) {
        path = GetSetting(QStringLiteral("DataBaseZ"));
        // Without one, the DataBaseZ setting, or the default when that is empty or names no file.
        if (path.isEmpty() || !databaseFileExists(path))
            path = defaultDatabasePath();
    }
    QString password = GetSetting(QStringLiteral("DatabasePassword"), QString::fromUtf8(engine::kDefaultPasswordUtf8));
    // For a server address the password is what takeServerPassword gives from the address and the
    // ServerPassword setting, and no file is looked for.
    if (engine::isServerAddress(path))
        password = engine::takeServerPassword(path, GetSetting(QStringLiteral("ServerPassword")));
    else if (!databaseFileExists(path))
        throw engine::Error(engine::ErrFileNotFound, QStringLiteral("there is no file '%1'.").arg(path));
    engine::Database::OpenCheck check;
    // The CheckedDatabase setting is handed to open() through the OpenCheck.
    check.checkedStamp = GetSetting(QStringLiteral("CheckedDatabase"));
    return engine::Database::open(path, password, check);
}

namespace {

QJsonObject placeJson(const PlaceHit &hit)
{
    QJsonObject o;
    o[QStringLiteral("code")] = hit.zipCode;
    // A hit for a whole district has an empty sub-district.
    o[QStringLiteral("subDistrict")] = hit.districtOnly ? QString() : hit.subDistrict;
    o[QStringLiteral("district")] = hit.district;
    o[QStringLiteral("province")] = hit.province;
    return o;
}

QString placeLine(const PlaceHit &hit)
{
    // The same four fields as placeJson, in order, joined by tabs: code, sub-district, district,
    // province.
    return QStringList{hit.zipCode, hit.districtOnly ? QString() : hit.subDistrict, hit.district, hit.province}.join(u'\t');
}

QString languageName(Table table)
{
    return table == Table::English ? QStringLiteral("en") : QStringLiteral("th");
}

int find(const places::PlaceData &data, const Options &options, std::FILE *out)
{
    const QString text = options.text.join(u' ');
    // --language decides; without it, Thai when isThai holds for the text, else English.
    const Table shownIn = options.language.value_or(places::PlaceFolding::isThai(text) ? Table::Thai : Table::English);
    const places::PlaceResults results = places::PlaceQuery::find(data, text, shownIn, options.limit);
    if (options.json) {
        QJsonArray list;
        for (const PlaceHit &hit : results.hits) {
            QJsonObject o = placeJson(hit);
            o[QStringLiteral("guess")] = hit.guess;
            list.append(o);
        }
        QJsonObject o;
        o[QStringLiteral("language")] = languageName(shownIn);
        o[QStringLiteral("total")] = results.total;
        o[QStringLiteral("places")] = list;
        // Compact, so the whole result is one line.
        print(out, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n');
    } else {
        for (const PlaceHit &hit : results.hits)
            print(out, placeLine(hit) + u'\n');
    }
    return results.hits.isEmpty() ? kNotFound : kFound;
}

QJsonArray levelNames(const QList<Level> &levels)
{
    // Indexed by Level's integer value, so the order of kNames has to follow Level's.
    static const char *const kNames[] = {"subDistrict", "district", "province", "code"};
    QJsonArray list;
    for (const Level l : levels)
        list.append(QString::fromLatin1(kNames[int(l)]));
    return list;
}

int check(const places::PlaceData &data, const Options &options, const QString &address, std::FILE *out)
{
    const AddressCheck result = places::AddressChecker::check(data, address);
    // Without --language, the language the checker found the address written in.
    const Table language = options.language.value_or(result.language);
    const QString word = AddressCheck::word(result.verdict);
    // Agrees and corrected: the one place; choose and unknown: the address as given.
    const bool one = result.verdict == AddressCheck::Verdict::Agrees || result.verdict == AddressCheck::Verdict::Corrected;
    // For agrees and corrected this relies on fits holding at least one place.
    const QString written = one ? result.fits.front().addressIn(language) : address.trimmed();
    auto placeOf = [language](const AddressCheck::Fit &fit) {
        // Each fit holds the place in two tables; this picks the one in the output language.
        return fit.place.table == language ? fit.place : fit.otherPlace;
    };
    if (options.json) {
        QJsonObject o;
        o[QStringLiteral("verdict")] = word;
        o[QStringLiteral("language")] = languageName(language);
        o[QStringLiteral("address")] = written;
        o[QStringLiteral("wrong")] = levelNames(result.wrong());
        // Left empty for unknown.
        o[QStringLiteral("missing")] = result.verdict == AddressCheck::Verdict::Unknown ? QJsonArray()
                                                                                        : levelNames(result.missing());
        QList<Level> guessed;
        // The levels flagged in `guessed`, in Level order.
        for (int l = 0; l < places::kLevelCount; ++l)
            if (result.guessed[size_t(l)])
                guessed.append(Level(l));
        o[QStringLiteral("guessed")] = levelNames(guessed);
        QJsonArray fits;
        for (const AddressCheck::Fit &fit : result.fits) {
            QJsonObject f = placeJson(placeOf(fit));
            f[QStringLiteral("address")] = fit.addressIn(language);
            fits.append(f);
        }
        o[QStringLiteral("places")] = fits;
        print(out, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n');
    } else {
        print(out, word + u'\n');
        // Empty when the address given was only blanks, so no blank line is printed.
        if (!written.isEmpty())
            print(out, written + u'\n');
        if (result.verdict == AddressCheck::Verdict::Choose)
            for (const AddressCheck::Fit &fit : result.fits)
                print(out, QStringLiteral("- ") + places::AddressLine::format(placeOf(fit)) + u'\n');
    }
    // Corrected, choose and unknown all give kNotFound.
    return result.verdict == AddressCheck::Verdict::Agrees ? kFound : kNotFound;
}

QString readAll(std::FILE *in, qsizetype most)
{
    QByteArray bytes;
    char buffer[4096];
    size_t n = 0;
    // Stops reading once past most*4 bytes. A UTF-8 character takes at most 4 bytes, so that much
    // text is surely over the limit: with a limit of 500, reading ends past 2000 bytes.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 && bytes.size() <= most * 4)
        bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
}

} // namespace

bool PlaceCommand::isCommand(const QStringList &arguments)
{
    // check-list is matched by ListCommand's own test.
    return (arguments.size() > 1 && (arguments.at(1) == u"find" || arguments.at(1) == u"check"))
           || ListCommand::isCommand(arguments);
}

QString PlaceCommand::helpText()
{
    // The lines added to the program's --help, check-list's included.
    return QStringLiteral("Commands (no display needed; the same database as the program):\n"
                          "  velmora find [--language en|th] [--limit N] [--json] TEXT...\n"
                          "                         the places the text names, one a line, best first\n"
                          "  velmora check [--language en|th] [--json] ADDRESS|-\n"
                          "                         whether the address's parts belong together, and the\n"
                          "                         address as it should be written\n")
                          + ListCommand::helpText()
                          + QStringLiteral("  velmora find --help, velmora check --help, velmora check-list --help: more\n\n");
}

int PlaceCommand::run(const QStringList &arguments, std::FILE *in, std::FILE *out, std::FILE *err)
{
    // check-list goes first because it has options of its own that this readOptions does not know.
    if (ListCommand::isCommand(arguments))
        return ListCommand::run(arguments, in, out, err);
    Options options;
    bool help = false;
    const QString error = readOptions(arguments, options, help);
    if (help) {
        print(out, usageOf(options.command));
        return kFound;
    }
    if (!error.isEmpty())
        return usageError(err, options.command, error);

    QString address;
    if (options.command == u"check") {
        address = options.text.front() == u"-" ? readAll(in, places::AddressChecker::kLongestAddress)
                                                : options.text.front();
        // Tested before the database is opened, so a text that is too long fails at once with
        // status 2.
        if (address.size() > places::AddressChecker::kLongestAddress) {
            print(err, QStringLiteral("velmora check: the text is longer than any address (more than %1 "
                                      "characters); give one address at a time.\n")
                           .arg(places::AddressChecker::kLongestAddress));
            return kUsage;
        }
    }

    places::PlaceData data;
    try {
        // The database is closed as `db` leaves the try block; the places copied into `data` stay.
        std::unique_ptr<engine::Database> db = openDatabase(options.database);
        places::PlaceSnapshot::read(*db, data);
    } catch (const engine::Error &e) {
        print(err, QStringLiteral("velmora %1: the database cannot be read: %2\n").arg(options.command, e.description()));
        return kNoDatabase;
    }
    data.prepare();
    // Any command that reaches here other than find is check.
    return options.command == u"find" ? find(data, options, out) : check(data, options, address, out);
}
