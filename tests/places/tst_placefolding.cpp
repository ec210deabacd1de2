// How typed text and names are compared: folding, administrative words, the
// sub-districts of a note and the address line.
#include "places/AddressLine.h"
#include "places/AdministrativeWords.h"
#include "places/NoteParser.h"
#include "places/PlaceAliases.h"
#include "places/PlaceFolding.h"
#include "places/Spelling.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace places;

class TestPlaceFolding : public QObject {
    Q_OBJECT

private slots:
    void spellingsMeet_data();
    void spellingsMeet();
    void differentNamesStayApart_data();
    void differentNamesStayApart();
    void typedPartMapsBackToTheName_data();
    void typedPartMapsBackToTheName();
    void administrativeWordsFallAway_data();
    void administrativeWordsFallAway();
    void variantsKeepWhatDiffers_data();
    void variantsKeepWhatDiffers();
    void misspellings_data();
    void misspellings();
    void subDistrictsOfANote_data();
    void subDistrictsOfANote();
    void notesOfOneShapeNameTheSame_data();
    void notesOfOneShapeNameTheSame();
    void shapeOfLongAndBrokenNotes();
    void addressLine_data();
    void addressLine();
    void shippedAliasesLoad();
    void everyShippedSubDistrictIsStillOne();
};

// Each row is a pair of spellings that PlaceFolding::key must map to one key; spellingsMeet
// compares them.
void TestPlaceFolding::spellingsMeet_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("aspirated p") << "Lumphini" << "Lumpini";
    QTest::addRow("case, hyphens, dots") << "LUM-PI.NI" << "lumphini";
    QTest::addRow("blanks") << "Pathum Thani" << "pathumthani";
    QTest::addRow("aspirated k") << "Khon Kaen" << "konkaen";
    QTest::addRow("ch and j") << "Chiang Mai" << "Jiang Mai";
    // A lone "C" must meet "Ch" so a name can be found while it is still being typed.
    QTest::addRow("c alone while typing") << "C" << "Ch";
    QTest::addRow("ue and u") << "Mueang" << "Muang";
    QTest::addRow("eu and u") << "Meuang" << "Mueang";
    QTest::addRow("v and w") << "Sukhumvit" << "Sukhumwit";
    QTest::addRow("doubled consonant") << "Ayutthaya" << "Ayuthaya";
    QTest::addRow("doubled vowel") << "Suutheep" << "Suthep";
    QTest::addRow("sri and si") << "Sri Racha" << "Si Racha";
    QTest::addRow("orn and on") << "Nakorn Pathom" << "Nakhon Pathom";
    QTest::addRow("Thai digits") << "๕๐๒๐๐" << "50200";
    QTest::addRow("Thai tone marks") << "ฟ้าฮ่าม" << "ฟาฮาม";
    QTest::addRow("thanthakhat") << "จักรวรรดิ์" << "จักรวรรดิ";
    // The escaped bytes are the two-character spelling named in the row. It must fold to the same
    // key as the single-character form.
    QTest::addRow("sara am typed in two") << QString::fromUtf8("\xe0\xb8\x97\xe0\xb9\x8d\xe0\xb8\xb2") << "ทำ";
    QTest::addRow("paiyannoi") << "กรุงเทพฯ" << "กรุงเทพ";
    // The variants of data/place_variants.tsv.
    QTest::addRow("a final d") << "Had Yai" << "Hat Yai";
    QTest::addRow("d before a consonant, Prao") << "Ladprao" << "Lat Phrao";
    QTest::addRow("kk and a final d") << "Pakkred" << "Pak Kret";
    QTest::addRow("a silent r") << "Sathorn" << "Sathon";
    QTest::addRow("Koh and Ko") << "Koh Samui" << "Ko Samui";
}

// The variants of data/place_variants.tsv apply only where those rows place them. A d before a
// vowel or at the start, and an r in these places, must keep the keys apart.
void TestPlaceFolding::variantsKeepWhatDiffers_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("d before a vowel") << "Don" << "Ton";
    QTest::addRow("d at the start") << "D" << "T";
    QTest::addRow("r between vowels") << "Surin" << "Suin";
    QTest::addRow("r after a consonant") << "Phrae" << "Phae";
}

void TestPlaceFolding::variantsKeepWhatDiffers()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(PlaceFolding::key(a) != PlaceFolding::key(b));
}

