// Checking a pasted address against the shipped postal codes: the address is
// kept as the user wrote it, and only what is wrong is put right.
#include "places/AddressChecker.h"
#include "places/PlacesFixture.h"

#include <QTest>
#include <thread>

using namespace places;
using namespace testsupport;

namespace {

// Uses each Level's integer value as an index, 0 sub-district through 3 code, and joins the words
// with commas; an empty list gives an empty string, which the data rows use for "nothing wrong".
QString levels(const QList<Level> &list)
{
    QStringList names;
    for (const Level l : list)
        names << QStringList{"sub-district", "district", "province", "code"}.at(int(l));
    return names.join(u',');
}

} // namespace

class TestAddressCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void verdicts_data();
    void verdicts();
    void choose_data();
    void choose();
    void otherLanguage_data();
    void otherLanguage();
    void rightCodeForTheSubDistrictFirst();
    void longTextIsRefusedUnread();
    void checksAtOnceOnSeveralThreads();

private:
    // Built once in initTestCase from both shipped tables and then only read, by every slot and by
    // the threads of checksAtOnceOnSeveralThreads.
    std::unique_ptr<PlaceData> m_data;
};

void TestAddressCheck::initTestCase()
{
    m_data = placeData(shippedRows(false), shippedRows(true));
    // prepare runs once, before any slot calls check, so every test reads the same prepared data.
    m_data->prepare();
}

