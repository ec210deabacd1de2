// The place index kept fresh: loading on a thread, this copy's own saves and
// deletes, and the two language tables when they no longer match row for row.
#include "places/PlaceIndex.h"
#include "places/PlaceSnapshot.h"
#include "places/RowCache.h"
#include "places/PlacesFixture.h"

#include "engine/Database.h"
#include "engine/Error.h"

#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using namespace places;
using namespace testsupport;

namespace {

// Four rows for the Thai table, each with a code, a district, a province, an empty post office and
// a note of sub-districts separated by ", ". The tests address them by row id 1 to 4 in this
// order: 50200 is row 2 and 10240 is row 4. Row 3 has no note.
QList<ZipRow> thaiRows()
{
    return {
        {"10330", "ปทุมวัน", "กรุงเทพมหานคร", {}, "ปทุมวัน, ลุมพินี"},
        {"50200", "เมืองเชียงใหม่", "เชียงใหม่", {}, "พระสิงห์, สุเทพ"},
        {"50210", "สันทราย", "เชียงใหม่", {}, {}},
        {"10240", "บางกะปิ", "กรุงเทพมหานคร", {}, "หัวหมาก"},
    };
}

// These rows are in the same order as thaiRows(), so row N of one table pairs with row N of the
// other. editionsThatDiffer breaks that pairing one row at a time.
QList<ZipRow> englishRows()
{
    return {
        {"10330", "Pathum Wan", "Bangkok", {}, "Pathum Wan, Lumphini"},
        {"50200", "Mueang Chiang Mai", "Chiang Mai", {}, "Phra Sing, Suthep"},
        {"50210", "San Sai", "Chiang Mai", {}, {}},
        {"10240", "Bang Kapi", "Bangkok", {}, "Hua Mak"},
    };
}

// The first place found for `typed`, as "code|sub|district|province", with
// " (other)" when it is shown from the other language's table; "" for none.
QString first(const PlaceIndex &index, const QString &typed, Table shownIn)
{
    // Up to 50 hits are asked for, but only the first is turned into a line. `total` still counts
    // every place found.
    const PlaceResults r = index.find(typed, shownIn, 50);
    if (r.hits.isEmpty())
        return {};
    // The flag on the hit says the place was shown from the table other than `shownIn`. That
    // happens when the two tables no longer agree for that row.
    return hitLine(r.hits.front()) + (r.hits.front().otherEdition ? QStringLiteral(" (other)") : QString());
}

// One change for editionsThatDiffer to apply to the index alone; the database file is left as it
// is.
struct Edit {
    // When true, `values` is stored as the row. When false, the row is deleted and `values` is not
    // read.
    bool store;
    int table; // Table
    qint64 rowid;
    // When `store` is set, all four entries must be there, since editionsThatDiffer reads
    // values[0] to values[3].
    QStringList values; // code, city, state, note
};

} // namespace

// Registers the type so that QTest::addColumn<Edit> and QFETCH can carry an Edit in a data row.
Q_DECLARE_METATYPE(Edit)

class TestPlaceIndex : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, and before each data row of editionsThatDiffer. Each run
    // gets a fresh file holding the four paired rows and an index loaded from it.
    void init();
    void pairedRowsShowTheInterfaceLanguage();
    void editionsThatDiffer_data();
    void editionsThatDiffer();
    void ownChangesAreFoundAtOnce();
    void aPlaceOfManyRowsStaysWhileOneGivesIt();
    void readsEveryBlock();
    void repeatedRowsAreToldApart();
    void aFileReadsAsItsRowsOneByOne();
    void prepareStopsWhenCancelled();
    void loadsOnAThread();
    void changesDuringALoadAreKept();
    void reloadPicksUpOtherCopies();
    void failedLoadIsReported();
    void destroyedWhileLoading();
    void replacedLoadIsNotWaitedFor();

private:
    QString m_path;
    // Holds every file the tests write, and lives as long as the test object.
    QTemporaryDir m_dir;
    // Replaced in each init(), so no edit made to the index reaches the next test.
    std::unique_ptr<PlaceIndex> m_index;
};