// Distances are counted on loose keys, so pairs that loose folding treats alike, such as ใ and ไ,
// count as 0 edits.
void TestPlaceFolding::misspellings_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("distance"); // of the loose keys; 99: more than allowed
    QTest::addRow("ใ and ไ") << "เชียงไหม่" << "เชียงใหม่" << 0;
    QTest::addRow("ย and ญ") << "หาดใหย่" << "หาดใหญ่" << 0;
    QTest::addRow("ร and ล") << "ลำพูร" << "ลำพูน" << 0;
    QTest::addRow("a final consonant") << "บางรัก" << "บางลัก" << 0;
    QTest::addRow("two swapped") << "Chiang Mia" << "Chiang Mai" << 1;
    QTest::addRow("one left out") << "Sutep" << "Suthep" << 0; // th and t fold alike
    QTest::addRow("one more") << "สุเทพพ" << "สุเทพ" << 1;
    QTest::addRow("two swapped twice") << "Chaing Mia" << "Chiang Mai" << 2;
    QTest::addRow("one changed, one left out") << "Nakhon Pathon" << "Nakhon Phathom" << 1;
    QTest::addRow("two more") << "นครปฐมมม" << "นครปฐม" << 2;
    QTest::addRow("another name") << "Suthep" << "Lamphun" << 99;
}

void TestPlaceFolding::misspellings()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(int, distance);
    // Both sides go through key and then loose, the form that Spelling compares.
    const QString a = PlaceFolding::loose(PlaceFolding::key(typed));
    const QString b = PlaceFolding::loose(PlaceFolding::key(name));
    // The number of edits allowed depends on the length of the typed key.
    const int limit = Spelling::allowed(a.size());
    const int got = Spelling::distance(a, b, limit);
    // Any result above the limit is counted as 99, so the rows need not know what distance returns
    // once it passes the limit.
    QCOMPARE(got > limit ? 99 : got, distance);
    // The quick look at the letters passes every name within the edits it is given.
    if (got <= limit)
        QVERIFY(Spelling::mayBeWithin(Spelling::letters(a), Spelling::letters(b), got));
    // Dropping the typed key's last letter may cost at most one more edit as a prefix; for a 99
    // row, 99 is the bound.
    QVERIFY(Spelling::prefixDistance(a.left(a.size() - 1), b, limit) <= (distance == 99 ? 99 : distance + 1));
}

void TestPlaceFolding::spellingsMeet()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QCOMPARE(PlaceFolding::key(a), PlaceFolding::key(b));
}

void TestPlaceFolding::differentNamesStayApart_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Unlike doubled Latin consonants such as those in Ayutthaya, doubled digits and Thai letters
    // are kept, so 10100 and 1010 stay apart.
    QTest::addRow("digits keep their doubles") << "10100" << "1010";
    QTest::addRow("Thai letters keep their doubles") << "จักรวรรดิ" << "จักรวดิ";
    QTest::addRow("different vowels") << "Pa Daet" << "Pa Dat";
    QTest::addRow("Thai vowels") << "ป่าตัน" << "ปาตาน";
}

void TestPlaceFolding::differentNamesStayApart()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(PlaceFolding::key(a) != PlaceFolding::key(b));
}

void TestPlaceFolding::typedPartMapsBackToTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("folded");
    QTest::addColumn<QString>("part");
    // sourceSpan maps the first `folded` characters of the folded name back to a start and length
    // in the original. Here the four folded characters map to "Lumph", with the h of ph kept.
    QTest::addRow("the h of a digraph goes with it") << "Lumphini" << 4 << "Lumph";
    // Folding drops the blank and th's h, so five folded characters cover "Pathum". The blank
    // after it is not part of the span.
    QTest::addRow("trailing blank left out") << "Pathum Thani" << 5 << "Pathum";
    // The tone mark is dropped in folding, so two folded characters cover ฟ้า, with the mark kept
    // beside its letter.
    QTest::addRow("a tone mark stays with its letter") << "ฟ้าฮ่าม" << 2 << "ฟ้า";
    QTest::addRow("whole name") << "Pa-ngan" << 6 << "Pa-ngan";
}

void TestPlaceFolding::typedPartMapsBackToTheName()
{
    QFETCH(QString, name);
    QFETCH(int, folded);
    QFETCH(QString, part);
    // The span's first is the start and its second is the length, as name.mid expects.
    const auto span = PlaceFolding::sourceSpan(PlaceFolding::fold(name), name, 0, folded);
    QCOMPARE(name.mid(span.first, span.second), part);
}