void TestAddressCheck::verdicts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("written"); // the address as it should be written; "=" for as given

    // Agrees: the address stays exactly as the user wrote it.
    QTest::addRow("กรุงเทพฯ") << "99 แขวงลุมพินี เขตปทุมวัน กรุงเทพฯ 10330" << "agrees" << "" << "=";
    QTest::addRow("กรุงเทพ") << "99 แขวงลุมพินี เขตปทุมวัน กรุงเทพ 10330" << "agrees" << "" << "=";
    QTest::addRow("กทม. keeps its dot") << "99 แขวงลุมพินี เขตปทุมวัน กทม. 10330" << "agrees" << "" << "=";
    QTest::addRow("Bangkok") << "99 Soi 3, Lumphini, Pathum Wan, Bangkok 10330" << "agrees" << "" << "=";
    QTest::addRow("BKK") << "99 Lumphini, Pathum Wan, BKK 10330" << "agrees" << "" << "=";
    QTest::addRow("Krung Thep") << "99 Khwaeng Lumphini, Khet Pathum Wan, Krung Thep 10330" << "agrees" << "" << "=";
    QTest::addRow("อ.เมือง") << "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200" << "agrees" << "" << "=";
    QTest::addRow("Muang alone") << "99 Suthep, Muang, Chiang Mai 50200" << "agrees" << "" << "=";
    QTest::addRow("Amphoe Mueang") << "99 Tambon Suthep, Amphoe Mueang, Chiang Mai 50200" << "agrees" << "" << "=";
    QTest::addRow("Moo in the sub-district's part") << "99 Moo 5 Suthep, Mueang Chiang Mai, Chiang Mai 50200"
                                                    << "agrees" << "" << "=";
    QTest::addRow("Soi after the sub-district") << "Suthep Soi 3, Mueang Chiang Mai, Chiang Mai 50200" << "agrees"
                                                << "" << "=";
    QTest::addRow("road, no commas") << "99 Huay Kaew Road Suthep Mueang Chiang Mai Chiang Mai 50200" << "agrees" << ""
                                     << "=";
    QTest::addRow("ถนน, ซ., หมู่") << "99/1 ถ.ห้วยแก้ว ซ.3 หมู่ 5 ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200"
                                  << "agrees" << "" << "=";
    QTest::addRow("ถนน joined to the place") << "99 ถนนห้วยแก้วตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200"
                                             << "agrees" << "" << "=";
    QTest::addRow("a phone after the code") << "ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200 โทร 0812345678"
                                            << "agrees" << "" << "=";
    QTest::addRow("name, street, place, phone on lines")
        << "นายสมชาย ใจดี\n99/1 ถนนห้วยแก้ว\nต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200\nโทร 081-234-5678" << "agrees" << "" << "=";
    QTest::addRow("Thai without blanks") << "ตำบลสุเทพอำเภอเมืองเชียงใหม่จังหวัดเชียงใหม่50200" << "agrees" << "" << "=";
    QTest::addRow("English words after the names")
        << "99 Suthep Sub-district, Mueang Chiang Mai District, Chiang Mai Province 50200" << "agrees" << "" << "=";
    QTest::addRow("any order") << "50200 Chiang Mai, Mueang Chiang Mai, Suthep" << "agrees" << "" << "=";
    QTest::addRow("Thai digits") << "๙๙ ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐" << "agrees" << "" << "=";

    // Corrected: only the wrong part changes, where it stands.
    QTest::addRow("misspelt: a guess, not cut") << "ต.สุเทพพ อ.เมือง จ.เชียงใหม่ 50200" << "corrected" << "sub-district"
                                               << "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200";
    // A swap of two letters is put right inside the user's comma-separated text, and the rest of
    // the line stays as typed.
    QTest::addRow("misspelt English") << "99 Suthpe, Mueang Chiang Mai, Chiang Mai 50200" << "corrected"
                                      << "sub-district" << "99 Suthep, Mueang Chiang Mai, Chiang Mai 50200";
    QTest::addRow("wrong code in Thai digits") << "๙๙ ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๑๐๐" << "corrected" << "code"
                                               << "๙๙ ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐";
    QTest::addRow("wrong code, text after it stays after")
        << "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50100 โทร 0812345678" << "corrected" << "code"
        << "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200 โทร 0812345678";
    QTest::addRow("wrong code, Bangkok") << "12 Moo 3, Lumphini, Pathum Wan, Bangkok 10500" << "corrected" << "code"
                                         << "12 Moo 3, Lumphini, Pathum Wan, Bangkok 10330";
    QTest::addRow("wrong district") << "ต.สุเทพ อ.เมืองลำปาง จ.เชียงใหม่ 50200" << "corrected" << "district"
                                    << "ต.สุเทพ อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50200";
    QTest::addRow("wrong province, English") << "Suthep, Mueang Chiang Mai, Lamphun 50200" << "corrected" << "province"
                                             << "Suthep, Mueang Chiang Mai, Chiang Mai 50200";
    // The wrong column stays empty: parts that were left out are filled in but not listed as
    // wrong, unlike a stated code that does not fit.
    QTest::addRow("missing district and code") << "99 Suthep, Chiang Mai" << "corrected" << ""
                                               << "99 Suthep, Mueang Chiang Mai, Chiang Mai 50200";
    QTest::addRow("missing code, lines kept") << "99 ถนนห้วยแก้ว\nต.สุเทพ อ.เมือง จ.เชียงใหม่\nโทร 0812345678"
                                              << "corrected" << ""
                                              << "99 ถนนห้วยแก้ว\nต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200\nโทร 0812345678";

    // Nothing known.
    QTest::addRow("nothing known") << "ต.ไม่มีจริง 99999" << "unknown" << "" << "";
    QTest::addRow("no address") << "hello world" << "unknown" << "" << "";
    // Empty input gives no fits, so verdicts compares an empty string with the "" of this row.
    QTest::addRow("empty") << "" << "unknown" << "" << "";
    // Read in one pass: a long text without blanks takes no longer than its length.
    QTest::addRow("3,999 Thai letters without a blank")
        << QString(AddressChecker::kLongestAddress - 1, QChar(0x0E01)) << "unknown" << "" << "";
}

void TestAddressCheck::verdicts()
{
    QFETCH(QString, address);
    QFETCH(QString, verdict);
    QFETCH(QString, wrong);
    QFETCH(QString, written);
    const AddressCheck check = AddressChecker::check(*m_data, address);
    QCOMPARE(AddressCheck::word(check.verdict), verdict);
    QCOMPARE(levels(check.wrong()), wrong);
    // "=" stands for the input unchanged, so agreeing rows need not repeat the address.
    if (written == u"=")
        written = address;
    // With no fit the result is taken as an empty string. Otherwise the first fit is written in
    // the language the check found in the input, which must give back the user's own text.
    QCOMPARE(check.fits.isEmpty() ? QString() : check.fits.front().addressIn(check.language), written);
    // An agreement must produce exactly one fit. Corrected addresses may produce several, as
    // rightCodeForTheSubDistrictFirst shows.
    if (verdict == u"agrees")
        QCOMPARE(check.fits.size(), 1);
}