void TestPlaceIndex::init()
{
    QVERIFY(m_dir.isValid());
    // The file is named after the test function, so one test's writes to the file stay out of the
    // next test.
    m_path = m_dir.filePath(QStringLiteral("%1.mdb").arg(QTest::currentTestFunction()));
    // All data rows of one function share a name, so the file and its lock file are removed first.
    // Each row then starts from the shipped rows again.
    QFile::remove(m_path);
    QFile::remove(engine::Database::lockFilePath(m_path));
    makeDatabase(m_path, thaiRows(), englishRows());
    m_index = std::make_unique<PlaceIndex>();
    auto db = engine::Database::open(m_path, password());
    // Loads on the calling thread from an open database, so find() answers as soon as init()
    // returns.
    m_index->loadNow(*db);
}

// Rows paired by row id let a name typed in either script be shown from the table of the interface
// language.
void TestPlaceIndex::pairedRowsShowTheInterfaceLanguage()
{
    // The Thai name matches Thai row 1. Row 1 of the English table pairs with it, so the English
    // row is shown, without " (other)".
    QCOMPARE(first(*m_index, "ลุมพินี", Table::English), QStringLiteral("10330|Lumphini|Pathum Wan|Bangkok"));
    QCOMPARE(first(*m_index, "Lumphini", Table::Thai), QStringLiteral("10330|ลุมพินี|ปทุมวัน|กรุงเทพมหานคร"));
    // A row without a note is a place known by its district.
    QCOMPARE(first(*m_index, "San Sai", Table::Thai), QStringLiteral("50210|สันทราย|สันทราย|เชียงใหม่"));
    // Found through both tables, shown once.
    QCOMPARE(m_index->find("ปทุมวัน", Table::English, 50).total, 2);
}

// Each row applies one Edit to the freshly loaded index, then compares the first place found for
// `typed` with `found`.
void TestPlaceIndex::editionsThatDiffer_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shownIn");
    QTest::addColumn<QString>("found");
    // The interface table goes into an int column, and editionsThatDiffer casts it back.
    const int th = int(Table::Thai);
    const int en = int(Table::English);
    // Row 2 is still paired after a note correction made only in Thai. The Thai name therefore
    // finds the place through Thai row 2 and shows it from English row 2.
    QTest::addRow("Thai name corrected: still the same row")
        << Edit{true, th, 2, {"50200", "เมืองเชียงใหม่", "เชียงใหม่", "พระสิงห์, สุเทพใหม่"}} << "สุเทพใหม่" << en
        << "50200|Suthep|Mueang Chiang Mai|Chiang Mai";
    // Row 2 now has code 50201 in English and 50200 in Thai, so the pair differs. The Thai name is
    // shown as the Thai table has it, marked as from the other table.
    QTest::addRow("English row got another code")
        << Edit{true, en, 2, {"50201", "Mueang Chiang Mai", "Chiang Mai", "Phra Sing, Suthep"}} << "สุเทพ" << en
        << "50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่ (other)";
    // The English name in a Thai interface finds English row 2 with its new code 50201. It is
    // shown from English, as there is no matching Thai row.
    QTest::addRow("the same, seen from Thai")
        << Edit{true, en, 2, {"50201", "Mueang Chiang Mai", "Chiang Mai", "Phra Sing, Suthep"}} << "Suthep" << th
        << "50201|Suthep|Mueang Chiang Mai|Chiang Mai (other)";
    // English row 4 is gone, so Thai row 4 has no partner and is shown from the Thai table.
    QTest::addRow("English row deleted") << Edit{false, en, 4, {}} << "หัวหมาก" << en
                                         << "10240|หัวหมาก|บางกะปิ|กรุงเทพมหานคร (other)";
    // An empty `found` means first() returned no place at all.
    QTest::addRow("deleted row no longer found") << Edit{false, en, 4, {}} << "Hua Mak" << en << "";
    QTest::addRow("row added in Thai only")
        << Edit{true, th, 5, {"10500", "บางรัก", "กรุงเทพมหานคร", "สีลม"}} << "สีลม" << en
        << "10500|สีลม|บางรัก|กรุงเทพมหานคร (other)";
    // The English note gains a third sub-district. Rows 2 no longer match, so the Thai name shows
    // the Thai row.
    QTest::addRow("sub-district added in one edition")
        << Edit{true, en, 2, {"50200", "Mueang Chiang Mai", "Chiang Mai", "Phra Sing, Suthep, Si Phum"}} << "สุเทพ"
        << en << "50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่ (other)";
    // The English row itself is found and shown unmarked, since it belongs to the interface table.
    QTest::addRow("the edition of the interface is shown as it is")
        << Edit{true, en, 2, {"50200", "Mueang Chiang Mai", "Chiang Mai", "Phra Sing, Suthep, Si Phum"}} << "Suthep"
        << en << "50200|Suthep|Mueang Chiang Mai|Chiang Mai";
    // Thai row 3 gains a note while English row 3 still has none, so the pair differs and the
    // English name is shown from English.
    QTest::addRow("row without a note in one edition")
        << Edit{true, th, 3, {"50210", "สันทราย", "เชียงใหม่", "สันทรายหลวง, หนองหาร"}} << "San Sai" << th
        << "50210|San Sai|San Sai|Chiang Mai (other)";
}