// strip removes administrative words before or after a name. Results are compared through key, so
// case and blanks do not matter.
void TestPlaceFolding::administrativeWordsFallAway_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addRow("ต.") << "ต.สุเทพ" << "สุเทพ";
    QTest::addRow("ตำบล and a blank") << "ตำบล สุเทพ" << "สุเทพ";
    QTest::addRow("แขวง") << "แขวงลุมพินี" << "ลุมพินี";
    QTest::addRow("อ.") << "อ.เมืองเชียงใหม่" << "เมืองเชียงใหม่";
    QTest::addRow("อำเภอ") << "อำเภอเมืองเชียงใหม่" << "เมืองเชียงใหม่";
    QTest::addRow("เขต") << "เขตปทุมวัน" << "ปทุมวัน";
    QTest::addRow("จ.") << "จ.เชียงใหม่" << "เชียงใหม่";
    QTest::addRow("จังหวัด") << "จังหวัดเชียงใหม่" << "เชียงใหม่";
    QTest::addRow("Tambon") << "Tambon Suthep" << "Suthep";
    QTest::addRow("Khwaeng") << "khwaeng Lumphini" << "Lumphini";
    QTest::addRow("Amphoe") << "Amphoe Mueang Chiang Mai" << "Mueang Chiang Mai";
    QTest::addRow("Khet") << "Khet Pathum Wan" << "Pathum Wan";
    QTest::addRow("District after") << "Pathum Wan District" << "Pathum Wan";
    QTest::addRow("Sub-district after") << "Suthep Sub-district" << "Suthep";
    QTest::addRow("Sub district with a blank") << "Suthep sub district" << "Suthep";
    QTest::addRow("Province") << "Chiang Mai Province" << "Chiang Mai";
    QTest::addRow("District before") << "District Pathum Wan" << "Pathum Wan";
    // Tambon at the end of a name stays, while a Tambon in front of the name is stripped.
    QTest::addRow("a name ending in Tambon keeps it") << "Sam Tambon" << "Sam Tambon";
    QTest::addRow("before it, Tambon goes") << "Tambon Sam Tambon" << "Sam Tambon";
    // A word on its own is kept, so a name is never stripped down to nothing.
    QTest::addRow("alone it is what is typed") << "Khet" << "Khet";
    QTest::addRow("not inside a word") << "Khetkaew" << "Khetkaew";
    QTest::addRow("a Thai word only at the start") << "บางเขต" << "บางเขต";
    QTest::addRow("ต without its dot is a letter") << "ตลาดน้อย" << "ตลาดน้อย";
}

void TestPlaceFolding::administrativeWordsFallAway()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QCOMPARE(PlaceFolding::key(AdministrativeWords::strip(typed)), PlaceFolding::key(name));
}

// NoteParser::subDistricts picks out the parts of a note that read as place names, in order and
// without repeats.
void TestPlaceFolding::subDistrictsOfANote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("shipped list") << "Phra Sing, Si Phum, Suthep" << QStringList{"Phra Sing", "Si Phum", "Suthep"};
    QTest::addRow("Thai list") << "พระสิงห์, ศรีภูมิ, สุเทพ" << QStringList{"พระสิงห์", "ศรีภูมิ", "สุเทพ"};
    QTest::addRow("blank") << "  " << QStringList{};
    // A line break separates names as a comma does, and the second "Old town" is dropped as a
    // repeat.
    QTest::addRow("lines and repeats") << "Old town\nsecond line, Old town" << QStringList{"Old town", "second line"};
    // Only the parts that read as names of places; the rest is the user's own note.
    QTest::addRow("a note of the user's own") << "Silom Complex Tower, call 02-231-3000 before delivery" << QStringList{};
    QTest::addRow("a name and a note") << "Silom, call 02-231-3000 before delivery" << QStringList{"Silom"};
    QTest::addRow("a sentence") << "Leave it at the gate. Thanks!" << QStringList{};
    QTest::addRow("too many words") << "please ring the bell twice and wait at the door" << QStringList{};
    QTest::addRow("Thai note") << "สีลม, โทร 02-231-3000 ก่อนส่ง, อาคารสีลมคอมเพล็กซ์" << QStringList{"สีลม"};
    // Dots inside a Thai name stay part of it, unlike the dot of an ต. prefix.
    QTest::addRow("a dotted Thai name") << "จ.ป.ร., น้ำจืด" << QStringList{"จ.ป.ร.", "น้ำจืด"};
    QTest::addRow("hyphen inside a name") << "Nikhom Sang Ton-eng Lam Dom Noi" << QStringList{"Nikhom Sang Ton-eng Lam Dom Noi"};
    QTest::addRow("Thai address") << "หมู่ 3 ต.สุเทพ อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50200" << QStringList{"สุเทพ"};
    QTest::addRow("English address") << "Mu 3, Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200"
                                     << QStringList{"Suthep"};
    QTest::addRow("Bangkok address") << "แขวงลุมพินี เขตปทุมวัน" << QStringList{"ลุมพินี"};
    QTest::addRow("two marked") << "Tambon Suthep, Tambon Si Phum" << QStringList{"Suthep", "Si Phum"};
    QTest::addRow("a name ending in Tambon") << "Thung Pho, Sam Tambon" << QStringList{"Thung Pho", "Sam Tambon"};
    QTest::addRow("Thai name with ตำบล inside") << "ทุ่งโพธิ์, สามตำบล" << QStringList{"ทุ่งโพธิ์", "สามตำบล"};
}

