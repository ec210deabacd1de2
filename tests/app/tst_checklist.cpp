// velmora check-list, run as a user runs it: the program itself, no
// display, on the shipped postal codes: the list written out, what it says
// on standard error, its exit status.
#include "addresslist/CsvReader.h"
#include "addresslist/ListFixture.h"
#include "app/ProgramRun.h"
#include "places/PlacesFixture.h"
#include "support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

// Runs the real program's check-list command with no display, against a database built once. Each
// case then compares the list it writes, its standard error and its exit status.
class TestCheckList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void sameAsTheCheckOfOneAddress();
    void toAFile();
    void progressOnlyOnATerminal();

private:
    using Run = ProgramRun;
    // Each run gets the temporary folder as its home, so anything the program keeps for the user
    // lands there and not in the tester's own home.
    Run run(const QStringList &arguments, const QByteArray &input = {});
    QString listFile(const QString &name, const QByteArray &bytes);

    // Holds the database, every list and output file, and serves as the home of each run; it is
    // removed when the test object goes.
    QTemporaryDir m_dir;
    // Path of the database made in initTestCase; every run names it with --database unless a data
    // row gives its own.
    QString m_path;
};

void TestCheckList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The database is built once from the two row sets shippedRows returns and is shared by all
    // cases, which only read it.
    m_path = makeDatabase(m_dir.filePath(QStringLiteral("shipped.mdb")), shippedRows(false), shippedRows(true));
}

TestCheckList::Run TestCheckList::run(const QStringList &arguments, const QByteArray &input)
{
    return runProgram(arguments, input, m_dir.path());
}

QString TestCheckList::listFile(const QString &name, const QByteArray &bytes)
{
    // Lists written under the same name by different cases share one path in the folder, so each
    // case writes its list before it runs.
    return writeFile(m_dir.filePath(name), bytes);
}

namespace {

// The rows of a written list, cells joined with "|"; empty when it does not
// start with the byte-order mark.
QStringList rowsOf(const QByteArray &written)
{
    // The program's written list starts with the UTF-8 byte-order mark; output without it (nothing
    // at all, or an error run) gives no rows, which is what the error cases expect.
    if (!written.startsWith("\xEF\xBB\xBF"))
        return {};
    QStringList rows;
    // The three mark bytes are skipped before parsing; a record the reader finds broken comes out
    // as "!" plus its raw text, so a malformed output fails the comparison instead of vanishing.
    for (const addresslist::CsvRecord &r : addresslist::CsvReader::readAll(QString::fromUtf8(written.mid(3)), u','))
        rows << (r.broken() ? QStringLiteral("!") + r.text : r.cells.join(u'|'));
    return rows;
}

QString lastLine(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // A trailing newline leaves an empty last piece, which is dropped: "a\nb\n" splits to
    // "a","b","" and gives "b".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // With no lines left (empty text), value(-1) returns an empty string rather than failing.
    return lines.value(lines.size() - 1);
}

} // namespace