void TestPlaceIndex::editionsThatDiffer()
{
    QFETCH(Edit, edit);
    QFETCH(QString, typed);
    QFETCH(int, shownIn);
    QFETCH(QString, found);
    // The int column is turned back into a Table for rowStored/rowDeleted.
    if (edit.store)
        m_index->rowStored(Table(edit.table), edit.rowid,
                           {edit.values[0], edit.values[1], edit.values[2], edit.values[3]});
    else
        m_index->rowDeleted(Table(edit.table), edit.rowid);
    QCOMPARE(first(*m_index, typed, Table(shownIn)), found);
}

// rowStored and rowDeleted change the loaded index at once, with no reload and no database read.
void TestPlaceIndex::ownChangesAreFoundAtOnce()
{
    // No shipped row names this sub-district.
    QCOMPARE(first(*m_index, "Silom", Table::English), QString());
    m_index->rowStored(Table::English, 5, {"10500", "Bang Rak", "Bangkok", "Silom, Suriyawong"});
    QCOMPARE(first(*m_index, "Silom", Table::English), QStringLiteral("10500|Silom|Bang Rak|Bangkok"));
    // There is no Thai row 5, so the Thai interface shows the English row, marked.
    QCOMPARE(first(*m_index, "Silom", Table::Thai), QStringLiteral("10500|Silom|Bang Rak|Bangkok (other)"));

    // A correction: the old sub-district is gone, the new one is there.
    m_index->rowStored(Table::English, 5, {"10500", "Bang Rak", "Bangkok", "Si Phraya, Suriyawong"});
    // Storing row 5 again replaces its earlier sub-districts rather than adding to them.
    QCOMPARE(first(*m_index, "Silom", Table::English), QString());
    QCOMPARE(first(*m_index, "Si Phraya", Table::English), QStringLiteral("10500|Si Phraya|Bang Rak|Bangkok"));
    // After the correction, Suriyawong is one place, not one for each time row 5 was stored.
    QCOMPARE(m_index->find("Suriyawong", Table::English, 50).total, 1);

    // Stored again as it is: nothing changes.
    m_index->rowStored(Table::English, 5, {"10500", "Bang Rak", "Bangkok", "Si Phraya, Suriyawong"});
    QCOMPARE(m_index->find("Suriyawong", Table::English, 50).total, 1);

    m_index->rowDeleted(Table::English, 5);
    QCOMPARE(first(*m_index, "Si Phraya", Table::English), QString());
    m_index->rowDeleted(Table::English, 5); // twice, or a row never known: nothing
    m_index->rowDeleted(Table::English, 77);
    // Deleting row 5, and deleting rows that are not there, leaves the other rows' places as they
    // were.
    QCOMPARE(first(*m_index, "Suthep", Table::English), QStringLiteral("50200|Suthep|Mueang Chiang Mai|Chiang Mai"));
}

