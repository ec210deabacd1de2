/*
 * Tests QueryDef, which accepts only a narrow SELECT form over the ZipCodeE and ZipCode tables and
 * opens a Recordset on it. initTestCase builds one database that every test shares through m_db.
 * accepted and rejected are data-driven: accepted opens each query and checks its row count, first
 * city and updatability, while rejected expects the QueryDef constructor itself to throw the
 * listed error number. The other tests bind `?` parameters with setParameter, counted from 1,
 * before calling OpenRecordset, and check a DISTINCT query's read-only recordset.
 */
#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
using testsupport::ZipRow;

class TestQueryDef : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void parametersAreBound();
    void parameterErrors();
    void distinctStates();

private:
    QTemporaryDir m_dir;
    // Opened once in initTestCase. The tests only read rows, so the counts they expect hold
    // whatever order they run in.
    std::unique_ptr<Database> m_db;
};

void TestQueryDef::initTestCase()
{
    VELMORA_SKIP_WITHOUT_SERVER();
    QVERIFY(m_dir.isValid());
    // Two rows share the state "Kho'Lak", whose apostrophe tests quoting. "Nowhere" has a null
    // state, which makes it sort first in state order.
    const QList<ZipRow> english{
        {"10200", "Bang Rak", "Bangkok", "Bang Rak PO", {}},
        {"83150", "Kamala", "Kho'Lak", "Kamala PO", "quote in state"},
        {"83151", "Patong", "Kho'Lak", "Patong PO", {}},
        {"50000", "Mueang", "Chiang Mai", "CM PO", {}},
        {"99999", "Nowhere", {}, {}, {}},
    };
    // ZipCode gets this single Thai row, which is why "other table" expects 1 row and rejected
    // checks that ZipCode still has 1 row.
    const QList<ZipRow> thai{{"10200", QString::fromUtf8("บางรัก"), QString::fromUtf8("กรุงเทพมหานคร"), {}, {}}};
    m_db = Database::open(testsupport::makeDatabase(m_dir.filePath("q.db"), thai, english), testsupport::password());
}

void TestQueryDef::accepted_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstCity");

    QTest::addRow("code order") << "SELECT * FROM ZipCodeE order by ZipCode" << 5 << "Bang Rak";
    // The cities sort as Bang Rak, Kamala, Mueang, Nowhere, Patong, so Bang Rak comes first. State
    // only breaks ties between equal cities.
    QTest::addRow("city order") << "SELECT * FROM ZipCodeE order by City, State" << 5 << "Bang Rak";
    QTest::addRow("state order, null first") << "SELECT * FROM ZipCodeE order by State, City" << 5 << "Nowhere";
    QTest::addRow("other table") << "SELECT * FROM ZipCode order by ZipCode" << 1 << QString::fromUtf8("บางรัก");
    QTest::addRow("names in any case, free blanks") << "  select  *  from  zipcodee  ORDER BY  city ,state "
                                                    << 5 << "Bang Rak";
    QTest::addRow("no order") << "SELECT * FROM ZipCodeE" << 5 << "Bang Rak";
    // State and ZipCode together leave only the Kamala row: 83150 is one of the two Kho'Lak rows.
    QTest::addRow("where two fields")
        << "SELECT * FROM ZipCodeE WHERE State = ? AND ZipCode = ? ORDER BY City" << 1 << "Kamala";
}

void TestQueryDef::accepted()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    QFETCH(QString, firstCity);
    QueryDef q(*m_db, sql);
    // whereFields is non-empty only for the "where two fields" row. Its two `?` marks are bound as
    // parameters 1 and 2, in the order they appear.
    if (!q.parsed().whereFields.isEmpty()) {
        q.setParameter(1, "KHO'LAK"); // equality ignores ASCII letter case
        q.setParameter(2, "83150");
    }
    auto rs = q.OpenRecordset();
    QCOMPARE(rs->RecordCount(), rows);
    QCOMPARE(rs->field("City").toString(), firstCity);
    QVERIFY(rs->updatable());
}

void TestQueryDef::rejected_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("error");

    // Held as int so that it matches the int "error" column fetched in rejected.
    const int syntax = ErrSyntax;
    // A literal inside the text is refused; values may only come in through `?` parameters.
    QTest::addRow("spliced value") << "SELECT * FROM ZipCodeE Where State = 'Bangkok' order by City" << syntax;
    QTest::addRow("field list") << "SELECT City FROM ZipCodeE" << syntax;
    QTest::addRow("other statement") << "DELETE FROM ZipCodeE" << syntax;
    QTest::addRow("second statement") << "SELECT * FROM ZipCodeE; DROP TABLE ZipCode" << syntax;
    QTest::addRow("descending") << "SELECT * FROM ZipCodeE order by ZipCode desc" << syntax;
    QTest::addRow("distinct ordered by another field") << "SELECT DISTINCT State FROM ZipCodeE order by City" << syntax;
    QTest::addRow("distinct with where") << "SELECT DISTINCT State FROM ZipCodeE WHERE City = ?" << syntax;
    QTest::addRow("or") << "SELECT * FROM ZipCodeE WHERE City = ? OR State = ?" << syntax;
    QTest::addRow("quoted name") << "SELECT * FROM \"ZipCodeE\"" << syntax;
    QTest::addRow("keyword as field") << "SELECT * FROM ZipCodeE order by from" << syntax;
    QTest::addRow("trailing comma") << "SELECT * FROM ZipCodeE order by City," << syntax;
    QTest::addRow("empty") << "" << syntax;
    QTest::addRow("unknown table") << "SELECT * FROM Nope" << int(ErrTableNotFound);
    // The storage's own catalogue table counts as an unknown table, not as a user table.
    QTest::addRow("internal table") << "SELECT * FROM sqlite_master" << int(ErrTableNotFound);
    QTest::addRow("unknown order field") << "SELECT * FROM ZipCodeE order by Province" << int(ErrItemNotFound);
    QTest::addRow("unknown where field") << "SELECT * FROM ZipCodeE WHERE Province = ?" << int(ErrItemNotFound);
    QTest::addRow("unknown distinct field") << "SELECT DISTINCT Province FROM ZipCodeE" << int(ErrItemNotFound);
}