void TestPlaceFolding::subDistrictsOfANote()
{
    QFETCH(QString, note);
    QFETCH(QStringList, names);
    QCOMPARE(NoteParser::subDistricts(note), names);
}

void TestPlaceFolding::notesOfOneShapeNameTheSame_data()
{
    // Calling the other data function adds its columns and rows to this test's table first.
    subDistrictsOfANote_data();
    // Numbers where the reading of a note turns: after the words, inside and
    // after names, in the parts that are not names.
    QTest::addRow("numbers against the words") << "ต.12สุเทพ ต.สุเทพ3 อ.4เมือง จ.5" << QStringList{"สุเทพ"};
    QTest::addRow("number inside a name") << "Tambon Su1thep, Tambon 2 Si Phum" << QStringList{"Su"};
    QTest::addRow("number after a dotted name") << "จ.ป.1, น้ำจืด 22" << QStringList{};
    QTest::addRow("a list with a number") << "Suthep, Si Phum 3, 12" << QStringList{"Suthep"};
    QTest::addRow("long only by its number") << "Suthep, Si Phum " + QString(70, u'9') << QStringList{"Suthep"};
    QTest::addRow("Thai digits stay") << "ต.สุเทพ ๑๒, ศรีภูมิ" << QStringList{"สุเทพ"};
}

void TestPlaceFolding::notesOfOneShapeNameTheSame()
{
    QFETCH(QString, note);
    QFETCH(QStringList, names);
    QCOMPARE(NoteParser::subDistricts(note), names);
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    // shape may return a view into the input or the given buffer, so each result is copied with
    // toByteArray before a buffer is reused.
    QByteArray buffer, other;
    const QByteArray shape = NoteParser::shape(note.toUtf8(), buffer).toByteArray();
    for (const char *number : {"0", "7", "12", "2024"}) {
        // Every ASCII digit run is replaced by one fixed number. Thai digits are not matched by
        // this pattern, so they stay as written.
        const QString renumbered = QString(note).replace(digits, QLatin1String(number));
        // A renumbered note must keep the same shape and yield the same names, so the reading of a
        // note depends only on its shape.
        QCOMPARE(NoteParser::shape(renumbered.toUtf8(), other).toByteArray(), shape);
        QCOMPARE(NoteParser::subDistricts(renumbered), names);
    }
    // Other words make another shape.
    QVERIFY(NoteParser::shape((note + "x").toUtf8(), other).toByteArray() != shape);
}

void TestPlaceFolding::shapeOfLongAndBrokenNotes()
{
    QByteArray buffer;
    const QByteArray plain("Suthep, Si Phum");
    // With no digits, shape returns a view of the input itself instead of filling the buffer.
    QVERIFY(NoteParser::shape(plain, buffer).data() == plain.constData()); // nothing to change: nothing copied
    // Each run of ASCII digits becomes a single 0, whatever its length: 12 and 50200 both turn
    // into 0.
    QCOMPARE(NoteParser::shape("Mu 12, Tambon Suthep 50200", buffer).toByteArray(), QByteArray("Mu 0, Tambon Suthep 0"));
    // A note longer than is read keeps its numbers: its end may be read or not.
    const QByteArray longNote = "Tambon Suthep " + QByteArray(4000, '1');
    QCOMPARE(NoteParser::shape(longNote, buffer).toByteArray(), longNote);
    // Broken UTF-8 before a number: the number is read as it is.
    const QByteArray broken("\xE0\xB8" "12 ต.สุเทพ"), renumbered("\xE0\xB8" "3 ต.สุเทพ");
    QByteArray other;
    // The incomplete byte pair is followed by different numbers. Both notes must reach the same
    // shape and the same names.
    QCOMPARE(NoteParser::shape(broken, buffer).toByteArray(), NoteParser::shape(renumbered, other).toByteArray());
    QCOMPARE(NoteParser::subDistricts(QString::fromUtf8(broken)), NoteParser::subDistricts(QString::fromUtf8(renumbered)));
}

