// Finding places in the shipped postal codes: what a user types and the
// places they should see first.
#include "places/PlaceIndex.h"
#include "places/PlacesFixture.h"

#include "engine/Database.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace places;
using namespace testsupport;

// The slots share one PlaceIndex that initTestCase loads once; no slot reloads it, so every other
// slot depends on that load having passed.
class TestPlaceQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstResult_data();
    void firstResult();
    void everyPlaceOfAName_data();
    void everyPlaceOfAName();
    void ranking();
    void typedPartIsMarked_data();
    void typedPartIsMarked();
    void nothingTyped_data();
    void nothingTyped();
    void limitKeepsTheTotal();
    void typedMarksFindThemselvesFirst();

private:
    // As a member, the temporary folder and the database file in it last until the test object is
    // destroyed, after the index has been loaded from them.
    QTemporaryDir m_dir;
    PlaceIndex m_index;
};

void TestPlaceQuery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Builds the test database in the temporary folder from both row sets of the fixture, and
    // returns the path that is then opened.
    const QString path = makeDatabase(m_dir.filePath(QStringLiteral("shipped.mdb")), shippedRows(false), shippedRows(true));
    auto db = engine::Database::open(path, password());
    // loadNow fills the index from the open database; the isReady check stops the run here rather
    // than letting every later query fail on an empty index.
    m_index.loadNow(*db);
    QVERIFY(m_index.isReady());
    // Pins the size of the fixture, so a change to the shipped rows fails here first instead of
    // quietly moving the expected first results below.
    QCOMPARE(m_index.data()->rowCount(Table::Thai), qint64(1189));
}