// One place can be named by several rows. The place stays found while any row still names it, and
// its hit points at the lowest row id left.
void TestPlaceIndex::aPlaceOfManyRowsStaysWhileOneGivesIt()
{
    // The village-style note still yields the sub-district Suthep with the same district, province
    // and code as English row 2. Rows 2, 10 and 11 therefore name one place.
    const PlaceRow suthep{"50200", "Mueang Chiang Mai", "Chiang Mai", "Mu 3, Tambon Suthep, Amphoe Mueang Chiang Mai"};
    m_index->rowStored(Table::English, 10, suthep);
    m_index->rowStored(Table::English, 11, suthep);
    PlaceResults r = m_index->find("Suthep", Table::English, 50);
    QCOMPARE(r.total, 1); // one place, three rows
    // Of rows 2, 10 and 11, the hit gives the lowest.
    QCOMPARE(r.hits.front().row, qint64(2));

    m_index->rowDeleted(Table::English, 2);
    r = m_index->find("Suthep", Table::English, 50);
    QCOMPARE(r.total, 1);
    QCOMPARE(r.hits.front().row, qint64(10)); // the window is sent to a row that still has it
    // Row 10 no longer names Suthep, so the hit moves on to row 11.
    m_index->rowStored(Table::English, 10, {"50200", "Mueang Chiang Mai", "Chiang Mai", "Phra Sing"});
    QCOMPARE(m_index->find("Suthep", Table::English, 50).hits.front().row, qint64(11));
    m_index->rowDeleted(Table::English, 11);
    // No English row names it any more; the Thai table is looked at next.
    QCOMPARE(m_index->find("Suthep", Table::English, 50).total, 0);
    // The Thai row still has it, shown as the Thai table has it.
    QCOMPARE(first(*m_index, "สุเทพ", Table::English), QStringLiteral("50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่ (other)"));
    m_index->rowDeleted(Table::Thai, 2);
    QCOMPARE(m_index->find("สุเทพ", Table::English, 50).total, 0);
}

// Reads the file with blocks of 1 to 5 rows. Each table has 4 rows, so block 1 reads one row at a
// time and blocks 4 and 5 read a table in one go.
void TestPlaceIndex::readsEveryBlock()
{
    auto db = engine::Database::open(m_path, password());
    for (const int block : {1, 2, 3, 4, 5}) {
        PlaceData data;
        QVERIFY(PlaceSnapshot::read(*db, data, nullptr, block));
        QCOMPARE(data.rowCount(Table::Thai), qint64(4));
        QCOMPARE(data.rowCount(Table::English), qint64(4));
        QCOMPARE(PlaceQuery::find(data, "Hua Mak", Table::English, 5).total, 1);
    }
    // With the flag set before the read starts, read() reports failure.
    std::atomic_bool cancelled{true};
    PlaceData data;
    QVERIFY(!PlaceSnapshot::read(*db, data, &cancelled));
}

// RowCache maps four byte-array fields to a number, or to kNone when it has none.
void TestPlaceIndex::repeatedRowsAreToldApart()
{
    // Rows read before are known by all four fields, not by where one ends.
    RowCache cache;
    // "ab"+"c" and "a"+"bc" give the same bytes when joined, so the lookup has to keep the fields
    // apart.
    const QByteArray ab("ab"), c("c"), a("a"), bc("bc"), none;
    cache.insert({ab, c, none, none}, 1);
    QCOMPARE(cache.find({ab, c, none, none}), 1u);
    QCOMPARE(cache.find({a, bc, none, none}), RowCache::kNone);
    // The same bytes moved into another field do not match.
    QCOMPARE(cache.find({ab, none, c, none}), RowCache::kNone);
    QList<QByteArray> notes;
    // Each note is different, so this makes 5000 distinct keys.
    for (int i = 0; i < 5000; ++i) // past a few growths of the table
        notes << QByteArray::number(i);
    for (int i = 0; i < notes.size(); ++i)
        cache.insert({ab, c, none, notes[i]}, quint32(i + 10));
    for (int i = 0; i < notes.size(); ++i)
        QCOMPARE(cache.find({ab, c, none, notes[i]}), quint32(i + 10));
    // With 2 passed, the third insert is not kept while the first two still are.
    RowCache full(2);
    full.insert({a, none, none, none}, 1);
    full.insert({ab, none, none, none}, 2);
    full.insert({bc, none, none, none}, 3);
    QCOMPARE(full.find({ab, none, none, none}), 2u);
    QCOMPARE(full.find({bc, none, none, none}), RowCache::kNone);

    // Read from a file, in blocks smaller than the table.
    const QString path = m_dir.filePath(QStringLiteral("repeated.mdb"));
    // Row `one` is repeated at rows 1, 3 and 5. Row 2 has "Chiang Mai" split differently across
    // district and province, and row 4 has no note.
    const ZipRow one{"50200", "Mueang Chiang Mai", "Chiang Mai", {}, "Suthep"};
    makeDatabase(path, {},
                 {one, {"50200", "Mueang Chiang Ma", "iChiang Mai", {}, "Suthep"}, one,
                  {"50200", "Mueang Chiang Mai", "Chiang Mai", {}, {}}, one});
    auto db = engine::Database::open(path, password());
    PlaceData data;
    // Blocks of 2 rows (1-2, 3-4, 5) put the repeats of row 1 in other blocks. They must still
    // resolve to row 1's places.
    QVERIFY(PlaceSnapshot::read(*db, data, nullptr, 2));
    QCOMPARE(data.placesOfRow(Table::English, 3), data.placesOfRow(Table::English, 1));
    QCOMPARE(data.placesOfRow(Table::English, 5), data.placesOfRow(Table::English, 1));
    QVERIFY(data.placesOfRow(Table::English, 2) != data.placesOfRow(Table::English, 1));
    QVERIFY(data.placesOfRow(Table::English, 4) != data.placesOfRow(Table::English, 1));
    data.prepare();
    PlaceResults r = PlaceQuery::find(data, "Suthep", Table::English, 10);
    // Two places match: rows 1, 3 and 5 share one, and row 2 has its own. Row 4 has no note and is
    // known by its district, so "Suthep" does not find it.
    QCOMPARE(r.total, 2);
    QCOMPARE(hitLine(r.hits.at(0)), QStringLiteral("50200|Suthep|Mueang Chiang Mai|Chiang Mai"));
    QCOMPARE(hitLine(r.hits.at(1)), QStringLiteral("50200|Suthep|Mueang Chiang Ma|iChiang Mai"));
    // The place of row 1 counts its three rows: 1, 3 and 5.
    QCOMPARE(data.place(data.placesOfRow(Table::English, 1).front()).rows, 3u);
}