void TestAddressCheck::choose_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QStringList>("fits");
    // The fits are compared as a whole list, so the order given in each row is part of what is
    // tested.
    QTest::addRow("ต.หนองปรือ จ.ชลบุรี: two districts") << "ต.หนองปรือ จ.ชลบุรี" << ""
                                                 << QStringList{"20150|หนองปรือ|บางละมุง|ชลบุรี",
                                                                "20140|หนองปรือ|พนัสนิคม|ชลบุรี"};
    QTest::addRow("Hua Mak: two codes") << "Hua Mak, Bang Kapi, Bangkok" << ""
                                        << QStringList{"10240|Hua Mak|Bang Kapi|Bangkok", "10250|Hua Mak|Bang Kapi|Bangkok"};
    // A bare code names no language, and the expected hits are the English rows of its three
    // sub-districts.
    QTest::addRow("a code alone: its sub-districts") << "50200" << ""
                                                      << QStringList{"50200|Phra Sing|Mueang Chiang Mai|Chiang Mai",
                                                                     "50200|Si Phum|Mueang Chiang Mai|Chiang Mai",
                                                                     "50200|Suthep|Mueang Chiang Mai|Chiang Mai"};
    // The stated sub-district is unknown, so it is the level listed as wrong, and every
    // sub-district of 50200 is offered.
    QTest::addRow("an unknown sub-district") << "ต.ไม่มีจริง อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50200" << "sub-district"
                                             << QStringList{"50200|พระสิงห์|เมืองเชียงใหม่|เชียงใหม่",
                                                            "50200|ศรีภูมิ|เมืองเชียงใหม่|เชียงใหม่",
                                                            "50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่"};
}

void TestAddressCheck::choose()
{
    QFETCH(QString, address);
    QFETCH(QString, wrong);
    QFETCH(QStringList, fits);
    const AddressCheck check = AddressChecker::check(*m_data, address);
    QCOMPARE(check.verdict, AddressCheck::Verdict::Choose);
    QCOMPARE(levels(check.wrong()), wrong);
    QStringList lines;
    for (const AddressCheck::Fit &f : check.fits) {
        // hitLine gives "code|sub-district|district|province", so the comparison checks which
        // places were found and their order.
        lines << hitLine(f.place);
        // Each place's address has its own parts, and the user's other text.
        QVERIFY2(f.addressIn(check.language).contains(f.place.zipCode), qPrintable(f.addressIn(check.language)));
    }
    QCOMPARE(lines, fits);
}

void TestAddressCheck::otherLanguage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("other");
    QTest::addRow("Thai to English, text before and after kept")
        << "นายสมชาย ใจดี\n99/1 ถนนห้วยแก้ว\nต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200\nโทร 081-234-5678"
        << "นายสมชาย ใจดี\n99/1 ถนนห้วยแก้ว\nTambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200\nโทร 081-234-5678";
    QTest::addRow("English to Thai") << "99 Moo 5 Suthep, Mueang Chiang Mai, Chiang Mai 50200"
                                     << "99 Moo 5 ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    // The corrected code carries over into the other language: 10500 becomes 10330 in the English
    // line.
    QTest::addRow("Bangkok, corrected code") << "99 แขวงลุมพินี เขตปทุมวัน กทม. 10500"
                                             << "99, Khwaeng Lumphini, Khet Pathum Wan, Bangkok 10330";
}

void TestAddressCheck::otherLanguage()
{
    QFETCH(QString, address);
    QFETCH(QString, other);
    const AddressCheck check = AddressChecker::check(*m_data, address);
    QVERIFY(!check.fits.isEmpty());
    // otherTable gives the table of the other language; the first fit is written in it, and the
    // text around the place is kept.
    QCOMPARE(check.fits.front().addressIn(otherTable(check.language)), other);
}