// format adds the table's administrative words: แขวง/เขต or Khwaeng/Khet for Bangkok, and
// ตำบล/อำเภอ/จังหวัด or Tambon/Amphoe elsewhere. In English the province has no word, and commas
// separate the parts.
void TestPlaceFolding::addressLine_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<bool>("districtOnly");
    QTest::addColumn<QString>("line");
    const QStringList lumphiniTh{"ลุมพินี", "ปทุมวัน", "กรุงเทพมหานคร", "10330"};
    const QStringList suthepTh{"สุเทพ", "เมืองเชียงใหม่", "เชียงใหม่", "50200"};
    QTest::addRow("Thai, Bangkok") << int(Table::Thai) << lumphiniTh << false
                                   << "แขวงลุมพินี เขตปทุมวัน กรุงเทพมหานคร 10330";
    QTest::addRow("Thai, elsewhere") << int(Table::Thai) << suthepTh << false
                                     << "ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    QTest::addRow("English, Bangkok") << int(Table::English)
                                      << QStringList{"Lumphini", "Pathum Wan", "Bangkok", "10330"} << false
                                      << "Khwaeng Lumphini, Khet Pathum Wan, Bangkok 10330";
    QTest::addRow("English, elsewhere") << int(Table::English)
                                        << QStringList{"Suthep", "Mueang Chiang Mai", "Chiang Mai", "50200"} << false
                                        << "Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200";
    // With districtOnly set, the sub-district is left out and the line starts at the district.
    QTest::addRow("district only") << int(Table::Thai) << QStringList{"สันทราย", "สันทราย", "เชียงใหม่", "50210"}
                                   << true << "อำเภอสันทราย จังหวัดเชียงใหม่ 50210";
}

void TestPlaceFolding::addressLine()
{
    QFETCH(int, language);
    QFETCH(QStringList, parts);
    QFETCH(bool, districtOnly);
    QFETCH(QString, line);
    // The language column holds an int, which is turned back into a Table here.
    QCOMPARE(AddressLine::format(Table(language), {parts[0], parts[1], parts[2], parts[3], districtOnly}), line);
}

void TestPlaceFolding::shippedAliasesLoad()
{
    const PlaceAliases aliases = PlaceAliases::shipped();
    // The shipped alias list must hold at least 10 entries, one of them mapping Korat to Nakhon
    // Ratchasima.
    QVERIFY(aliases.aliases().size() >= 10);
    bool korat = false;
    for (const PlaceAliases::Alias &a : aliases.aliases())
        korat = korat || (a.alias == u"Korat" && a.name == u"Nakhon Ratchasima");
    QVERIFY(korat);
}

void TestPlaceFolding::everyShippedSubDistrictIsStillOne()
{
    // Every comma-separated name of the shipped notes still reads as a sub-district.
    int notes = 0;
    // Reads both shipped tables directly instead of through shippedRows, so a file that cannot be
    // opened fails the test.
    for (const char *file : {"zipcode_th.tsv", "zipcode_en.tsv"}) {
        QFile f(QStringLiteral(VELMORA_SOURCE_DIR "/data/") + QString::fromLatin1(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Section 4 is the fifth tab-separated cell, the note column.
            const QString note = lines.at(i).section(u'\t', 4, 4);
            QStringList names;
            // The expected names are the trimmed comma parts, in order, without repeats; every
            // shipped note must parse to exactly this list.
            for (const QString &name : note.split(u','))
                if (!names.contains(name.trimmed()))
                    names << name.trimmed();
            QVERIFY2(NoteParser::subDistricts(note) == names, qPrintable(note));
            ++notes;
        }
    }
    // Each table must yield 1189 data lines after its header, so a shortened or cut-off file fails
    // here.
    QCOMPARE(notes, 2 * 1189);
}

QTEST_GUILESS_MAIN(TestPlaceFolding)
#include "tst_placefolding.moc"
