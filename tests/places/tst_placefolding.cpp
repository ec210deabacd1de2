// How typed text and names are compared: folding, administrative words, the
// sub-districts of a note and the address line.
#include "places/AddressLine.h"
#include "places/AdministrativeWords.h"
#include "places/NoteParser.h"
#include "places/PlaceAliases.h"
#include "places/PlaceFolding.h"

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
    void subDistrictsOfANote_data();
    void subDistrictsOfANote();
    void addressLine_data();
    void addressLine();
    void shippedAliasesLoad();
};

void TestPlaceFolding::spellingsMeet_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("aspirated p") << "Lumphini" << "Lumpini";
    QTest::addRow("case, hyphens, dots") << "LUM-PI.NI" << "lumphini";
    QTest::addRow("blanks") << "Pathum Thani" << "pathumthani";
    QTest::addRow("aspirated k") << "Khon Kaen" << "konkaen";
    QTest::addRow("ch and j") << "Chiang Mai" << "Jiang Mai";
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
    QTest::addRow("sara am typed in two") << QString::fromUtf8("\xe0\xb8\x97\xe0\xb9\x8d\xe0\xb8\xb2") << "ทำ";
    QTest::addRow("paiyannoi") << "กรุงเทพฯ" << "กรุงเทพ";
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
    QTest::addRow("the h of a digraph goes with it") << "Lumphini" << 4 << "Lumph";
    QTest::addRow("trailing blank left out") << "Pathum Thani" << 5 << "Pathum";
    QTest::addRow("a tone mark stays with its letter") << "ฟ้าฮ่าม" << 2 << "ฟ้า";
    QTest::addRow("whole name") << "Pa-ngan" << 6 << "Pa-ngan";
}

void TestPlaceFolding::typedPartMapsBackToTheName()
{
    QFETCH(QString, name);
    QFETCH(int, folded);
    QFETCH(QString, part);
    const auto span = PlaceFolding::sourceSpan(PlaceFolding::fold(name), name, 0, folded);
    QCOMPARE(name.mid(span.first, span.second), part);
}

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
    QTest::addRow("a name ending in Tambon keeps it") << "Sam Tambon" << "Sam Tambon";
    QTest::addRow("before it, Tambon goes") << "Tambon Sam Tambon" << "Sam Tambon";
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

void TestPlaceFolding::subDistrictsOfANote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("shipped list") << "Phra Sing, Si Phum, Suthep" << QStringList{"Phra Sing", "Si Phum", "Suthep"};
    QTest::addRow("Thai list") << "พระสิงห์, ศรีภูมิ, สุเทพ" << QStringList{"พระสิงห์", "ศรีภูมิ", "สุเทพ"};
    QTest::addRow("blank") << "  " << QStringList{};
    QTest::addRow("lines and repeats") << "Old town\nsecond line, Old town" << QStringList{"Old town", "second line"};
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
    QTest::addRow("district only") << int(Table::Thai) << QStringList{"สันทราย", "สันทราย", "เชียงใหม่", "50210"}
                                   << true << "อำเภอสันทราย จังหวัดเชียงใหม่ 50210";
}

void TestPlaceFolding::addressLine()
{
    QFETCH(int, language);
    QFETCH(QStringList, parts);
    QFETCH(bool, districtOnly);
    QFETCH(QString, line);
    QCOMPARE(AddressLine::format(Table(language), {parts[0], parts[1], parts[2], parts[3], districtOnly}), line);
}

void TestPlaceFolding::shippedAliasesLoad()
{
    const PlaceAliases aliases = PlaceAliases::shipped();
    QVERIFY(aliases.aliases().size() >= 10);
    bool korat = false;
    for (const PlaceAliases::Alias &a : aliases.aliases())
        korat = korat || (a.alias == u"Korat" && a.name == u"Nakhon Ratchasima");
    QVERIFY(korat);
}

QTEST_GUILESS_MAIN(TestPlaceFolding)
#include "tst_placefolding.moc"
