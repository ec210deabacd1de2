// Lists of addresses as they come: each encoding, separator, quoting, a
// header or none, broken lines, empty and binary files; read into rows and
// checked against the shipped postal codes.
#include "addresslist/ColumnGuess.h"
#include "addresslist/CsvReader.h"
#include "addresslist/CsvWriter.h"
#include "addresslist/ListCheck.h"
#include "addresslist/ListFile.h"
#include "addresslist/TextEncoding.h"
#include "addresslist/ListFixture.h"
#include "places/PlacesFixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace addresslist;
using namespace testsupport;
using Problem = CsvRecord::Problem;

namespace {

QString rowText(const CsvRecord &record)
{
    if (record.broken())
        return QStringLiteral("%1!%2:%3").arg(record.line).arg(int(record.problem)).arg(record.text);
    return QString::number(record.line) + u'|' + record.cells.join(u'|');
}

QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// Peak resident memory of this process, in kB, since it was last reset.
qint64 peakKb()
{
    // Reads the VmHWM line, which the kernel gives in kB. Any failure to open the file or find the
    // line gives -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// Each slot writes a file or a buffer and reads it back through the list reader, the encodings,
// the column guess or the writer.
class TestListFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void files_data();
    void files();
    void thaiSingleByteCodes();
    void oneRecordAgainAtItsOffset();
    void columnsGuessed_data();
    void columnsGuessed();
    void written();
    void aHundredMegabytesInBoundedMemory();

private:
    // Place data from the shipped rows, made and prepared once in initTestCase. Every verdict and
    // place-based column guess reads it.
    std::unique_ptr<places::PlaceData> m_data;
    // Holds each test's files. QTemporaryDir deletes the directory when the test object goes.
    QTemporaryDir m_dir;
};

void TestListFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_data = placeData(shippedRows(false), shippedRows(true));
    m_data->prepare();
}

