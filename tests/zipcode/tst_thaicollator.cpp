/*
 * Tests ThaiCollator's three entry points against each other: compare on hand-picked pairs,
 * lessThan as a std::sort predicate over the 77 provinces in Thai index order, and sortKey, whose
 * byte order must match compare. The pairs cover Thai consonant and vowel order, leading vowels
 * filed under the consonant after them, tone marks weighed after the letters, Latin case, Thai
 * digits and blanks.
 */
#include "zipcode/ThaiCollator.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

class TestThaiCollator : public QObject {
    Q_OBJECT
private slots:
    void ordersPairs_data();
    void ordersPairs();
    void sortsProvincesInDictionaryOrder();
    void keysAgreeWithCompare();
};

void TestThaiCollator::ordersPairs_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::addRow("consonants ก ข") << u"กา"_qs << u"ขา"_qs;
    QTest::addRow("consonants ข ค") << u"ขวด"_qs << u"ควาย"_qs;
    QTest::addRow("inherent vowel before written vowel") << u"กก"_qs << u"กะ"_qs;
    QTest::addRow("short before long vowel") << u"กะ"_qs << u"กา"_qs;
    QTest::addRow("sara am after sara aa") << u"กาง"_qs << u"กำ"_qs;
    // The leading vowel is filed under the consonant after it, so ไก่ sorts with ก, before ขา,
    // even though its first character is a vowel.
    QTest::addRow("leading vowel files under its consonant") << u"ไก่"_qs << u"ขา"_qs;
    QTest::addRow("leading vowel after every following vowel") << u"ชุมพร"_qs << u"เชียงราย"_qs;
    QTest::addRow("เชียงใหม่ under ช, before ต") << u"เชียงใหม่"_qs << u"ตาก"_qs;
    QTest::addRow("leading vowels in their order") << u"เก"_qs << u"แก"_qs;
    // The tone mark weighs only after the letters: น against บ decides this pair.
    QTest::addRow("letters first, tone marks after") << u"ก้อน"_qs << u"กอบ"_qs;
    QTest::addRow("no tone before a tone") << u"กา"_qs << u"ก่า"_qs;
    QTest::addRow("mai ek before mai tho") << u"ก่า"_qs << u"ก้า"_qs;
    QTest::addRow("Latin ignores case") << u"apple"_qs << u"Banana"_qs;
    QTest::addRow("Latin ignores case, upper first letter") << u"Bangkok"_qs << u"chiang mai"_qs;
    // Case breaks the tie only when the letters are the same, with lower case first.
    QTest::addRow("same letters: lower case first") << u"bangkok"_qs << u"Bangkok"_qs;
    // Latin sorts before Thai, so Zebra precedes กา.
    QTest::addRow("Latin before Thai") << u"Zebra"_qs << u"กา"_qs;
    QTest::addRow("prefix first") << u"นคร"_qs << u"นครปฐม"_qs;
    // ๑ weighs as 1, so it sorts before 2.
    QTest::addRow("Thai digit weighs as its ASCII digit") << u"๑"_qs << u"2"_qs;
    // A leading blank is not skipped: it weighs before any letter.
    QTest::addRow("blank before letters") << u" ตาก"_qs << u"กา"_qs;
}

void TestThaiCollator::ordersPairs()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    // Each pair is checked both ways and against itself, so compare must be antisymmetric and
    // return 0 for equal strings.
    QVERIFY(ThaiCollator::compare(before, after) < 0);
    QVERIFY(ThaiCollator::compare(after, before) > 0);
    QCOMPARE(ThaiCollator::compare(before, before), 0);
}

// The provinces as a Thai index lists them.
void TestThaiCollator::sortsProvincesInDictionaryOrder()
{
    const QStringList expected = QString::fromUtf8(
        "กระบี่ กรุงเทพมหานคร กาญจนบุรี กาฬสินธุ์ กำแพงเพชร ขอนแก่น จันทบุรี ฉะเชิงเทรา ชลบุรี ชัยนาท "
        "ชัยภูมิ ชุมพร เชียงราย เชียงใหม่ ตรัง ตราด ตาก นครนายก นครปฐม นครพนม นครราชสีมา นครศรีธรรมราช "
        "นครสวรรค์ นนทบุรี นราธิวาส น่าน บึงกาฬ บุรีรัมย์ ปทุมธานี ประจวบคีรีขันธ์ ปราจีนบุรี ปัตตานี "
        "พระนครศรีอยุธยา พะเยา พังงา พัทลุง พิจิตร พิษณุโลก เพชรบุรี เพชรบูรณ์ แพร่ ภูเก็ต มหาสารคาม "
        "มุกดาหาร แม่ฮ่องสอน ยโสธร ยะลา ร้อยเอ็ด ระนอง ระยอง ราชบุรี ลพบุรี ลำปาง ลำพูน เลย ศรีสะเกษ "
        "สกลนคร สงขลา สตูล สมุทรปราการ สมุทรสงคราม สมุทรสาคร สระแก้ว สระบุรี สิงห์บุรี สุโขทัย "
        "สุพรรณบุรี สุราษฎร์ธานี สุรินทร์ หนองคาย หนองบัวลำภู อ่างทอง อำนาจเจริญ อุดรธานี อุตรดิตถ์ "
        "อุทัยธานี อุบลราชธานี")
                                     .split(QLatin1Char(' '));
    // Guards the literal: a doubled or missing blank would change the count, and the test would
    // compare against the wrong list.
    QCOMPARE(expected.size(), 77);

    QStringList shuffled = expected;
    // The input order changes from run to run, so each run sorts a different permutation.
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    std::sort(shuffled.begin(), shuffled.end(),
              [](const QString &a, const QString &b) { return ThaiCollator::lessThan(a, b); });
    QCOMPARE(shuffled, expected);
}

// The list sorts by comparing keys as bytes; they must give the same order.
void TestThaiCollator::keysAgreeWithCompare()
{
    // Some pairs differ only in case, or in Thai versus ASCII digits, so the keys must still tell
    // them apart.
    const QStringList words = {u"เชียงใหม่"_qs, u"ชลบุรี"_qs, u"Chiang Mai"_qs, u"chiang mai"_qs,
                               u"ก่า"_qs, u"กา"_qs, u"๑๒"_qs, u"12"_qs, QString()};
    for (const QString &a : words) {
        for (const QString &b : words) {
            const QByteArray ka = ThaiCollator::sortKey(a);
            const QByteArray kb = ThaiCollator::sortKey(b);
            // memcmp compares the shared prefix as unsigned bytes; if that prefix is equal, the
            // shorter key comes first. For example, keys of 3 and 5 bytes that agree on their
            // first 3 bytes give -2.
            const int bytes = std::memcmp(ka.constData(), kb.constData(), size_t(std::min(ka.size(), kb.size())));
            const int byKeys = bytes != 0 ? bytes : int(ka.size() - kb.size());
            QCOMPARE(byKeys < 0, ThaiCollator::compare(a, b) < 0);
            // Keys are equal only for equal strings, so the key keeps the case and digit
            // tie-breaks that compare applies.
            QCOMPARE(byKeys == 0, a == b);
        }
    }
}

QTEST_GUILESS_MAIN(TestThaiCollator)
#include "tst_thaicollator.moc"