void TestCheckList::commands_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" is the list's path
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("rows");      // of standard output
    QTest::addColumn<QString>("error");         // a part of standard error
    QTest::addColumn<QString>("last");          // its last line

    const QString a = QString::fromUtf8(kAgrees), c = QString::fromUtf8(kCorrected), h = QString::fromUtf8(kChoose);
    const QString u = QString::fromUtf8(kUnknown), t = QString::fromUtf8(kThaiAgrees);
    // CRLF line ends, and a first address in quotes, so guessing the column and reading quoted
    // cells are both exercised.
    const QByteArray list = ("name,address\r\nSomchai,\"" + a + "\"\r\nMalee," + c + "\r\nLek," + h + "\r\nJohn," + u + "\r\n")
                                .toUtf8();
    // The output keeps every input column and then appends the verdict and six found columns: the
    // address as written, postal code, sub-district, district and province.
    const QString head = QStringLiteral("name|address|verdict|address|postal_code|sub_district|district|province");
    const QStringList all{head,
                          "Somchai|" + a + "|agrees|" + a + "|50200|Suthep|Mueang Chiang Mai|Chiang Mai",
                          "Malee|" + c + "|corrected|ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐|50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่",
                          "Lek|" + h + "|choose|" + h + "||||",
                          "John|" + u + "|unknown|" + u + "||||"};
    // Mixed verdicts are expected to end with status 1, and a list where all agree with 0.
    const QString summary = QStringLiteral("4 addresses: 1 agree, 1 corrected, 1 choose, 1 unknown");
    const QStringList none;

    QTest::addRow("a list, the address column guessed") << QStringList{"@"} << list << 1 << all << "" << summary;
    // ADDRESS in capitals still finds the column named address, and 2 counts from one, so all
    // three ways give the same rows.
    QTest::addRow("the column by its name") << QStringList{"--column", "ADDRESS", "@"} << list << 1 << all << "" << summary;
    QTest::addRow("the column by its number") << QStringList{"--column", "2", "@"} << list << 1 << all << "" << summary;
    QTest::addRow("names of places in English")
        << QStringList{"--language", "en", "@"} << ("address\n" + t + "\n").toUtf8() << 0
        << QStringList{"address|verdict|address|postal_code|sub_district|district|province",
                       t + "|agrees|99, Khwaeng Lumphini, Khet Pathum Wan, Bangkok 10330|10330|Lumphini|Pathum Wan|Bangkok"}
        << "" << "1 addresses: 1 agree, 0 corrected, 0 choose, 0 unknown";
    // The input uses semicolons, yet the output uses commas; without a header the columns are
    // named "column N", and the three chosen columns are joined into one address.
    QTest::addRow("all agree, no header, parts joined from columns")
        << QStringList{"--no-header", "--column", "2", "--column", "3", "--column", "4", "@"}
        << QByteArray("Somchai;99 Moo 5 Suthep;Mueang Chiang Mai;Chiang Mai 50200\n") << 0
        << QStringList{"column 1|column 2|column 3|column 4|verdict|address|postal_code|sub_district|district|province",
                       "Somchai|99 Moo 5 Suthep|Mueang Chiang Mai|Chiang Mai 50200|agrees|" + a
                           + "|50200|Suthep|Mueang Chiang Mai|Chiang Mai"}
        << "" << "1 addresses: 1 agree, 0 corrected, 0 choose, 0 unknown";
    // The input is read as Windows-874, but the written list is UTF-8, so the Thai header and the
    // curly quotes must come back unchanged.
    QTest::addRow("Windows-874 read, UTF-8 written")
        << QStringList{"@"} << thaiBytes("ที่อยู่,หมายเหตุ\n" + t + ",“ด่วน”\n") << 0
        << QStringList{"ที่อยู่|หมายเหตุ|verdict|address|postal_code|sub_district|district|province",
                       t + "|“ด่วน”|agrees|" + t + "|10330|ลุมพินี|ปทุมวัน|กรุงเทพมหานคร"}
        << "" << "1 addresses: 1 agree, 0 corrected, 0 choose, 0 unknown";
    QTest::addRow("UTF-16 without a byte-order mark: not text, unless its encoding is given")
        << QStringList{"@"} << utf16("address\n" + t + "\n", false).mid(2) << 2 << none << "is not text" << "";
    QTest::addRow("its encoding given")
        << QStringList{"--encoding", "utf-16", "@"} << utf16("address\n" + t + "\n", false).mid(2) << 0
        << QStringList{"address|verdict|address|postal_code|sub_district|district|province",
                       t + "|agrees|" + t + "|10330|ลุมพินี|ปทุมวัน|กรุงเทพมหานคร"}
        << "" << "1 addresses: 1 agree, 0 corrected, 0 choose, 0 unknown";
    QTest::addRow("a broken line: said with its number, kept, the rest checked")
        << QStringList{"@"} << ("name,address\nSomchai,\"" + a + "\nMalee," + t + "\n").toUtf8() << 1
        << QStringList{head, "Somchai,\"" + a + "|||||||", "Malee|" + t + "|agrees|" + t + "|10330|ลุมพินี|ปทุมวัน|กรุงเทพมหานคร"}
        << "line 2: a quoted cell is not closed; written as it is, not checked"
        << "1 addresses: 1 agree, 0 corrected, 0 choose, 0 unknown";
    // The list comes from standard input: commands() pipes one Thai address when it sees "-", so
    // the list column stays empty.
    QTest::addRow("standard input") << QStringList{"-"} << QByteArray() << 0
                                    << QStringList{"address|verdict|address|postal_code|sub_district|district|province",
                                                   t + "|agrees|" + t + "|10330|ลุมพินี|ปทุมวัน|กรุงเทพมหานคร"}
                                    << "" << "1 addresses: 1 agree, 0 corrected, 0 choose, 0 unknown";
    // Status 2 marks a list or usage problem: empty, binary, unreadable or absent lists, bad
    // options, and too many lists.
    QTest::addRow("empty") << QStringList{"@"} << QByteArray() << 2 << none << "is empty" << "";
    QTest::addRow("binary") << QStringList{"@"} << QByteArray("PK\x03\x04\0\0\0\0", 8) << 2 << none << "is not text" << "";
    // "@.missing" becomes the list's path with ".missing" added, a file that is never written.
    QTest::addRow("no such file") << QStringList{"@.missing"} << QByteArray() << 2 << none << "cannot be read" << "";
    QTest::addRow("no such column") << QStringList{"--column", "zip", "@"} << list << 2 << none
                                    << "no column 'zip' (its columns: 'name', 'address')" << "";
    QTest::addRow("no list") << QStringList{} << QByteArray() << 2 << none << "no list to check" << "";
    QTest::addRow("two lists") << QStringList{"@", "@"} << list << 2 << none << "one too many" << "";
    QTest::addRow("bad encoding") << QStringList{"--encoding", "latin-1", "@"} << list << 2 << none << "--encoding" << "";
    QTest::addRow("bad separator") << QStringList{"--separator", "pipe", "@"} << list << 2 << none << "--separator" << "";
    QTest::addRow("unknown option") << QStringList{"--frobnicate", "@"} << list << 2 << none << "frobnicate" << "";
    // Status 3 marks a database that cannot be read; naming --database here stops commands() from
    // adding the shipped one.
    QTest::addRow("no database") << QStringList{"--database", m_dir.filePath("none.mdb"), "@"} << list << 3 << none
                                 << "the database cannot be read" << "";
}