// Every place as "table|sub|district|province|code|districtOnly" with its
// number of rows and lowest row id; each row's places the same way.
QStringList indexLines(const PlaceData &data, qint64 rowsPerTable)
{
    // Renders a place by its texts, not its id, so two PlaceData that number places differently
    // can be compared.
    auto line = [&data](quint32 id) {
        const PlaceData::Place &p = data.place(id);
        return QStringList{QString::number(int(p.table)), data.names().text(p.sub), data.names().text(p.district),
                           data.names().text(p.province), data.names().text(p.code), QString::number(p.districtOnly)}
            .join(u'|');
    };
    QStringList lines;
    // Lists each place with its row count and lowest row, then each row with its places.
    for (quint32 id = 0; id < data.places().size(); ++id)
        lines << line(id) + QStringLiteral(" rows %1 from %2").arg(data.place(id).rows).arg(data.place(id).firstRow);
    for (const Table table : {Table::Thai, Table::English})
        for (qint64 rowid = 1; rowid <= rowsPerTable; ++rowid) {
            QStringList places;
            for (const quint32 id : data.placesOfRow(table, rowid))
                places << line(id);
            lines << QStringLiteral("row %1 %2: ").arg(int(table)).arg(rowid) + places.join(u", ");
        }
    // Sorting removes any dependence on the order in which places were numbered.
    lines.sort();
    return lines;
}

