/*
 * Checks RecordStore against a throwaway database built for each test. init fills a Thai table and
 * an English one, opens the file as the global goDatabase and sets the global gcLanguage to "E";
 * cleanup resets program state and deletes the file. The tests cover the SQL text chosen for each
 * query and language, the rows each Load call leaves in the DataControl's recordset and in the
 * distinct-state recordset, and how openStateRows binds its state value. The column helper turns
 * any recordset into a string list, so a whole order is compared in one step.
 */
#include "platform/ProgramState.h"
#include "engine/DataControl.h"
#include "engine/Database.h"
#include "support/TestDb.h"
#include "zipcode/RecordStore.h"

#include <QTemporaryDir>
#include <QtTest>

using testsupport::ZipRow;

namespace {

// Reads one field of every row of `rs`, from the first row on.
QStringList column(engine::Recordset &rs, const QString &field)
{
    QStringList values;
    // An empty recordset is both BOF and EOF, so it yields an empty list without moving the
    // cursor.
    if (rs.BOF() && rs.EOF())
        return values;
    // Rewinds first, so the result does not depend on where the cursor stood; the cursor is left
    // at EOF afterwards.
    rs.MoveFirst();
    while (!rs.EOF()) {
        const QVariant v = rs.field(field);
        // Null fields become the marker "<null>", which keeps them distinct from empty strings
        // when lists are compared.
        values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rs.MoveNext();
    }
    return values;
}

} // namespace

class TestRecordStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queryTextFollowsLanguage_data();
    void queryTextFollowsLanguage();
    void opensTheCursorInEachOrder();
    void stateRowsBindTheTrimmedState_data();
    void stateRowsBindTheTrimmedState();

private:
    QTemporaryDir m_dir;
};

void TestRecordStore::init()
{
    resetProgramState();
    // The Thai table has only two rows, so a query that reads it can be told by its row count from
    // one that reads the six-row English table.
    const QList<ZipRow> thai = {
        {u"50000"_qs, u"เมืองเชียงใหม่"_qs, u"เชียงใหม่"_qs, u"ไปรษณีย์เชียงใหม่"_qs, {}},
        {u"10100"_qs, u"สัมพันธวงศ์"_qs, u"กรุงเทพมหานคร"_qs, {}, {}},
    };
    // The English rows hold the cases the tests need: three states sharing the city Mueang, a
    // state name with an apostrophe, and a row with no state, which the orders below list first as
    // "<null>".
    const QList<ZipRow> english = {
        {u"50000"_qs, u"Mueang"_qs, u"Chiang Mai"_qs, {}, {}},
        {u"10100"_qs, u"Samphanthawong"_qs, u"Bangkok"_qs, {}, {}},
        {u"10200"_qs, u"Phra Nakhon"_qs, u"Bangkok"_qs, {}, {}},
        {u"83000"_qs, u"Mueang"_qs, u"Phang'nga"_qs, {}, u"a quote"_qs},
        {u"83100"_qs, u"Takua Pa"_qs, u"Phang'nga"_qs, {}, {}},
        {u"55000"_qs, u"Mueang"_qs, {}, {}, {}},
    };
    const QString path = testsupport::makeDatabase(m_dir.filePath(u"store.mdb"_qs), thai, english);
    goDatabase = engine::Database::open(path, testsupport::password());
    // Every test starts on the English table, which queryText picks only for exactly "E".
    gcLanguage = u"E"_qs;
}

void TestRecordStore::cleanup()
{
    resetProgramState();
    QFile::remove(m_dir.filePath(u"store.mdb"_qs));
}

void TestRecordStore::queryTextFollowsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("table");
    QTest::addRow("E") << u"E"_qs << u"ZipCodeE"_qs;
    QTest::addRow("O") << u"O"_qs << u"ZipCode"_qs;
    QTest::addRow("empty") << QString() << u"ZipCode"_qs;
    // The match is case-sensitive: "e", like the empty string and "O", falls to the ZipCode table.
    QTest::addRow("lower-case e") << u"e"_qs << u"ZipCode"_qs;
}