void TestAddressCheck::rightCodeForTheSubDistrictFirst()
{
    // The code 50100 disagrees with the other three parts. The fit that keeps sub-district,
    // district and province must rank ahead of the places that keep the code.
    const AddressCheck check = AddressChecker::check(*m_data, QStringLiteral("ต.สุเทพ อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50100"));
    QCOMPARE(check.verdict, AddressCheck::Verdict::Corrected);
    // stated keeps what the user wrote at each level, indexed by Level, even when it is wrong; the
    // sub-district is stored without its ต. prefix.
    QCOMPARE(check.stated[size_t(Level::Code)], QStringLiteral("50100"));
    QCOMPARE(check.stated[size_t(Level::SubDistrict)], QStringLiteral("สุเทพ"));
    QVERIFY(check.fits.size() > 1);
    const AddressCheck::Fit &best = check.fits.front();
    QCOMPARE(best.place.zipCode, QStringLiteral("50200"));
    // The array follows Level order: sub-district, district, province, code. Only the code
    // disagrees.
    QCOMPARE(best.agrees, (std::array<bool, kLevelCount>{true, true, true, false}));
    // Then the places of the code as written, which have every part but the sub-district.
    for (qsizetype i = 1; i < check.fits.size(); ++i) {
        QCOMPARE(check.fits.at(i).place.zipCode, QStringLiteral("50100"));
        QCOMPARE(check.fits.at(i).agrees, (std::array<bool, kLevelCount>{false, true, true, true}));
    }
}

void TestAddressCheck::longTextIsRefusedUnread()
{
    // One character over kLongestAddress: the check must set refused and return Unknown with no
    // fits.
    const QString longer(AddressChecker::kLongestAddress + 1, QChar(0x0E01));
    const AddressCheck check = AddressChecker::check(*m_data, longer);
    QVERIFY(check.refused);
    QCOMPARE(check.verdict, AddressCheck::Verdict::Unknown);
    QVERIFY(check.fits.isEmpty());
    // An address of the longest kind is still read.
    QString padded = QStringLiteral("ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200 ");
    // The real address is padded with x's to exactly kLongestAddress characters, so an address at
    // the limit is still read.
    padded += QString(AddressChecker::kLongestAddress - padded.size(), u'x');
    QCOMPARE(AddressChecker::check(*m_data, padded).verdict, AddressCheck::Verdict::Agrees);
}

void TestAddressCheck::checksAtOnceOnSeveralThreads()
{
    // One index, read by several threads at once, as a list of addresses is checked.
    const QStringList addresses = {QStringLiteral("ต.สุเทพพ อ.เมือง จ.เชียงใหม่ 50200"),
                                   QStringLiteral("99 Moo 5 Suthep, Mueang Chiang Mai, Chiang Mai 50200"),
                                   QStringLiteral("ต.หนองปรือ จ.ชลบุรี"), QStringLiteral("12 Moo 3, Lumphini, Pathum Wan, Bangkok 10500")};
    QStringList expected;
    // The expected lines come from a single-threaded run first. Each address must give at least
    // one fit, since front() is read.
    for (const QString &a : addresses)
        expected << AddressChecker::check(*m_data, a).fits.front().addressIn(Table::English);
    std::vector<std::thread> threads;
    // Each thread appends only to its own got[t], so no lock is needed. t is captured by value as
    // that thread's index.
    std::vector<QStringList> got(4);
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            // 50 rounds of 4 addresses give 200 results per thread; below, i % expected.size()
            // maps result i back to its address, e.g. 5 % 4 = 1.
            for (int round = 0; round < 50; ++round)
                for (const QString &a : addresses)
                    got[t] << AddressChecker::check(*m_data, a).fits.front().addressIn(Table::English);
        });
    for (std::thread &t : threads)
        t.join();
    for (const QStringList &list : got)
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i), expected.at(i % expected.size()));
}

// No widget is shown, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAddressCheck)
#include "tst_addresscheck.moc"