void TestPlaceQuery::firstResult_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("language");
    // The expected first hit is written as hitLine prints it, four parts separated by "|": code,
    // sub-district, district and province, and a "*" may stand for any part text.
    QTest::addColumn<QString>("first");
    const QString lumphiniE = "10330|Lumphini|Pathum Wan|Bangkok";
    const QString lumphiniT = "10330|ลุมพินี|ปทุมวัน|กรุงเทพมหานคร";
    const QString suthepE = "50200|Suthep|Mueang Chiang Mai|Chiang Mai";
    const QString suthepT = "50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่";
    // The same typed text finds the same place from either table; the language decides only which
    // names the hit shows.
    QTest::addRow("ลุมพินี, English") << "ลุมพินี" << "E" << lumphiniE;
    QTest::addRow("ลุมพินี, Thai") << "ลุมพินี" << "O" << lumphiniT;
    QTest::addRow("Lumpini, English") << "Lumpini" << "E" << lumphiniE;
    QTest::addRow("Lumphini, English") << "Lumphini" << "E" << lumphiniE;
    QTest::addRow("Lumphini, Thai") << "Lumphini" << "O" << lumphiniT;
    QTest::addRow("Suthep") << "Suthep" << "E" << suthepE;
    QTest::addRow("Suthep, Thai") << "Suthep" << "O" << suthepT;
    QTest::addRow("capitals") << "SUTHEP" << "E" << suthepE;
    QTest::addRow("part of it") << "Suth" << "E" << suthepE;
    QTest::addRow("ต.สุเทพ") << "ต.สุเทพ" << "O" << suthepT;
    QTest::addRow("Tambon Suthep") << "Tambon Suthep" << "E" << suthepE;
    // The same typed name puts a different namesake first depending on the language, so both
    // orders are pinned here.
    QTest::addRow("ศรีภูมิ: Chiang Mai first of three provinces") << "ศรีภูมิ" << "O"
                                                                  << "50200|ศรีภูมิ|เมืองเชียงใหม่|เชียงใหม่";
    QTest::addRow("ศรีภูมิ, English: Buri Ram first") << "ศรีภูมิ" << "E" << "31160|Si Phum|Krasang|Buri Ram";
    // The one sub-district has two codes, and 10240 must come before 10250.
    QTest::addRow("หัวหมาก: the lower code first") << "หัวหมาก" << "O" << "10240|หัวหมาก|บางกะปิ|กรุงเทพมหานคร";
    // Typed with no tone marks, the search still finds the name that has them.
    QTest::addRow("without tone marks") << "ฟาฮาม" << "O" << "50000|ฟ้าฮ่าม|เมืองเชียงใหม่|เชียงใหม่";
    QTest::addRow("๕๐๒๐๐") << "๕๐๒๐๐" << "E" << "50200|Phra Sing|Mueang Chiang Mai|Chiang Mai";
    // A code matches from its first digit on; the "0330" case in nothingTyped_data checks that a
    // match inside the code finds nothing.
    QTest::addRow("code from its start") << "1033" << "O" << "10330|ปทุมวัน|ปทุมวัน|กรุงเทพมหานคร";
    // The "*" accepts any sub-district, as long as the district and province are those of the
    // province's seat.
    QTest::addRow("pathumthani: the province's seat") << "pathumthani" << "E" << "12000|*|Mueang Pathum Thani|Pathum Thani";
    QTest::addRow("Muang for Mueang") << "Muang Chiang Mai" << "E" << "50000|*|Mueang Chiang Mai|Chiang Mai";
    QTest::addRow("กทม.: Bangkok's seat") << "กทม." << "O" << "10200|*|พระนคร|กรุงเทพมหานคร";
    QTest::addRow("digits narrow a name") << "chiang mai 5021" << "E" << "50210|Mueang Len|San Sai|Chiang Mai";
    QTest::addRow("a name ending in Tambon") << "Sam Tambon" << "E" << "80130|Sam Tambon|Chulabhorn|Nakhon Si Thammarat";
    // A match inside a word is accepted here: "kapi" sits inside "Kapiat".
    QTest::addRow("inside a Latin word") << "kapi" << "E" << "80260|Kapiat|Chawang|Nakhon Si Thammarat";

    // Several names at once, in any order, with or without commas and administrative words.
    const QString nongPrue = "20150|Nong Prue|Bang Lamung|Chon Buri";
    QTest::addRow("Suthep Chiang Mai") << "Suthep Chiang Mai" << "E" << suthepE;
    QTest::addRow("Suthep, Chiang Mai") << "Suthep, Chiang Mai" << "E" << suthepE;
    QTest::addRow("Chiang Mai Suthep") << "Chiang Mai Suthep" << "E" << suthepE;
    QTest::addRow("สุเทพ เชียงใหม่") << "สุเทพ เชียงใหม่" << "O" << suthepT;
    QTest::addRow("ต.สุเทพ จ.เชียงใหม่") << "ต.สุเทพ จ.เชียงใหม่" << "O" << suthepT;
    QTest::addRow("Nong Prue Bang Lamung") << "Nong Prue Bang Lamung" << "E" << nongPrue;
    QTest::addRow("หนองปรือ บางละมุง") << "หนองปรือ บางละมุง" << "E" << nongPrue;
    QTest::addRow("ลุมพินี ปทุมวัน") << "ลุมพินี ปทุมวัน" << "O" << lumphiniT;
    QTest::addRow("Hua Mak 10250") << "Hua Mak 10250" << "E" << "10250|Hua Mak|Bang Kapi|Bangkok";
    // The last word counts as a start of a name while it is still being typed.
    QTest::addRow("the last word being typed") << "Suthep Chi" << "E" << suthepE;

    // The obvious place first: a province's seat, a district before its namesakes.
    QTest::addRow("Chiangmai") << "Chiangmai" << "E" << "50000|*|Mueang Chiang Mai|Chiang Mai";
    QTest::addRow("เชียงใหม่") << "เชียงใหม่" << "O" << "50000|*|เมืองเชียงใหม่|เชียงใหม่";
    QTest::addRow("อ่างทอง") << "อ่างทอง" << "O" << "14000|*|เมืองอ่างทอง|อ่างทอง";
    QTest::addRow("Korat") << "Korat" << "E" << "30000|*|Mueang Nakhon Ratchasima|Nakhon Ratchasima";
    QTest::addRow("โคราช") << "โคราช" << "O" << "30000|*|เมืองนครราชสีมา|นครราชสีมา";
    QTest::addRow("Hatyai") << "Hatyai" << "E" << "90110|Hat Yai|Hat Yai|Songkhla";
    // The district's name puts first the sub-district of the same name inside that district.
    QTest::addRow("a district: its own sub-district first") << "Pathum Wan" << "E" << "10330|Pathum Wan|Pathum Wan|Bangkok";

    // Tone marks and spelling as typed before the folding's variants.
    QTest::addRow("บ้า") << "บ้า" << "O" << "*|*|บ้าน*|*";
    QTest::addRow("ป่า") << "ป่า" << "O" << "*|*|ป่า*|*";
    QTest::addRow("แว้ง") << "แว้ง" << "O" << "96160|แว้ง|แว้ง|นราธิวาส";
    QTest::addRow("Mueang") << "Mueang" << "E" << "*|Mueang*|*|*";

    // Typos and romanisation variants.
    QTest::addRow("Chiang Mia") << "Chiang Mia" << "E" << "50000|*|Mueang Chiang Mai|Chiang Mai";
    QTest::addRow("เชียงไหม่") << "เชียงไหม่" << "O" << "50000|*|เมืองเชียงใหม่|เชียงใหม่";
    QTest::addRow("หาดใหย่") << "หาดใหย่" << "O" << "90110|หาดใหญ่|หาดใหญ่|สงขลา";
    QTest::addRow("Had Yai") << "Had Yai" << "E" << "90110|Hat Yai|Hat Yai|Songkhla";
    QTest::addRow("Ladprao") << "Ladprao" << "E" << "10230|Lat Phrao|Lat Phrao|Bangkok";
    QTest::addRow("Pakkred") << "Pakkred" << "E" << "11120|Pak Kret|Pak Kret|Nonthaburi";
    QTest::addRow("Sathorn") << "Sathorn" << "E" << "10120|Thung Maha Mek|Sathon|Bangkok";
    QTest::addRow("Koh Samui") << "Koh Samui" << "E" << "84140|*|Ko Samui|Surat Thani";
    // "Sad" is only the first part of "Sadao" and still ranks Sadao first.
    QTest::addRow("Sad, on its way to Sadao") << "Sad" << "E" << "90120|Sadao|Sadao|Songkhla";
    QTest::addRow("จ.ป.ร.") << "จ.ป.ร." << "O" << "85110|จ.ป.ร.|กระบุรี|ระนอง";
    // Thai text typed against the English table gives the English name of the same place.
    QTest::addRow("Choporo in English") << "จ.ป.ร." << "E" << "85110|Choporo|Kra Buri|Ranong";
}