void TestCheckList::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, list);
    QFETCH(int, status);
    QFETCH(QStringList, rows);
    QFETCH(QString, error);
    QFETCH(QString, last);
    // Even rows with no list write an empty list.csv, so "@" always stands for a real path.
    const QString path = listFile(QStringLiteral("list.csv"), list);
    for (QString &argument : arguments)
        argument.replace(u'@', path);
    // Standard input is fed only when "-" is an argument; other runs get none.
    const QByteArray input = arguments.contains(QStringLiteral("-"))
                                 ? ("address\n" + QString::fromUtf8(kThaiAgrees) + "\n").toUtf8()
                                 : QByteArray();
    // The shipped database is put first unless the row names its own, so one row can point at a
    // missing one.
    if (!arguments.contains(QStringLiteral("--database")))
        arguments = QStringList{QStringLiteral("--database"), m_path} + arguments;
    const Run r = run(QStringList{QStringLiteral("check-list")} + arguments, input);
    QCOMPARE(r.status, status);
    QCOMPARE(rowsOf(r.out), rows);
    // An empty expected error is contained in any text, so rows without an error only check the
    // other columns.
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    // A progress line would rewrite itself with carriage returns; off a terminal none may reach
    // the last line.
    QCOMPARE(lastLine(r.err).contains(u'\r'), false);
    if (!last.isEmpty())
        QCOMPARE(lastLine(r.err), last);
}

// Every row gets what `velmora check` says of its address alone.
void TestCheckList::sameAsTheCheckOfOneAddress()
{
    // The cases include quotes, lines with no spaces, and a multi-line address with a phone
    // number. The list must carry them in quoted cells and still give the same answer as
    // one-address checks.
    const QStringList addresses{QString::fromUtf8(kAgrees),
                                QString::fromUtf8(kCorrected),
                                QStringLiteral("Suthep, Mueang Chiang Mai, Lamphun 50200"),
                                QStringLiteral("ตำบลสุเทพอำเภอเมืองเชียงใหม่จังหวัดเชียงใหม่50200"),
                                QStringLiteral("นายสมชาย ใจดี\n99/1 ถนนห้วยแก้ว\nต.สุเทพ อ.เมือง จ.เชียงใหม่\nโทร 0812345678"),
                                QStringLiteral("99 Khwaeng Lumphini, Khet Pathum Wan, Krung Thep 10330"),
                                QStringLiteral("Hatyai Songkhla"),
                                QString::fromUtf8(kChoose)};
    // Run once per language, since verdicts and written addresses may differ between English and
    // Thai names.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("th")}) {
        QString text = QStringLiteral("address\r\n");
        for (const QString &address : addresses)
            text += u'"' + QString(address).replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\"\r\n");
        const Run list = run({QStringLiteral("check-list"), QStringLiteral("--database"), m_path,
                              QStringLiteral("--language"), language,
                              listFile(QStringLiteral("same.csv"), text.toUtf8())});
        const QStringList rows = rowsOf(list.out);
        // One header row plus one row per address; a row lost or split by the quoting would show
        // up here.
        QCOMPARE(rows.size(), addresses.size() + 1);
        for (qsizetype i = 0; i < addresses.size(); ++i) {
            const Run one = run({QStringLiteral("check"), QStringLiteral("--database"), m_path,
                                 QStringLiteral("--language"), language, addresses.at(i)});
            QStringList lines = QString::fromUtf8(one.out).split(u'\n');
            // check prints the verdict first; the output row's cell 1 is the verdict because cell
            // 0 is the input address.
            const QString verdict = lines.takeFirst();
            const QStringList cells = rows.at(i + 1).split(u'|');
            QCOMPARE(cells.at(1), verdict);
            // The address as it should be written: its lines, before the places to choose from.
            QStringList written;
            // Lines starting with "- " list the places to choose from and are skipped, like empty
            // lines; what remains, joined with newlines, must equal cell 2.
            for (const QString &line : lines)
                if (!line.startsWith(QStringLiteral("- ")) && !line.isEmpty())
                    written << line;
            QCOMPARE(cells.at(2), written.join(u'\n'));
        }
    }
}

