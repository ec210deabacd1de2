// Checking a pasted address against the shipped postal codes.
#include "places/AddressChecker.h"
#include "places/PlacesFixture.h"

#include <QTest>

using namespace places;
using namespace testsupport;

Q_DECLARE_METATYPE(places::AddressCheck::Verdict)

namespace {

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
    void fitsOfAnIncompleteAddress_data();
    void fitsOfAnIncompleteAddress();
    void rightCodeForTheSubDistrictFirst();

private:
    std::unique_ptr<PlaceData> m_data;
};

void TestAddressCheck::initTestCase()
{
    m_data = placeData(shippedRows(false), shippedRows(true));
    m_data->prepare();
}

void TestAddressCheck::verdicts_data()
{
    using V = AddressCheck::Verdict;
    QTest::addColumn<QString>("address");
    QTest::addColumn<V>("verdict");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("line"); // of the best place

    const QString suthepTh = "ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    const QString suthepEn = "Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200";
    QTest::addRow("agrees, Thai, with house and road")
        << "123/4 หมู่ 5 ถนนห้วยแก้ว ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200" << V::Agrees << ""
        << "123/4 หมู่ 5 ถนนห้วยแก้ว " + suthepTh;
    QTest::addRow("agrees, short words") << "ต.สุเทพ อ.เมืองเชียงใหม่ จ.เชียงใหม่ ๕๐๒๐๐" << V::Agrees << "" << suthepTh;
    QTest::addRow("agrees, อ.เมือง") << "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200" << V::Agrees << "" << suthepTh;
    QTest::addRow("agrees, Thai without blanks") << "ตำบลสุเทพอำเภอเมืองเชียงใหม่จังหวัดเชียงใหม่50200" << V::Agrees
                                                 << "" << suthepTh;
    QTest::addRow("agrees, Bangkok") << "แขวงลุมพินี เขตปทุมวัน กรุงเทพมหานคร 10330" << V::Agrees << ""
                                     << "แขวงลุมพินี เขตปทุมวัน กรุงเทพมหานคร 10330";
    QTest::addRow("agrees, English on three lines") << "99 Huay Kaew Road\nSuthep, Mueang Chiang Mai\nChiang Mai 50200"
                                                    << V::Agrees << "" << "99 Huay Kaew Road, " + suthepEn;
    QTest::addRow("agrees, English words after the names")
        << "Suthep Sub-district, Mueang Chiang Mai District, Chiang Mai Province 50200" << V::Agrees << "" << suthepEn;
    QTest::addRow("agrees, English words after the names, house number")
        << "99 Suthep Sub-district, Mueang Chiang Mai District, Chiang Mai Province 50200" << V::Agrees << ""
        << "99, " + suthepEn;
    QTest::addRow("agrees, any order") << "50200 Chiang Mai, Mueang Chiang Mai, Suthep" << V::Agrees << "" << suthepEn;
    QTest::addRow("wrong code, Thai") << "ต.สุเทพ อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50100" << V::Mismatch << "code" << suthepTh;
    QTest::addRow("wrong code, English") << "Tambon Suthep Amphoe Mueang Chiang Mai Chiang Mai 50100" << V::Mismatch
                                         << "code" << suthepEn;
    QTest::addRow("wrong code, Bangkok") << "12 Moo 3, Lumphini, Pathum Wan, Bangkok 10500" << V::Mismatch << "code"
                                         << "12 Moo 3, Khwaeng Lumphini, Khet Pathum Wan, Bangkok 10330";
    QTest::addRow("wrong district") << "ต.สุเทพ อ.เมืองลำปาง จ.เชียงใหม่ 50200" << V::Mismatch << "district"
                                    << suthepTh;
    QTest::addRow("wrong province, English") << "Suthep, Mueang Chiang Mai, Lamphun 50200" << V::Mismatch << "province"
                                             << suthepEn;
    QTest::addRow("unknown sub-district") << "ต.ไม่มีจริง อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50200" << V::Mismatch
                                          << "sub-district" << "ตำบลพระสิงห์ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    QTest::addRow("missing code") << "Hua Mak, Bang Kapi, Bangkok" << V::Incomplete << ""
                                  << "Khwaeng Hua Mak, Khet Bang Kapi, Bangkok 10240";
    QTest::addRow("only a code") << "๕๐๒๐๐" << V::Incomplete << ""
                                 << "ตำบลพระสิงห์ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    QTest::addRow("nothing known") << "ต.ไม่มีจริง 99999" << V::NoPlace << "" << "";
    QTest::addRow("no address") << "hello world" << V::Empty << "" << "";
    QTest::addRow("empty") << "" << V::Empty << "" << "";
}