void TestListFiles::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Expectations for a whole file. The last five columns are checked only when the status is Ok.
    QTest::addColumn<int>("status");        // ListFile::Status
    QTest::addColumn<QString>("encoding");  // as TextEncoding::name
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QStringList>("rows");  // "line|cell|cell", or "line!problem:text"
    QTest::addColumn<QStringList>("verdicts"); // of the rows read, "-" for a broken one

    const int ok = int(ListFile::Status::Ok);
    const QString a = QString::fromUtf8(kAgrees), c = QString::fromUtf8(kCorrected), h = QString::fromUtf8(kChoose);
    const QString u = QString::fromUtf8(kUnknown), t = QString::fromUtf8(kThaiAgrees);

    // The first address has commas, so it is quoted. The second has none and goes bare.
    const QByteArray commaList = "name,address\r\nSomchai,\"" + a.toUtf8() + "\"\r\nMalee," + c.toUtf8() + "\r\n";
    QTest::addRow("UTF-8, comma, header, CR LF")
        << commaList << ok << "utf-8" << "," << true << QStringList{"2|Somchai|" + a, "3|Malee|" + c}
        << QStringList{"agrees", "corrected"};
    QTest::addRow("UTF-8 with a byte-order mark, semicolon")
        << "\xEF\xBB\xBF" + QString("ชื่อ;ที่อยู่\nสมชาย;" + t + "\nมาลี;" + h + "\n").toUtf8() << ok << "utf-8" << ";"
        << true << QStringList{"2|สมชาย|" + t, "3|มาลี|" + h} << QStringList{"agrees", "choose"};
    // The same tab-separated text is encoded twice by utf16, little- and big-endian. utf16 puts
    // the matching byte-order mark first in each.
    const QString unicodeText = "ชื่อ\tที่อยู่\r\nสมชาย\t" + t + "\r\nJohn\t" + u + "\r\n";
    QTest::addRow("UTF-16 little-endian, tab (a spreadsheet's Unicode text)")
        << utf16(unicodeText, false) << ok << "utf-16le" << "\t" << true
        << QStringList{"2|สมชาย|" + t, "3|John|" + u} << QStringList{"agrees", "unknown"};
    QTest::addRow("UTF-16 big-endian, tab")
        << utf16(unicodeText, true) << ok << "utf-16be" << "\t" << true << QStringList{"2|สมชาย|" + t, "3|John|" + u}
        << QStringList{"agrees", "unknown"};
    // With no header, the first line is data and the rows are numbered from 1.
    QTest::addRow("TIS-620, comma, no header")
        << thaiBytes("1," + t + "\n2," + h + "\n") << ok << "tis-620" << "," << false
        << QStringList{"1|1|" + t, "2|2|" + h} << QStringList{"agrees", "choose"};
    // thaiBytes writes the curly quotes as Windows-874 bytes, and the expected encoding is
    // Windows-874, not TIS-620.
    QTest::addRow("Windows-874: curly quotes in a note")
        << thaiBytes(QString("ที่อยู่,หมายเหตุ\n") + t + ",“ด่วน”\n") << ok << "windows-874" << "," << true
        << QStringList{"2|" + t + "|“ด่วน”"} << QStringList{"agrees"};
    QTest::addRow("quoted: line breaks, doubled quotes, a separator inside")
        << utf8("name,address,note\n\"Mr. \"\"Lek\"\"\",\"99/1 Huay Kaew Road\nSuthep, Mueang Chiang Mai\nChiang Mai "
                "50200\",\"a, b\"\nMalee,hello world,\n")
        << ok << "utf-8" << "," << true
        << QStringList{"2|Mr. \"Lek\"|99/1 Huay Kaew Road\nSuthep, Mueang Chiang Mai\nChiang Mai 50200|a, b",
                       "5|Malee|hello world|"}
        << QStringList{"agrees", "unknown"};
    QTest::addRow("no header, semicolon, CR line ends, no last line break")
        << QString("สมชาย;" + t + "\rมาลี;" + c).toUtf8() << ok << "utf-8" << ";" << false
        << QStringList{"1|สมชาย|" + t, "2|มาลี|" + c} << QStringList{"agrees", "corrected"};
    QTest::addRow("blank lines are passed over, counted")
        << ("address\n\n\"" + a.toUtf8() + "\"\n,\n\n" + c.toUtf8() + "\n\n") << ok << "utf-8" << "," << true
        << QStringList{"3|" + a, "6|" + c} << QStringList{"agrees", "corrected"};
    QTest::addRow("broken: a quote not closed, the rest read")
        << ("name,address\nSomchai,\"" + a.toUtf8() + "\nMalee," + c.toUtf8() + "\nLek," + t.toUtf8() + "\n") << ok
        << "utf-8" << "," << true
        << QStringList{QString("2!%1:Somchai,\"%2").arg(int(Problem::QuoteNotClosed)).arg(a), "3|Malee|" + c,
                       "4|Lek|" + t}
        << QStringList{"-", "corrected", "agrees"};
    QTest::addRow("broken: text after a closing quote")
        << ("name,address\nSomchai,\"" + a.toUtf8() + "\" x\nMalee," + c.toUtf8() + "\n") << ok << "utf-8" << ","
        << true << QStringList{QString("2!%1:Somchai,\"%2\" x").arg(int(Problem::TextAfterQuote)).arg(a), "3|Malee|" + c}
        << QStringList{"-", "corrected"};
    // The header gives two columns, so Somchai's third cell marks that line TooManyCells.
    QTest::addRow("broken: more cells than columns (an address not quoted)")
        << ("name;address\nSomchai;" + t.toUtf8() + ";extra\nMalee;" + c.toUtf8() + ";\n") << ok << "utf-8" << ";"
        << true << QStringList{QString("2!%1:Somchai;%2;extra").arg(int(Problem::TooManyCells)).arg(t), "3|Malee|" + c}
        << QStringList{"-", "corrected"};
    // Past the first 64 kB, which tell the encoding.
    const QString filler(70000, u'x');
    QTest::addRow("broken: bytes that are no UTF-8 in one line")
        << ("name,address,note\nSomchai,\"" + a.toUtf8() + "\"," + filler.toUtf8() + "\nMalee,bad\xFF,n\nLek," + t.toUtf8()
            + ",\n")
        << ok << "utf-8" << "," << true
        << QStringList{"2|Somchai|" + a + "|" + filler, QString("3!%1:Malee,bad\uFFFD,n").arg(int(Problem::NotText)),
                       "4|Lek|" + t + "|"}
        << QStringList{"agrees", "-", "agrees"};
    // Empty files stop at open with the Empty status. The encoding, separator, header and row
    // columns stay unused.
    QTest::addRow("empty") << QByteArray() << int(ListFile::Status::Empty) << "" << "" << false << QStringList()
                           << QStringList();
    QTest::addRow("a byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << int(ListFile::Status::Empty) << "" << ""
                                             << false << QStringList() << QStringList();
    QTest::addRow("blank lines only") << QByteArray("\r\n \r\n\t\n") << int(ListFile::Status::Empty) << "" << ""
                                      << false << QStringList() << QStringList();
    // Three files that are not text, each given by its opening bytes; open must report Binary for
    // each.
    QTest::addRow("binary: a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 24)
                                       << int(ListFile::Status::Binary) << "" << "" << false << QStringList()
                                       << QStringList();
    QTest::addRow("binary: a spreadsheet's own file")
        << QByteArray("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0\xb5\x55\x30\x23\xf4\x01\0\0", 24)
        << int(ListFile::Status::Binary) << "" << "" << false << QStringList() << QStringList();
    QTest::addRow("binary: bytes of no text encoding")
        << QByteArray("\xFF\xFC\xFD\xDB\xDC\xDD\xDE\xFE\x81\x82 \xFF\xFC\xFD\xDB\xDC\xDD\xDE\xFE\x81\x82", 21)
        << int(ListFile::Status::Binary) << "" << "" << false << QStringList() << QStringList();
}

void TestListFiles::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, encoding);
    QFETCH(QString, separator);
    QFETCH(bool, header);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, verdicts);

    // Each data row writes its own file, named by its tag with spaces turned to dashes.
    const QString path = m_dir.filePath(QStringLiteral("list-%1.csv").arg(QTest::currentDataTag()).replace(u' ', u'-'));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    ListFile list;
    QCOMPARE(int(list.open(path)), status);
    // Only an Ok open goes on to the format and the rows.
    if (status != int(ListFile::Status::Ok))
        return;
    // The guessed format is checked field by field, then used as it stands to start reading.
    const CsvFormat format = list.guessedFormat();
    QCOMPARE(TextEncoding::name(format.encoding), encoding);
    QCOMPARE(QString(QChar(format.separator)), separator);
    QCOMPARE(format.header, header);
    QVERIFY(list.start(format));

    QStringList read;
    QList<QStringList> sample;
    QList<CsvRecord> records;
    CsvRecord record;
    // Every record is kept, broken or not. Only whole ones go into the sample the column guess
    // reads.
    while (list.next(record)) {
        read << rowText(record);
        records << record;
        if (!record.broken())
            sample << record.cells;
    }
    // error() carries the reader's message, and it is printed when the check fails.
    QVERIFY2(list.error().isEmpty(), qPrintable(list.error()));
    QCOMPARE(read, rows);
    // After the last record, the position is the file's full size in bytes.
    QCOMPARE(list.position(), qint64(bytes.size()));

    // The address's column, guessed, and what the check says of each row.
    const QList<int> columns = ColumnGuess::addressColumns(format.header ? list.header() : QStringList(), sample,
                                                           [this](const QString &cell) { return ListCheck::namesPlace(*m_data, cell); });
    QStringList found;
    // A broken row gets "-" and is not checked. A whole row joins its guessed columns into one
    // address, and ListCheck::outcome gives the verdict.
    for (const CsvRecord &r : std::as_const(records)) {
        if (r.broken()) {
            found << QStringLiteral("-");
            continue;
        }
        const QString address = ColumnGuess::join(r.cells, columns);
        found << ListCheck::outcome(places::AddressChecker::check(*m_data, address), address, std::nullopt).verdict;
    }
    QCOMPARE(found, verdicts);
}