void TestCheckList::toAFile()
{
    const QString list = listFile(QStringLiteral("in.csv"), ("address\n" + QString::fromUtf8(kThaiAgrees) + "\n").toUtf8());
    const QString out = m_dir.filePath(QStringLiteral("out.csv"));
    // With -o, the list goes to the file and nothing to standard output.
    Run r = run({QStringLiteral("check-list"), QStringLiteral("--database"), m_path, QStringLiteral("-o"), out, list});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QByteArray());
    // Two rows: the header and the one address.
    QCOMPARE(rowsOf(fileContents(out)).size(), 2);
    // The list itself is never written over.
    r = run({QStringLiteral("check-list"), QStringLiteral("--database"), m_path, QStringLiteral("-o"), list, list});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("names the list itself")), qPrintable(r.err));
    // The list's bytes are compared with what was written at the start, proving the refused run
    // did not touch it.
    QCOMPARE(fileContents(list), ("address\n" + QString::fromUtf8(kThaiAgrees) + "\n").toUtf8());
}

// A progress line (rewritten in place) goes to standard error on a terminal
// only; the last line is the count either way.
void TestCheckList::progressOnlyOnATerminal()
{
    const QString scriptTool = QStandardPaths::findExecutable(QStringLiteral("script"));
    // Without util-linux script there is no way to give the program a terminal, so the case is
    // skipped instead of failed.
    if (scriptTool.isEmpty())
        QSKIP("script (util-linux) is not installed: no terminal to run the command on");
    QString text = QStringLiteral("address\n");
    // 3000 copies of one agreeing address, so the summary count is large and every row agrees.
    for (int i = 0; i < 3000; ++i)
        text += QString::fromUtf8(kThaiAgrees) + u'\n';
    const QString list = listFile(QStringLiteral("long.csv"), text.toUtf8());
    const QString out = m_dir.filePath(QStringLiteral("long-out.csv"));
    const QString summary = QStringLiteral("3000 addresses: 3000 agree, 0 corrected, 0 choose, 0 unknown");

    const Run plain = run({QStringLiteral("check-list"), QStringLiteral("--database"), m_path, QStringLiteral("-o"), out, list});
    QCOMPARE(plain.status, 0);
    // Off a terminal, standard error must hold only the summary line: no progress at all.
    QCOMPARE(plain.err, summary + u'\n');

    // On a terminal (script gives the command one): the progress, then the count.
    const QString command = QStringLiteral("'%1' check-list --database '%2' -o '%3' '%4'")
                                .arg(QStringLiteral(VELMORA_PROGRAM), m_path, out, list);
    QProcess terminal;
    terminal.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // -q drops script's own start and end notes, -e returns the command's exit code, -c gives the
    // command; the typescript goes to /dev/null.
    terminal.start(scriptTool, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    QVERIFY(terminal.waitForFinished(120000));
    QCOMPARE(terminal.exitCode(), 0);
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    // On the terminal, the progress appears as carriage-return-led "velmora check-list: … rows
    // read, …" lines, which script passes to its output.
    QVERIFY2(shown.contains(QStringLiteral("\rvelmora check-list: ")) && shown.contains(QStringLiteral(" rows read, ")),
             qPrintable(shown));
    // trimmed() removes the final newline the terminal adds, so the summary must be the last thing
    // shown.
    QVERIFY2(shown.trimmed().endsWith(summary), qPrintable(shown));
}

// No application object with a display is made here; the program under test runs as a separate
// process.
QTEST_GUILESS_MAIN(TestCheckList)
#include "tst_checklist.moc"