void TestPlaceQuery::firstResult()
{
    QFETCH(QString, typed);
    QFETCH(QString, language);
    QFETCH(QString, first);
    // The limit of 50 only caps the list; the test looks only at the first hit.
    const PlaceResults r = m_index.find(typed, tableOfLanguage(language), 50);
    QVERIFY2(!r.hits.isEmpty(), qPrintable(typed));
    // "*" stands for any text of a part.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(first).replace(QStringLiteral("\\*"), QStringLiteral("[^|]*"))));
    QVERIFY2(pattern.match(hitLine(r.hits.front())).hasMatch(), qPrintable(hitLine(r.hits.front())));
    // The first hit must also not carry the otherEdition flag.
    QVERIFY(!r.hits.front().otherEdition);
}

void TestPlaceQuery::everyPlaceOfAName_data()
{
    QTest::addColumn<QString>("typed");
    // Each row lists every hit that is expected, in order, and the search always uses the English
    // table.
    QTest::addColumn<QStringList>("lines");
    QTest::addRow("หัวหมาก: both codes") << "หัวหมาก"
                                      << QStringList{"10240|Hua Mak|Bang Kapi|Bangkok", "10250|Hua Mak|Bang Kapi|Bangkok"};
    // "Kaeng Si Phum" matches only at the start of one of its words, so it follows the three exact
    // "Si Phum" names.
    QTest::addRow("ศรีภูมิ: every province") << "ศรีภูมิ"
                                         << QStringList{"31160|Si Phum|Krasang|Buri Ram",
                                                        "50200|Si Phum|Mueang Chiang Mai|Chiang Mai",
                                                        "55140|Si Phum|Tha Wang Pha|Nan",
                                                        "42230|Kaeng Si Phum|Phu Luang|Loei"};
    QTest::addRow("๕๐๒๐๐: every sub-district of the code") << "๕๐๒๐๐"
                                                        << QStringList{"50200|Phra Sing|Mueang Chiang Mai|Chiang Mai",
                                                                       "50200|Si Phum|Mueang Chiang Mai|Chiang Mai",
                                                                       "50200|Suthep|Mueang Chiang Mai|Chiang Mai"};
}

void TestPlaceQuery::everyPlaceOfAName()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);
    const PlaceResults r = m_index.find(typed, Table::English, 50);
    QStringList found;
    for (const PlaceHit &h : r.hits)
        found << hitLine(h);
    // Comparing the whole list checks the order and rejects any extra hit; the total must also
    // equal the count, so nothing was cut off by the limit.
    QCOMPARE(found, lines);
    QCOMPARE(r.total, int(lines.size()));
}