void TestListFiles::thaiSingleByteCodes()
{
    // decode reports through valid whether every byte had a character. A byte with none comes out
    // as U+FFFD and sets valid to false.
    bool valid = false;
    QCOMPARE(TextEncoding::decode(Encoding::Windows874, QByteArray("\x80\x85\x93\xA1\xFB\xA0"), &valid),
             QString::fromUtf8("€…“ก๛\u00A0"));
    QVERIFY(valid);
    // TIS-620 has no punctuation in 0x80-0x9F, and neither has a letter in 0xDB-0xDE.
    QCOMPARE(TextEncoding::decode(Encoding::Tis620, QByteArray("\x93\xA1"), &valid), QString::fromUtf8("\uFFFDก"));
    QVERIFY(!valid);
    TextEncoding::decode(Encoding::Windows874, QByteArray("\xDB"), &valid);
    QVERIFY(!valid);
    // Each encoding's name maps back to it. CP874 is accepted for Windows-874, and an unknown name
    // gives no encoding.
    for (const Encoding e : TextEncoding::all())
        QCOMPARE(TextEncoding::fromName(TextEncoding::name(e)), std::optional<Encoding>(e));
    QCOMPARE(TextEncoding::fromName(QStringLiteral("CP874")), std::optional<Encoding>(Encoding::Windows874));
    QVERIFY(!TextEncoding::fromName(QStringLiteral("latin-1")));
}