void TestRecordStore::queryTextFollowsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, table);
    using Q = RecordStore::Query;
    QCOMPARE(RecordStore::queryText(Q::CodeOrder, language), u"SELECT * FROM "_qs + table + u" order by ZipCode"_qs);
    QCOMPARE(RecordStore::queryText(Q::DistinctStates, language),
             u"SELECT DISTINCT State FROM "_qs + table + u" order by State"_qs);
    QCOMPARE(RecordStore::queryText(Q::CityOrder, language),
             u"SELECT * FROM "_qs + table + u" order by City, State"_qs);
    QCOMPARE(RecordStore::queryText(Q::StateOrder, language),
             u"SELECT * FROM "_qs + table + u" order by State, City"_qs);
    QCOMPARE(RecordStore::queryText(Q::StateRows, language),
             u"SELECT * FROM "_qs + table + u" Where State = ? order by City"_qs);
}

void TestRecordStore::opensTheCursorInEachOrder()
{
    engine::DataControl data1;
    RecordStore store(data1);

    store.LoadOrderByZipCode();
    QCOMPARE(column(*data1.recordset(), u"ZipCode"_qs),
             (QStringList{u"10100"_qs, u"10200"_qs, u"50000"_qs, u"55000"_qs, u"83000"_qs, u"83100"_qs}));
    QCOMPARE(column(*store.mrsStates(), u"State"_qs),
             (QStringList{u"<null>"_qs, u"Bangkok"_qs, u"Chiang Mai"_qs, u"Phang'nga"_qs}));
    // After this Load the store's query object holds the distinct-state SQL, not the code-order
    // SQL of the main recordset.
    QCOMPARE(store.mqdQuery()->sql(), RecordStore::queryText(RecordStore::Query::DistinctStates, u"E"_qs));

    engine::Recordset *states = store.mrsStates();
    store.LoadOrderByCity();
    // City, then State: the three Mueang rows come first with states null, Chiang Mai and
    // Phang'nga, then Phra Nakhon, Samphanthawong and Takua Pa.
    QCOMPARE(column(*data1.recordset(), u"State"_qs),
             (QStringList{u"<null>"_qs, u"Chiang Mai"_qs, u"Phang'nga"_qs, u"Bangkok"_qs, u"Bangkok"_qs,
                          u"Phang'nga"_qs}));
    // Reordering the main recordset leaves the distinct-state recordset as the same object.
    QCOMPARE(store.mrsStates(), states);

    store.LoadOrderByState();
    // State, then City: the stateless Mueang, Bangkok's two cities, Chiang Mai's Mueang, then
    // Phang'nga's Mueang and Takua Pa.
    QCOMPARE(column(*data1.recordset(), u"City"_qs),
             (QStringList{u"Mueang"_qs, u"Phra Nakhon"_qs, u"Samphanthawong"_qs, u"Mueang"_qs, u"Mueang"_qs,
                          u"Takua Pa"_qs}));

    // The language is read afresh for every query.
    gcLanguage = u"O"_qs;
    store.LoadOrderByZipCode();
    // Only the two Thai rows come back, in ZipCode order, 10100 before 50000.
    QCOMPARE(column(*data1.recordset(), u"City"_qs), (QStringList{u"สัมพันธวงศ์"_qs, u"เมืองเชียงใหม่"_qs}));
}

void TestRecordStore::stateRowsBindTheTrimmedState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("cities");
    QTest::addRow("plain") << u"Bangkok"_qs << QStringList{u"Phra Nakhon"_qs, u"Samphanthawong"_qs};
    // Leading and trailing blanks are dropped before binding, so this finds the same rows as
    // "Bangkok".
    QTest::addRow("blanks around") << u"  Bangkok "_qs << QStringList{u"Phra Nakhon"_qs, u"Samphanthawong"_qs};
    QTest::addRow("a quote inside") << u"Phang'nga"_qs << QStringList{u"Mueang"_qs, u"Takua Pa"_qs};
    // The value is bound as a parameter rather than pasted into the SQL, so it is compared as one
    // literal state name and matches no row.
    QTest::addRow("SQL in the value") << u"x' OR '1'='1"_qs << QStringList{};
    QTest::addRow("no such state") << u"Nowhere"_qs << QStringList{};
}

void TestRecordStore::stateRowsBindTheTrimmedState()
{
    QFETCH(QString, state);
    QFETCH(QStringList, cities);
    engine::DataControl data1;
    RecordStore store(data1);
    // openStateRows hands its recordset to the caller through the unique_ptr.
    std::unique_ptr<engine::Recordset> rows = store.openStateRows(state);
    QCOMPARE(column(*rows, u"City"_qs), cities);
    // The first bound parameter of the store's query is the trimmed state; for example, "  Bangkok
    // " binds "Bangkok".
    QCOMPARE(store.mqdQuery()->parameters().value(0).toString(), RecordStore::trimBlanks(state));
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