// The block read must give the same places, counts and row links as placeData() building from the
// same rows one by one.
void TestPlaceIndex::aFileReadsAsItsRowsOneByOne()
{
    // The shipped rows, and rows that differ from others only in their
    // numbers, in the way large files do.
    QList<ZipRow> thai = shippedRows(false), english = shippedRows(true);
    QVERIFY(!thai.isEmpty() && thai.size() == english.size());
    const qsizetype shipped = thai.size();
    // 600 more rows are built from the first 40 shipped rows in turn, for a file larger than one
    // block.
    for (int i = 0; i < 600; ++i) {
        const ZipRow &th = thai.at(i % 40), &en = english.at(i % 40);
        const QString subTh = th.note.toString().section(u',', i % 2, i % 2).trimmed();
        const QString subEn = en.note.toString().section(u',', i % 2, i % 2).trimmed();
        // The village number is 1 + (i % 13) * 7; for example, i = 1 gives 8 and i = 41 gives 15.
        const QString mu = QString::number(1 + i % 13 * 7);
        // Every fifth row (i = 0, 5, 10, …) has no Thai note. Its English note is a
        // house-number-like text.
        const bool noted = i % 5 != 0;
        thai.append({th.zipCode, th.city, th.state, {},
                     noted ? QVariant(QStringLiteral("หมู่ %1 ต.%2 อ.%3 จ.%4 %5")
                                          .arg(mu, subTh, th.city.toString(), th.state.toString(), th.zipCode.toString()))
                           : QVariant()});
        english.append({en.zipCode, en.city, en.state, {},
                        noted ? QVariant(QStringLiteral("Mu %1, Tambon %2, Amphoe %3, %4 %5")
                                             .arg(mu, subEn, en.city.toString(), en.state.toString(), en.zipCode.toString()))
                              : QVariant(QStringLiteral("%1/%2 Moo %3").arg(i).arg(i % 9).arg(mu))});
    }
    const QString path = m_dir.filePath(QStringLiteral("large.mdb"));
    makeDatabase(path, thai, english);
    auto db = engine::Database::open(path, password());
    PlaceData read;
    // Blocks of 97 rows. Thai rows i and i + 520 for i < 80 come out identical, since 520 is a
    // multiple of 40, 13, 5 and 2, and those repeats land in different blocks.
    QVERIFY(PlaceSnapshot::read(*db, read, nullptr, 97));
    const auto oneByOne = placeData(thai, english);
    QCOMPARE(read.places().size(), oneByOne->places().size());
    QCOMPARE(indexLines(read, thai.size()), indexLines(*oneByOne, thai.size()));
    // Another village of the same sub-district: the same places.
    QVERIFY(!read.placesOfRow(Table::Thai, shipped + 2).empty());
    // Row shipped+2 is i = 1 and row shipped+42 is i = 41. Both are built from shipped row 2 with
    // the same sub-district, and differ only in the village number (8 and 15).
    QCOMPARE(read.placesOfRow(Table::Thai, shipped + 42), read.placesOfRow(Table::Thai, shipped + 2));
    QCOMPARE(read.placesOfRow(Table::English, shipped + 42), read.placesOfRow(Table::English, shipped + 2));
}

// prepare() returns false when the flag is set and true when it runs to the end. Afterwards find()
// works.
void TestPlaceIndex::prepareStopsWhenCancelled()
{
    auto db = engine::Database::open(m_path, password());
    PlaceData data;
    QVERIFY(PlaceSnapshot::read(*db, data));
    std::atomic_bool cancelled{true};
    QVERIFY(!data.prepare(&cancelled));
    cancelled = false;
    QVERIFY(data.prepare(&cancelled));
    QCOMPARE(PlaceQuery::find(data, "Hua Mak", Table::English, 5).total, 1);
}

void TestPlaceIndex::loadsOnAThread()
{
    PlaceIndex index;
    QSignalSpy ready(&index, &PlaceIndex::ready);
    auto db = engine::Database::open(m_path, password());
    // Takes a function that opens the database. The reading is done off this thread, as
    // isLoading() shows right after.
    index.load(PlaceIndex::openerFor(*db, password()));
    QVERIFY(index.isLoading());
    QVERIFY(!index.isReady());
    // Until `ready` is emitted, find() returns nothing and check() can't judge.
    QCOMPARE(index.find("Suthep", Table::English, 50).total, 0); // not ready: nothing yet
    QCOMPARE(index.check("Suthep 50200").verdict, AddressCheck::Verdict::Unknown);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QVERIFY(index.isReady());
    QVERIFY(!index.isLoading());
    QCOMPARE(first(index, "Suthep", Table::English), QStringLiteral("50200|Suthep|Mueang Chiang Mai|Chiang Mai"));
    // The text gives only the sub-district and code, and the verdict is Corrected.
    QCOMPARE(index.check("Suthep 50200").verdict, AddressCheck::Verdict::Corrected);
}

// The index from init() keeps answering while a reload runs, and the edits made meanwhile survive
// into the new index.
void TestPlaceIndex::changesDuringALoadAreKept()
{
    auto db = engine::Database::open(m_path, password());
    QSignalSpy ready(m_index.get(), &PlaceIndex::ready);
    m_index->load(PlaceIndex::openerFor(*db, password()));
    // The index read before answers while the new one loads, and takes the changes too.
    m_index->rowStored(Table::English, 5, {"10500", "Bang Rak", "Bangkok", "Silom"});
    m_index->rowDeleted(Table::English, 4);
    QCOMPARE(first(*m_index, "Silom", Table::Thai), QStringLiteral("10500|Silom|Bang Rak|Bangkok (other)"));
    QVERIFY(m_index->waitForReady(30000));
    QCOMPARE(ready.size(), 1);
    // The new index, read from the unchanged file, still holds row 5 and lacks row 4.
    QCOMPARE(first(*m_index, "Silom", Table::Thai), QStringLiteral("10500|Silom|Bang Rak|Bangkok (other)"));
    QCOMPARE(first(*m_index, "Hua Mak", Table::English), QString());
    QCoreApplication::processEvents(); // the thread's own report of the end changes nothing
    QCOMPARE(ready.size(), 1);
}