// The window reads a row's cells again from where it starts.
void TestListFiles::oneRecordAgainAtItsOffset()
{
    QByteArray bytes = utf16("a\tb\r\n\"x\r\ny\"\tz\r\nlast\tone\r\n", false);
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    CsvFormat format;
    format.encoding = Encoding::Utf16LE;
    // Set by hand to the two-byte mark utf16 writes, as no format guess runs here.
    format.bomBytes = 2;
    format.separator = u'\t';
    CsvReader reader(buffer, format);
    QList<CsvRecord> records;
    CsvRecord record;
    while (reader.next(record))
        records << record;
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(2).line, qint64(4));
    QVERIFY(reader.seek(records.at(1).offset, records.at(1).line));
    QVERIFY(reader.next(record));
    QCOMPARE(record.cells, QStringList({"x\r\ny", "z"}));
    QCOMPARE(record.line, qint64(2));
    QVERIFY(reader.next(record));
    QCOMPARE(rowText(record), QStringLiteral("4|last|one"));
}

void TestListFiles::columnsGuessed_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("firstRow");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<int>("name");

    const QString a = QString::fromUtf8(kAgrees), t = QString::fromUtf8(kThaiAgrees);
    // name is the column nameColumn picks from the header: 1 for Customer name, 0 for the Thai
    // recipient column, and -1 with no header or no name header.
    QTest::addRow("one address column, by its name")
        << QStringList{"Order no", "Customer name", "Shipping address", "E-mail address", "Phone"}
        << QStringList{"1001", "Somchai", a, "s@example.com", "0812345678"} << QList<int>{2} << 1;
    QTest::addRow("the parts in columns of their own, Thai names")
        << QStringList{"ชื่อผู้รับ", "บ้านเลขที่", "ถนน", "ตำบล/แขวง", "อำเภอ/เขต", "จังหวัด", "รหัสไปรษณีย์", "เบอร์โทร"}
        << QStringList{"สมชาย", "99", "ห้วยแก้ว", "สุเทพ", "เมืองเชียงใหม่", "เชียงใหม่", "50200", "0812345678"}
        << QList<int>{1, 2, 3, 4, 5, 6} << 0;
    QTest::addRow("no header: by what the cells hold")
        << QStringList() << QStringList{"Somchai", t, "0812345678"} << QList<int>{1} << -1;
    QTest::addRow("nothing names a place: the first column")
        << QStringList{"a", "b"} << QStringList{"x", "y"} << QList<int>{0} << -1;
}

void TestListFiles::columnsGuessed()
{
    QFETCH(QStringList, header);
    QFETCH(QStringList, firstRow);
    QFETCH(QList<int>, columns);
    QFETCH(int, name);
    const auto namesPlace = [this](const QString &cell) { return ListCheck::namesPlace(*m_data, cell); };
    // The place-data check and looksLikeAddress must both pick the same columns for every case.
    QCOMPARE(ColumnGuess::addressColumns(header, {firstRow}, namesPlace), columns);
    QCOMPARE(ColumnGuess::addressColumns(header, {firstRow}, &ColumnGuess::looksLikeAddress), columns);
    QCOMPARE(ColumnGuess::nameColumn(header), name);
}