void TestPlaceQuery::ranking()
{
    // A district that spans several codes lists every code.
    PlaceResults r = m_index.find(QStringLiteral("เมืองเชียงใหม่"), Table::Thai, 50);
    QSet<QString> codes;
    for (const PlaceHit &h : r.hits) {
        QCOMPARE(h.district, QStringLiteral("เมืองเชียงใหม่"));
        codes.insert(h.zipCode);
    }
    QCOMPARE(codes, (QSet<QString>{"50000", "50100", "50200", "50300"}));

    // Exact name, then names that start with it, then names with a word that
    // does; at equal quality the larger part first.
    r = m_index.find(QStringLiteral("Pathum Wan"), Table::English, 50);
    QCOMPARE(hitLine(r.hits.at(0)), QStringLiteral("10330|Pathum Wan|Pathum Wan|Bangkok"));
    QCOMPARE(r.hits.at(0).quality, Quality::Exact);
    QCOMPARE(r.hits.at(0).level, Level::District);
    // Starting from Exact and Province lets the first hit pass with any level. After that, quality
    // may only rise and, within one quality, the level may only fall.
    Quality last = Quality::Exact;
    Level lastLevel = Level::Province;
    // The limit of 500 leaves room for the hits to reach the word-start tier, which the check
    // after the loop requires of the last hit.
    for (const PlaceHit &h : m_index.find(QStringLiteral("Chiang"), Table::English, 500).hits) {
        QVERIFY(h.quality > last || (h.quality == last && h.level <= lastLevel));
        if (h.quality > last)
            lastLevel = Level::Province;
        last = h.quality;
        lastLevel = h.level;
    }
    QCOMPARE(last, Quality::WordStart);

    // A guess only when nothing is named so; marked as one.
    r = m_index.find(QStringLiteral("Chiang Mia"), Table::English, 50);
    // A misspelling is answered with a hit flagged as a guess; the name spelled correctly gives a
    // hit that is not a guess.
    QVERIFY(r.hits.front().guess);
    QVERIFY(!m_index.find(QStringLiteral("Chiang Mai"), Table::English, 50).hits.front().guess);

    // A Thai name from the start of one of its words, after the exact name.
    r = m_index.find(QStringLiteral("ภูมิ"), Table::Thai, 50);
    QCOMPARE(hitLine(r.hits.front()), QStringLiteral("66120|ภูมิ|บางมูลนาก|พิจิตร"));
    const auto word = std::find_if(r.hits.begin(), r.hits.end(), [](const PlaceHit &h) {
        return hitLine(h) == QStringLiteral("50200|ศรีภูมิ|เมืองเชียงใหม่|เชียงใหม่");
    });
    QVERIFY(word != r.hits.end());
    QCOMPARE(word->quality, Quality::WordStart);
    QCOMPARE(word->subDistrict.mid(word->markStart, word->markLength), QStringLiteral("ภูมิ"));

    // Within one quality and level: Thai dictionary order (leading vowels file under their consonant).
    r = m_index.find(QStringLiteral("ช้าง"), Table::Thai, 50);
    QStringList subs;
    for (const PlaceHit &h : r.hits)
        if (h.quality == Quality::Prefix && h.level == Level::SubDistrict)
            subs << h.subDistrict;
    // More than three names makes sure the order checks below compare real members of the tier.
    QVERIFY(subs.size() > 3);
    QVERIFY(subs.indexOf(QStringLiteral("ช้างคลาน")) < subs.indexOf(QStringLiteral("ช้างเผือก")));
    QVERIFY(subs.indexOf(QStringLiteral("ช้างเผือก")) < subs.indexOf(QStringLiteral("ช้างม่อย")));
}

void TestPlaceQuery::typedPartIsMarked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("language");
    // Exactly one of "marked" and "matched" is non-empty in each row.
    QTest::addColumn<QString>("marked");  // in the shown name
    QTest::addColumn<QString>("matched"); // or: the name it matched, and the part marked there
    QTest::addRow("variant spelling") << "Lumpini" << "E" << "Lumphini" << "";
    QTest::addRow("start") << "Sut" << "E" << "Suth" << "";
    QTest::addRow("Thai word") << "ภูมิ" << "O" << "ภูมิ" << "";
    QTest::addRow("Latin word") << "Phum" << "E" << "Phum" << "";
    // The mark covers the shown name with its tone marks, so it is longer than the text that was
    // typed.
    QTest::addRow("tone marks kept") << "ฟาฮา" << "O" << "ฟ้าฮ่า" << "";
    QTest::addRow("code") << "502" << "O" << "502" << "";
    QTest::addRow("Thai typed, English shown") << "สุเท" << "E" << "" << "สุเท|สุเทพ";
    QTest::addRow("English typed, Thai shown") << "Sut" << "O" << "" << "Suth|Suthep";
    // In the Thai table "Korat" matches another name of the place, so nothing is marked in the
    // shown name and the whole other name is reported.
    QTest::addRow("another name") << "Korat" << "O" << "" << "Korat|Korat";
}