void TestPlaceIndex::reloadPicksUpOtherCopies()
{
    {
        // A second connection writes straight to the file. The index hears nothing of it, because
        // only rowStored/rowDeleted or a load change it.
        auto other = engine::Database::open(m_path, password());
        engine::Statement add = other->prepare(QStringLiteral(
            "INSERT INTO ZipCodeE (ZipCode, City, State, Postoffice, Note) VALUES ('10500', 'Bang Rak', 'Bangkok', NULL, 'Silom')"));
        add.run();
    }
    QCOMPARE(first(*m_index, "Silom", Table::English), QString());
    auto db = engine::Database::open(m_path, password());
    // A fresh load reads the file, including the other connection's row.
    m_index->load(PlaceIndex::openerFor(*db, password()));
    QVERIFY(m_index->waitForReady(30000));
    QCOMPARE(first(*m_index, "Silom", Table::English), QStringLiteral("10500|Silom|Bang Rak|Bangkok"));
}

void TestPlaceIndex::failedLoadIsReported()
{
    PlaceIndex index;
    QSignalSpy failed(&index, &PlaceIndex::loadFailed);
    QSignalSpy ready(&index, &PlaceIndex::ready);
    // The opener fails to open a file that is not there. The failure is reported through
    // loadFailed rather than ready.
    index.load([path = m_dir.filePath(QStringLiteral("missing.mdb"))] { return engine::Database::open(path, password()); });
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
    // The first argument is the error code and the second a non-empty message.
    QCOMPARE(failed.front().at(0).toInt(), int(engine::ErrFileNotFound));
    QVERIFY(!failed.front().at(1).toString().isEmpty());
    QCOMPARE(ready.size(), 0);
    QVERIFY(!index.isReady());
    // After a failure the index is neither ready nor loading.
    QVERIFY(!index.isLoading());
}

void TestPlaceIndex::destroyedWhileLoading()
{
    auto db = engine::Database::open(m_path, password());
    // Repeated five times so the index is destroyed at different points of its loads.
    for (int i = 0; i < 5; ++i) {
        auto index = std::make_unique<PlaceIndex>();
        index->load(PlaceIndex::openerFor(*db, password()));
        index->load(PlaceIndex::openerFor(*db, password())); // the first load is stopped
        // The index goes while a load may still be running. The events processed after the loop
        // must not reach it.
        index.reset();
    }
    QCoreApplication::processEvents();
}

// Runs the private slots with a core application and no GUI.
QTEST_GUILESS_MAIN(TestPlaceIndex)
// A load replaced by another is let go, not waited for: the window that
// reloads never waits for a read it no longer needs. The first load's opener
// is held until the second load has been started; a load() that waited would
// never return. Only the second load's index is taken in.
void TestPlaceIndex::replacedLoadIsNotWaitedFor()
{
    auto db = engine::Database::open(m_path, password());
    std::atomic_bool release{false};
    std::atomic_bool entered{false};
    PlaceIndex index;
    QSignalSpy ready(&index, &PlaceIndex::ready);
    // Wraps a real opener so that the first load blocks inside it until `release` is set.
    index.load([&, open = PlaceIndex::openerFor(*db, password())] {
        entered = true;
        while (!release)
            QThread::msleep(1);
        return open();
    });
    // Waits until the first load is really running before replacing it.
    QTRY_VERIFY(entered.load());
    // Has to return while the first load is still stuck in its opener.
    index.load(PlaceIndex::openerFor(*db, password()));
    // Lets the first load finish; its result must not replace the second load's index.
    release = true;
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    QVERIFY(!index.isLoading());
    QCOMPARE(first(index, "Suthep", Table::English), QStringLiteral("50200|Suthep|Mueang Chiang Mai|Chiang Mai"));
    QTest::qWait(100); // the first load's end, reported late, changes nothing
    QCOMPARE(ready.size(), 1);
}

#include "tst_placeindex.moc"