void TestAddressCheck::verdicts()
{
    QFETCH(QString, address);
    QFETCH(AddressCheck::Verdict, verdict);
    QFETCH(QString, wrong);
    QFETCH(QString, line);
    const AddressCheck check = AddressChecker::check(*m_data, address);
    QCOMPARE(check.verdict, verdict);
    QCOMPARE(levels(check.wrong()), wrong);
    QCOMPARE(check.fits.isEmpty() ? QString() : check.fits.front().line, line);
    if (verdict == AddressCheck::Verdict::Agrees)
        QCOMPARE(check.fits.size(), 1);
}

void TestAddressCheck::fitsOfAnIncompleteAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("fits");
    QTest::addRow("Hua Mak: both codes") << "แขวงหัวหมาก เขตบางกะปิ กรุงเทพมหานคร" << "code"
                                        << QStringList{"10240|หัวหมาก|บางกะปิ|กรุงเทพมหานคร",
                                                       "10250|หัวหมาก|บางกะปิ|กรุงเทพมหานคร"};
    QTest::addRow("a code: its sub-districts") << "50200" << "sub-district,district,province"
                                               << QStringList{"50200|Phra Sing|Mueang Chiang Mai|Chiang Mai",
                                                              "50200|Si Phum|Mueang Chiang Mai|Chiang Mai",
                                                              "50200|Suthep|Mueang Chiang Mai|Chiang Mai"};
    QTest::addRow("sub-district and province") << "Suthep, Chiang Mai" << "district,code"
                                               << QStringList{"50200|Suthep|Mueang Chiang Mai|Chiang Mai"};
}

void TestAddressCheck::fitsOfAnIncompleteAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, missing);
    QFETCH(QStringList, fits);
    const AddressCheck check = AddressChecker::check(*m_data, address);
    QCOMPARE(check.verdict, AddressCheck::Verdict::Incomplete);
    QCOMPARE(levels(check.missing()), missing);
    QStringList lines;
    for (const AddressCheck::Fit &f : check.fits)
        lines << hitLine(f.place);
    QCOMPARE(lines, fits);
}

void TestAddressCheck::rightCodeForTheSubDistrictFirst()
{
    const AddressCheck check = AddressChecker::check(*m_data, QStringLiteral("ต.สุเทพ อ.เมืองเชียงใหม่ จ.เชียงใหม่ 50100"));
    QCOMPARE(check.stated[size_t(Level::Code)], QStringLiteral("50100"));
    QCOMPARE(check.stated[size_t(Level::SubDistrict)], QStringLiteral("สุเทพ"));
    QVERIFY(check.fits.size() > 1);
    const AddressCheck::Fit &best = check.fits.front();
    QCOMPARE(best.place.zipCode, QStringLiteral("50200"));
    QCOMPARE(best.agrees, (std::array<bool, kLevelCount>{true, true, true, false}));
    // Then the places of the code as written, which have every part but the sub-district.
    for (qsizetype i = 1; i < check.fits.size(); ++i) {
        QCOMPARE(check.fits.at(i).place.zipCode, QStringLiteral("50100"));
        QCOMPARE(check.fits.at(i).agrees, (std::array<bool, kLevelCount>{false, true, true, true}));
    }
}

QTEST_GUILESS_MAIN(TestAddressCheck)
#include "tst_addresscheck.moc"