void TestPlaceQuery::typedPartIsMarked()
{
    QFETCH(QString, typed);
    QFETCH(QString, language);
    QFETCH(QString, marked);
    QFETCH(QString, matched);
    // A limit of 1 must still return one hit.
    const PlaceResults r = m_index.find(typed, tableOfLanguage(language), 1);
    QCOMPARE(r.hits.size(), 1);
    const PlaceHit &h = r.hits.front();
    // text(level) gives the name shown at the hit's own level, and the mark is cut out of that
    // name.
    QCOMPARE(h.text(h.level).mid(h.markStart, h.markLength), marked);
    // Empty when the hit matched its shown name; otherwise the marked part, a "|", then the whole
    // matched name, e.g. "Suth|Suthep".
    const QString got = h.matchedName.isEmpty()
                            ? QString()
                            : h.matchedName.mid(h.matchedStart, h.matchedLength) + u'|' + h.matchedName;
    QCOMPARE(got, matched);
}

void TestPlaceQuery::nothingTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addRow("empty") << "";
    // Text with only blanks and punctuation must find nothing rather than every place.
    QTest::addRow("blanks and dots") << " . - ";
    QTest::addRow("no such name") << "Xyzzy";
    QTest::addRow("no such code") << "99";
    // "0330" lies inside 10330 but is not its start, so no code matches it.
    QTest::addRow("a code inside is not from its start") << "0330";
}

void TestPlaceQuery::nothingTyped()
{
    QFETCH(QString, typed);
    const PlaceResults r = m_index.find(typed, Table::English, 50);
    // Both the total and the list must be empty.
    QCOMPARE(r.total, 0);
    QVERIFY(r.hits.isEmpty());
}

void TestPlaceQuery::limitKeepsTheTotal()
{
    // A single consonant matches more than a thousand places, far more than the smaller limit.
    const PlaceResults all = m_index.find(QStringLiteral("ก"), Table::Thai, 100000);
    const PlaceResults some = m_index.find(QStringLiteral("ก"), Table::Thai, 50);
    QVERIFY(all.total > 1000);
    // The limit cuts the list but not the total, and the first 50 hits are the same in both runs,
    // so the ranking does not depend on the limit.
    QCOMPARE(some.total, all.total);
    QCOMPARE(some.hits.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(hitLine(some.hits.at(i)), hitLine(all.hits.at(i)));
}

void TestPlaceQuery::typedMarksFindThemselvesFirst()
{
    // Every start of a Thai name typed with its tone marks: the first place
    // shown has a name with that start, as typed.
    QSet<QString> prefixes;
    // The names come from each row's city and state and from its note, split at ", ".
    for (const ZipRow &row : shippedRows(false)) {
        QStringList names{row.city.toString(), row.state.toString()};
        names += row.note.toString().split(QStringLiteral(", "));
        for (const QString &name : names)
            for (qsizetype n = 2; n <= qMin<qsizetype>(5, name.size()); ++n) {
                const QString start = name.left(n);
                const QChar last = start.back();
                if (last.unicode() >= 0x0E48 && last.unicode() <= 0x0E4B) // ends in a tone mark
                    prefixes.insert(start);
            }
    }
    // The count is printed on failure; more than 200 starts shows the collection really ran over
    // the fixture.
    QVERIFY2(prefixes.size() > 200, qPrintable(QString::number(prefixes.size())));
    QStringList wrong;
    for (const QString &typed : prefixes) {
        const PlaceResults r = m_index.find(typed, Table::Thai, 1);
        const PlaceHit &h = r.hits.front();
        // A start may appear anywhere in the sub-district or district name, but must begin the
        // province or the matched other name.
        const bool found = h.subDistrict.startsWith(typed) || h.district.startsWith(typed) || h.province.startsWith(typed)
                           || h.subDistrict.contains(typed) || h.district.contains(typed)
                           || h.matchedName.startsWith(typed); // a well-known other name
        if (!found)
            wrong << typed + u'>' + hitLine(h);
    }
    // The message gives the count of failing starts and the first ten as "typed>line".
    QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + u' ' + wrong.mid(0, 10).join(u' ')));
}

QTEST_GUILESS_MAIN(TestPlaceQuery)
#include "tst_placequery.moc"