// Joined columns read as one address; written cells quote what needs it.
void TestListFiles::written()
{
    // Thai parts join with spaces, and the empty part is dropped. The Latin parts join with a
    // comma and a space, except before the postal code.
    QCOMPARE(ColumnGuess::join({"99", "ห้วยแก้ว", "", "สุเทพ", "50200"}, {0, 1, 2, 3, 4}),
             QStringLiteral("99 ห้วยแก้ว สุเทพ 50200"));
    QCOMPARE(ColumnGuess::join({"99 Moo 5", "Suthep", "Mueang Chiang Mai", "Chiang Mai", "50200"}, {0, 1, 2, 3, 4}),
             QStringLiteral("99 Moo 5, Suthep, Mueang Chiang Mai, Chiang Mai 50200"));
    // A cell holding the separator, a quote, a line break or a leading space is quoted, with inner
    // quotes doubled. The line ends in CR LF even when its last cell is empty.
    QCOMPARE(CsvWriter::line({"a", "b,c", "say \"hi\"", "two\nlines", " padded", ""}),
             QByteArray("a,\"b,c\",\"say \"\"hi\"\"\",\"two\nlines\",\" padded\",\r\n"));
    // tabLine quotes the cell holding a tab and adds no line end.
    QCOMPARE(CsvWriter::tabLine({"a\tb", "c"}), QStringLiteral("\"a\tb\"\tc"));
    // What is written reads back as it was.
    const QStringList cells{"ชื่อ \"เล่น\"", "1,2", "line\r\nbreak", ""};
    // The written line, decoded as UTF-8 and read back with a comma separator, gives back the
    // exact cells, the empty last one included.
    const QList<CsvRecord> back = CsvReader::readAll(QString::fromUtf8(CsvWriter::line(cells)), u',');
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.front().cells, cells);
}

// A list of 100 MB is read row by row in a few megabytes, with its progress
// growing to its size.
void TestListFiles::aHundredMegabytesInBoundedMemory()
{
    const QString path = m_dir.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray header = "name,address,note\r\n";
    const QByteArray row = "นายสมชาย ใจดี,\"99/1 ถนนห้วยแก้ว ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200\",\"ส่งด่วน, โทร 0812345678\"\r\n";
    file.write(header);
    // Enough rows to pass 100 MB by one, written in blocks of 1000, so the count rounds up to a
    // whole block. For example, a 100-byte row needs 1048577 rows: 1049 blocks, so total is
    // 1049000.
    const qint64 rows = (100LL << 20) / row.size() + 1;
    QByteArray block;
    for (int i = 0; i < 1000; ++i)
        block += row;
    for (qint64 written = 0; written < rows; written += 1000)
        file.write(block);
    file.close();
    const qint64 total = ((rows + 999) / 1000) * 1000;

    // Needs write access to /proc/self/clear_refs. before is read right after the reset, so grown
    // covers the open and the read alone.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY(reset.open(QIODevice::WriteOnly));
    reset.write("5"); // the peak resident memory starts again from now
    reset.close();
    const qint64 before = peakKb();

    ListFile list;
    QCOMPARE(list.open(path), ListFile::Status::Ok);
    QVERIFY(list.start(list.guessedFormat()));
    qint64 count = 0, last = 0;
    CsvRecord record;
    // Every record must be whole, and the position must never go back.
    while (list.next(record)) {
        QVERIFY(!record.broken());
        QVERIFY(list.position() >= last);
        last = list.position();
        ++count;
    }
    QCOMPARE(count, total);
    QCOMPARE(list.position(), list.size());
    QVERIFY(list.size() >= 100LL << 20);
    // The whole read may raise the peak resident memory by less than 16 MB.
    const qint64 grown = peakKb() - before;
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("memory grew by %1 kB").arg(grown)));
}

// The test makes no windows, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestListFiles)
#include "tst_listfiles.moc"