void TestQueryDef::rejected()
{
    QFETCH(QString, sql);
    QFETCH(int, error);
    try {
        QueryDef q(*m_db, sql);
        // Reached only if parsing succeeded, which fails the row.
        QFAIL("accepted");
    } catch (const Error &e) {
        QCOMPARE(e.number(), error);
    }
    QCOMPARE(m_db->rowCount("ZipCode"), 1); // nothing ran
}

void TestQueryDef::parametersAreBound()
{
    // Two rows have state Kho'Lak. Ordering by City puts Kamala before Patong.
    QueryDef q(*m_db, "SELECT * FROM ZipCodeE Where State = ? order by City");
    q.setParameter(1, "Kho'Lak");
    auto rs = q.OpenRecordset();
    QCOMPARE(rs->RecordCount(), 2);
    QCOMPARE(rs->field("City").toString(), QStringLiteral("Kamala"));
    rs->MoveNext();
    QCOMPARE(rs->field("City").toString(), QStringLiteral("Patong"));
    // A find stays inside the query's rows.
    rs->FindFirst(Criteria().eq("City", "kamala"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->field("ZipCode").toString(), QStringLiteral("83150"));
    // Bang Rak exists in the table but not among this query's rows. On a miss, NoMatch is set and
    // the current row stays 83150.
    rs->FindFirst(Criteria().eq("City", "Bang Rak"));
    QVERIFY(rs->NoMatch());
    QCOMPARE(rs->field("ZipCode").toString(), QStringLiteral("83150"));

    // A value that would end the text early is only ever a value.
    q.setParameter(1, "x' OR '1'='1");
    QCOMPARE(q.OpenRecordset()->RecordCount(), 0);
}

void TestQueryDef::parameterErrors()
{
    // Only parameter 1 is set, so the open below must fail.
    QueryDef q(*m_db, "SELECT * FROM ZipCodeE Where State = ? and City = ?");
    q.setParameter(1, "Bangkok");
    try {
        q.OpenRecordset();
        QFAIL("opened with a parameter unset");
    } catch (const Error &e) {
        // A missing parameter is reported when the query is opened, not when it is parsed.
        QCOMPARE(e.number(), int(ErrSyntax));
    }
    // This query has parameters 1 and 2 only, so index 0 and index 3 both fall outside the range.
    for (int index : {0, 3}) {
        try {
            q.setParameter(index, "x");
            QFAIL("accepted a parameter the query lacks");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrItemNotFound));
        }
    }
    q.setParameter(2, QVariant()); // a NULL parameter is a value too; it matches nothing
    QCOMPARE(q.OpenRecordset()->RecordCount(), 0);
}

void TestQueryDef::distinctStates()
{
    // A DISTINCT over one field ordered by that same field is the only DISTINCT form the parser
    // accepts (see rejected_data).
    QueryDef q(*m_db, "SELECT DISTINCT State FROM ZipCodeE order by State");
    auto rs = q.OpenRecordset();
    QVERIFY(!rs->updatable());
    QCOMPARE(rs->fieldNames(), QStringList{"State"});
    QStringList seen;
    for (; !rs->EOF(); rs->MoveNext())
        seen << (rs->field("state").isNull() ? QStringLiteral("<null>") : rs->field("State").toString());
    // The two Kho'Lak rows collapse into one value, and the null state sorts first, giving four
    // values.
    QCOMPARE(seen, (QStringList{"<null>", "Bangkok", "Chiang Mai", "Kho'Lak"}));
    QCOMPARE(rs->RecordCount(), 4);
    rs->MoveLast();
    QCOMPARE(rs->field("State").toString(), QStringLiteral("Kho'Lak"));
    // The find matches "Chiang Mai" despite the lowercase text.
    rs->FindFirst(Criteria().eq("State", "chiang mai"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->field("State").toString(), QStringLiteral("Chiang Mai"));
    const QByteArray mark = rs->Bookmark();
    rs->MoveFirst();
    rs->setBookmark(mark);
    QCOMPARE(rs->field("State").toString(), QStringLiteral("Chiang Mai"));
    // Calls each of the three changing methods through a member pointer. Every one must throw
    // ErrReadOnly, which holds even though bookmarks and finds work on this recordset.
    for (auto op : {&Recordset::AddNew, &Recordset::Edit, &Recordset::Delete}) {
        try {
            (rs.get()->*op)();
            QFAIL("changed a read-only list");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrReadOnly));
        }
    }
}

QTEST_GUILESS_MAIN(TestQueryDef)
#include "tst_querydef.moc"
