#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include "LockHolder.h" // the storage tests' second copy of the program

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
using testsupport::errorOf;
using testsupport::ZipRow;

namespace {

// A database in a temporary folder, open on one connection.
struct Fixture {
    explicit Fixture(const QList<ZipRow> &english)
    {
        path = testsupport::makeDatabase(dir.filePath("t.db"), {}, english);
        db = Database::open(path, testsupport::password());
    }
    std::unique_ptr<Recordset> open(const QString &sql)
    {
        QueryDef q(*db, sql);
        return q.OpenRecordset();
    }
    // Another copy's connection, for changes made behind the cursor's back.
    void elsewhere(const QString &sql, const QVariantList &values = {})
    {
        auto other = Database::open(path, testsupport::password());
        Statement st = other->prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        st.run();
    }
    QStringList table() const { return testsupport::readTable(path, "ZipCodeE"); }
    // Makes the storage refuse (or accept again) every INSERT or UPDATE of ZipCodeE.
    void refuse(const QString &statement, bool on)
    {
        const QString name = QStringLiteral("refuse") + statement;
        if (!db->onServer()) {
            elsewhere(on ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON ZipCodeE BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(name, statement)
                         : QStringLiteral("DROP TRIGGER %1").arg(name));
            return;
        }
        if (on)
            testsupport::serverExecute(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql "
                                                      "AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$; "
                                                      "CREATE TRIGGER %1 BEFORE %2 ON ZipCodeE FOR EACH ROW EXECUTE FUNCTION refuse()")
                                           .arg(name, statement),
                                       path);
        else
            testsupport::serverExecute(QStringLiteral("DROP TRIGGER %1 ON ZipCodeE").arg(name), path);
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;
};

// Rows "010", "020", ... with post offices "PO1", "PO2", ... (row id = number).
QList<ZipRow> numberedRows(int count, int width = 3)
{
    QList<ZipRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QString::number(i * 10).rightJustified(width, u'0'), QStringLiteral("City%1").arg(i),
                     QStringLiteral("State%1").arg(i % 3), QStringLiteral("PO%1").arg(i), {}});
    return rows;
}

// Where the cursor stands: the current code, or bof / eof / empty / none.
QString where(const Recordset &rs)
{
    if (rs.BOF() && rs.EOF())
        return "empty";
    if (rs.BOF())
        return "bof";
    if (rs.EOF())
        return "eof";
    try {
        return rs.field("ZipCode").toString();
    } catch (const Error &e) {
        return e.number() == ErrNoCurrentRecord ? "none" : QStringLiteral("?%1").arg(e.number());
    }
}

QString po(const Recordset &rs)
{
    return rs.field("Postoffice").toString();
}

} // namespace

class TestRecordset : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void absolutePosition();
    void moves_data();
    void moves();
    void bookmarks();
    void find_data();
    void find();
    void findMissKeepsPosition();
    void findAppendedRows();
    void findInLargeCursor();
    void restOfKeysetReadWhenNeeded_data();
    void restOfKeysetReadWhenNeeded();
    void restOfKeysetTakesOtherCopiesChangesOnce();
    void failedReadOfRestKeepsKeyset();
    void distinctValuesByIndexSearches();
    void changesByAnotherCopy();
    void addNewAndUpdate();
    void addNewIntoEmptyCursor();
    void editStoresOnlyAssignedFields();
    void editingErrors();
    void updateRefusedAfterAnotherCopyChangedRow();
    void lockedByAnotherProcess();
    void failedStoreKeepsEditOpen();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
};

void TestRecordset::moves_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // F first, L last, N next, P previous, Z Move(0), D delete, C record count.
    // The expected line starts with the state right after opening.
    QTest::addRow("empty") << 0 << "F L N P Z D C" << "empty !3021 !3021 !3021 !3021 !3021 !3021 #0";
    QTest::addRow("one row, both ends") << 1 << "N P P N N" << "010 eof 010 bof 010 eof";
    QTest::addRow("one row, past the front") << 1 << "P P" << "010 bof !3021";
    QTest::addRow("walk forward") << 3 << "N N N N" << "010 020 030 eof !3021";
    QTest::addRow("walk back") << 3 << "L P P P P" << "010 030 020 010 bof !3021";
    QTest::addRow("first and last") << 3 << "L F L" << "010 030 010 030";
    QTest::addRow("back in from eof") << 3 << "L N P" << "010 030 eof 030";
    QTest::addRow("forward in from bof") << 3 << "P N" << "010 bof 010";
    QTest::addRow("move 0") << 3 << "N Z P Z" << "010 020 020 010 010";
    QTest::addRow("move 0 at bof") << 3 << "P Z" << "010 bof !3021";
    QTest::addRow("delete middle") << 3 << "N D C N P" << "010 020 none #2 030 010";
    QTest::addRow("delete last") << 3 << "L D N P" << "010 030 none eof 020";
    QTest::addRow("delete first") << 3 << "D P N" << "010 none bof 020";
    QTest::addRow("delete, then delete again") << 3 << "D D Z" << "010 none !3021 !3021";
    QTest::addRow("delete only row") << 1 << "D C N" << "010 none #0 empty";
    QTest::addRow("delete all") << 3 << "D N D N D N C" << "010 none 020 none 030 none empty #0";
    QTest::addRow("delete at eof") << 3 << "L N D" << "010 030 eof !3021";
    QTest::addRow("count") << 5 << "C L C" << "010 #5 050 #5";
}

void TestRecordset::moves()
{
    QFETCH(int, rows);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    Fixture f(numberedRows(rows));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    QStringList seen{where(*rs)};
    for (const QString &op : script.split(' ')) {
        if (op == "C") {
            seen << QStringLiteral("#%1").arg(rs->RecordCount());
            continue;
        }
        const int error = errorOf([&] {
            switch (op.at(0).toLatin1()) {
            case 'F': rs->MoveFirst(); break;
            case 'L': rs->MoveLast(); break;
            case 'N': rs->MoveNext(); break;
            case 'P': rs->MovePrevious(); break;
            case 'Z': rs->Move(0); break;
            case 'D': rs->Delete(); break;
            }
        });
        seen << (error ? QStringLiteral("!%1").arg(error) : where(*rs));
    }
    QCOMPARE(seen.join(' '), expected);
    // Deletes reached the file, and nothing else changed there.
    QCOMPARE(f.db->rowCount("ZipCodeE"), qint64(rs->RecordCount()));
}

void TestRecordset::bookmarks()
{
    Fixture f(numberedRows(300));
    auto rs = f.open("SELECT * FROM ZipCodeE order by City, State");
    QCOMPARE(errorOf([&] { rs->setBookmark({}); }), int(ErrInvalidBookmark));
    QCOMPARE(errorOf([&] { rs->setBookmark("12345678"); }), int(ErrInvalidBookmark));
    QCOMPARE(errorOf([&] { rs->setBookmark("123"); }), int(ErrInvalidBookmark));

    // Every row's bookmark brings back that row, with its neighbours around it.
    QList<QByteArray> marks;
    QStringList offices;
    for (; !rs->EOF(); rs->MoveNext()) {
        marks << rs->Bookmark();
        offices << po(*rs);
    }
    QCOMPARE(marks.size(), 300);
    for (int i : {0, 1, 15, 16, 17, 150, 298, 299}) {
        rs->setBookmark(marks.at(i));
        QCOMPARE(po(*rs), offices.at(i));
        if (i + 1 < marks.size()) {
            rs->MoveNext();
            QCOMPARE(po(*rs), offices.at(i + 1));
            rs->MovePrevious();
        }
        if (i > 0) {
            rs->MovePrevious();
            QCOMPARE(po(*rs), offices.at(i - 1));
        }
    }

    // Writing a bookmark drops an open new row and makes that row current.
    rs->AddNew();
    rs->setField("ZipCode", "999");
    rs->setBookmark(marks.at(7));
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(po(*rs), offices.at(7));
    QCOMPARE(f.db->rowCount("ZipCodeE"), 300);

    // A row deleted here is no longer a place to go back to.
    rs->setBookmark(marks.at(8));
    rs->Delete();
    QCOMPARE(errorOf([&] { rs->setBookmark(marks.at(8)); }), int(ErrInvalidBookmark));
    // One deleted by another copy is reported as deleted.
    f.elsewhere("DELETE FROM ZipCodeE WHERE Postoffice = ?", {offices.at(9)});
    QCOMPARE(errorOf([&] { rs->setBookmark(marks.at(9)); }), int(ErrRecordDeleted));
    // A failed write leaves the current row alone.
    rs->setBookmark(marks.at(10));
    QCOMPARE(errorOf([&] { rs->setBookmark("xxxxxxxx"); }), int(ErrInvalidBookmark));
    QCOMPARE(po(*rs), offices.at(10));
    QCOMPARE(errorOf([&] {
                 rs->MoveLast();
                 rs->MoveNext();
                 rs->Bookmark();
             }),
             int(ErrNoCurrentRecord));
}

namespace {
// Post offices name the rows: PO<row id>.
const QList<ZipRow> kDuplicates{
    {"10200", "Silom", "Bangkok", "PO1", {}},      {"10100", "Pom Prap", "Bangkok", "PO2", {}},
    {"50000", "Mueang", "Chiang Mai", "PO3", {}},  {"10200", "Bang Rak", "Bangkok", "PO4", {}},
    {"50000", "Hang Dong", "Chiang Mai", "PO5", {}}, {"10200", "silom", "Bangkok", "PO6", {}},
    {"50000", "Mueang", {}, "PO7", {}},
};
} // namespace

void TestRecordset::find_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("next");

    QTest::addRow("code, first of three by row id") << "ZipCode" << "Zipcode = '10200'" << "PO1" << "PO4";
    QTest::addRow("city order decides") << "City, State" << "ZipCode = '10200'" << "PO4" << "PO5";
    QTest::addRow("state order decides, null first") << "State, City" << "ZipCode = '50000'" << "PO7" << "PO4";
    QTest::addRow("state order, non-null") << "State, City" << "ZipCode = '50000' and State = 'Chiang Mai'"
                                           << "PO5" << "PO3";
    QTest::addRow("letter case ignored") << "ZipCode" << "City = 'SILOM'" << "PO1" << "PO4";
    QTest::addRow("two terms") << "City, State" << "city = 'silom' and STATE = 'bangkok'" << "PO1" << "PO6";
    QTest::addRow("last row") << "ZipCode" << "ZipCode = '50000' and City = 'Mueang' and State = 'Chiang Mai'"
                              << "PO3" << "PO5";
    QTest::addRow("last in cursor") << "City, State" << "Postoffice = 'PO6'" << "PO6" << "eof";
}

void TestRecordset::find()
{
    QFETCH(QString, order);
    QFETCH(QString, criteria);
    QFETCH(QString, found);
    QFETCH(QString, next);
    Fixture f(kDuplicates);
    auto rs = f.open("SELECT * FROM ZipCodeE order by " + order);
    rs->MoveLast();
    rs->FindFirst(Criteria::parse(criteria));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(po(*rs), found);
    rs->MoveNext();
    QCOMPARE(rs->EOF() ? QStringLiteral("eof") : po(*rs), next);
}

void TestRecordset::findMissKeepsPosition()
{
    Fixture f(kDuplicates);
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    rs->MoveNext();
    const QString before = po(*rs);
    for (const char *miss : {"ZipCode = '99999'", "ZipCode = ''", "City = 'Silo'", "City = 'Silom '"}) {
        rs->FindFirst(Criteria::parse(QString::fromLatin1(miss)));
        QVERIFY2(rs->NoMatch(), miss);
        QCOMPARE(po(*rs), before);
    }
    rs->FindFirst(Criteria().eq("ZipCode", "50000"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(errorOf([&] { rs->FindFirst(Criteria().eq("Province", "x")); }), int(ErrItemNotFound));

    // An open new row is left by a find, found or not.
    rs->AddNew();
    rs->FindFirst(Criteria().eq("ZipCode", "nothing"));
    QVERIFY(rs->NoMatch());
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(po(*rs), QStringLiteral("PO3"));

    auto empty = f.open("SELECT * FROM ZipCode");
    empty->FindFirst(Criteria().eq("ZipCode", "10200"));
    QVERIFY(empty->NoMatch());
    QVERIFY(empty->BOF() && empty->EOF());
}

void TestRecordset::findAppendedRows()
{
    Fixture f(kDuplicates);
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    for (const char *code : {"00001", "10200"}) {
        rs->AddNew();
        rs->setField("ZipCode", code);
        rs->setField("Postoffice", QStringLiteral("new %1").arg(code));
        rs->Update();
    }
    QCOMPARE(rs->RecordCount(), 9);
    // A row sorting first still sits at the end, where it was added.
    rs->FindFirst(Criteria().eq("ZipCode", "00001"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(po(*rs), QStringLiteral("new 00001"));
    rs->MovePrevious();
    QCOMPARE(po(*rs), QStringLiteral("PO7"));
    rs->MoveNext();
    rs->MoveNext();
    QCOMPARE(po(*rs), QStringLiteral("new 10200"));
    rs->MoveNext();
    QVERIFY(rs->EOF());
    // The sorted part comes first in cursor order.
    rs->FindFirst(Criteria().eq("ZipCode", "10200"));
    QCOMPARE(po(*rs), QStringLiteral("PO1"));
    rs->FindFirst(Criteria().eq("Postoffice", "new 10200"));
    QCOMPARE(po(*rs), QStringLiteral("new 10200"));

    // Many appended matches whose codes sort the other way round: the first
    // in the cursor is the first added, whatever the code order says.
    for (int i = 20; i >= 1; --i) {
        rs->AddNew();
        rs->setField("ZipCode", QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')));
        rs->setField("City", QStringLiteral("Appended"));
        rs->Update();
    }
    rs->MoveFirst();
    rs->FindFirst(Criteria().eq("City", "appended"));
    QCOMPARE(rs->field("ZipCode").toString(), QStringLiteral("Z20"));
}

void TestRecordset::findInLargeCursor()
{
    // Enough rows for several pages and sample blocks, each code twice, cities
    // differing only in letter case.
    QList<ZipRow> rows;
    for (int i = 0; i < 1000; ++i) {
        const QString code = QString::number((i * 7919) % 500).rightJustified(5, u'0');
        const QString city = (i % 3 ? QStringLiteral("city ") : QStringLiteral("CITY ")) + QString::number(i % 97);
        rows.append({code, city, QStringLiteral("S%1").arg(i % 77), QStringLiteral("PO%1").arg(i + 1),
                     i % 50 ? QVariant() : QVariant("note")});
    }
    Fixture f(rows);
    for (const char *order : {"ZipCode", "City, State", "State, City"}) {
        auto rs = f.open(QStringLiteral("SELECT * FROM ZipCodeE order by ") + order);
        QStringList offices;
        for (; !rs->EOF(); rs->MoveNext())
            offices << po(*rs);
        QCOMPARE(offices.size(), 1000);
        for (int probe : {0, 1, 17, 250, 499, 501, 998, 999}) {
            const ZipRow &row = rows.at(probe);
            for (const Criteria &c : {Criteria().eq("ZipCode", row.zipCode.toString()),
                                      Criteria().eq("City", row.city.toString().toUpper()).eq("State",
                                                                                              row.state.toString())}) {
                rs->MoveFirst();
                rs->FindFirst(c);
                QVERIFY(!rs->NoMatch());
                // The first in cursor order that matches: no earlier row matches it.
                const int at = offices.indexOf(po(*rs));
                for (int k = 0; k < at; ++k) {
                    const ZipRow &earlier = rows.at(offices.at(k).mid(2).toInt() - 1);
                    const bool matches = c.terms().size() == 1
                        ? earlier.zipCode == row.zipCode
                        : earlier.city.toString().compare(row.city.toString(), Qt::CaseInsensitive) == 0
                            && earlier.state == row.state;
                    QVERIFY2(!matches, qPrintable(c.toString()));
                }
                // And the cursor knows where it is.
                if (at + 1 < offices.size()) {
                    rs->MoveNext();
                    QCOMPARE(po(*rs), offices.at(at + 1));
                }
            }
        }
        // Every row is placed where the cursor has it, wherever it falls in
        // a block of rows between two kept keys.
        for (int at = 0; at < offices.size(); ++at) {
            rs->FindFirst(Criteria().eq("Postoffice", offices.at(at)));
            QVERIFY(!rs->NoMatch());
            QCOMPARE(rs->AbsolutePosition(), qint64(at));
        }
    }
}

namespace {
// 1,000 rows, codes "0010" ... "10000" in row order: more than an open reads at first.
QList<ZipRow> thousandRows()
{
    return numberedRows(1000, 5);
}

QStringList stepAll(Recordset &rs)
{
    QStringList codes;
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext())
        codes << rs.field("ZipCode").toString();
    return codes;
}
} // namespace

void TestRecordset::restOfKeysetReadWhenNeeded_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shown"); // the code current afterwards
    QTest::newRow("MoveLast") << "last" << "10000";
    QTest::newRow("find near the end") << "find" << "09990";
    QTest::newRow("RecordCount") << "count" << "00010";
    QTest::newRow("bookmark of a late row") << "bookmark" << "08000";
    QTest::newRow("step past the first rows") << "step" << "03000";
    QTest::newRow("store a new row") << "addnew" << "00010";
    QTest::newRow("readAll") << "readall" << "00010";
}

void TestRecordset::restOfKeysetReadWhenNeeded()
{
    QFETCH(QString, action);
    QFETCH(QString, shown);
    Fixture f(thousandRows());
    QByteArray late;
    {
        auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
        rs->FindFirst(Criteria().eq("ZipCode", "08000"));
        late = rs->Bookmark();
    }
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    QVERIFY(!rs->keysetComplete()); // the open read the first rows only
    QCOMPARE(rs->field("ZipCode").toString(), QString("00010"));
    if (action == "last") {
        rs->MoveLast();
    } else if (action == "find") {
        rs->FindFirst(Criteria().eq("ZipCode", "09990"));
    } else if (action == "count") {
        QCOMPARE(rs->RecordCount(), 1000);
    } else if (action == "bookmark") {
        rs->setBookmark(late);
    } else if (action == "step") {
        rs->Move(299);
    } else if (action == "addnew") {
        rs->AddNew();
        rs->setField("ZipCode", "99999");
        rs->Update();
    } else {
        rs->readAll();
    }
    QVERIFY(rs->keysetComplete());
    QCOMPARE(rs->field("ZipCode").toString(), shown);
    QStringList expected;
    for (const ZipRow &r : thousandRows())
        expected << r.zipCode.toString();
    if (action == "addnew")
        expected << "99999";
    QCOMPARE(stepAll(*rs), expected);
    QCOMPARE(rs->RecordCount(), int(expected.size()));
    rs->MovePrevious();
    QCOMPARE(rs->field("ZipCode").toString(), expected.last());
}

void TestRecordset::restOfKeysetTakesOtherCopiesChangesOnce()
{
    for (const char *order : {"ZipCode", "City, State", "State, City"}) {
        Fixture f(thousandRows());
        QStringList before;
        {
            auto other = Database::open(f.path, testsupport::password());
            Statement st = other->prepare(QStringLiteral("SELECT Postoffice FROM ZipCodeE ORDER BY %1, rowid").arg(order));
            while (st.step())
                before << st.text(0);
        }
        auto rs = f.open(QStringLiteral("SELECT * FROM ZipCodeE order by ") + order);
        QVERIFY(!rs->keysetComplete());
        // Another copy moves the cursor's first row to the end of every order,
        // deletes a row the open did not read, and adds one.
        const QString first = po(*rs);
        QCOMPARE(first, before.first());
        f.elsewhere("UPDATE ZipCodeE SET ZipCode = 'zz', City = 'zz', State = 'zz' WHERE Postoffice = ?", {first});
        f.elsewhere("DELETE FROM ZipCodeE WHERE Postoffice = 'PO900'");
        f.elsewhere("INSERT INTO ZipCodeE (ZipCode, City, State, Postoffice) VALUES ('zzz', 'zzz', 'zzz', 'PO1001')");
        rs->readAll();
        QStringList offices;
        for (rs->MoveFirst(); !rs->EOF(); rs->MoveNext())
            offices << po(*rs);
        QStringList expected = before;
        expected.removeAll("PO900");
        expected << "PO1001";
        QCOMPARE(offices, expected); // the moved row keeps its first place, once
        QCOMPARE(rs->RecordCount(), 1000);
    }
}

void TestRecordset::failedReadOfRestKeepsKeyset()
{
    Fixture f(thousandRows());
    QueryDef q(*f.db, "SELECT * FROM ZipCodeE order by ZipCode");
    bool fail = false;
    QList<qint64> calls;
    q.setProgress([&](qint64 rows) {
        calls << rows;
        if (fail && rows > 0)
            throw Error(ErrInternal, "stopped");
    });
    auto rs = q.OpenRecordset();
    fail = true;
    QCOMPARE(errorOf([&] { rs->readAll(); }), int(ErrInternal));
    QVERIFY(!rs->keysetComplete());
    QCOMPARE(calls.last(), qint64(-1)); // the window hears the read ended
    // Moves inside the rows read still work; the next read starts afresh.
    rs->Move(5);
    QCOMPARE(rs->field("ZipCode").toString(), QString("00060"));
    fail = false;
    rs->readAll();
    QVERIFY(rs->keysetComplete());
    QCOMPARE(rs->RecordCount(), 1000);
    QCOMPARE(rs->field("ZipCode").toString(), QString("00060"));
    rs->MoveLast();
    QCOMPARE(rs->field("ZipCode").toString(), QString("10000"));
}

void TestRecordset::distinctValuesByIndexSearches()
{
    // NULL, letter-case twins, text that is not UTF-8, a number and a blob in
    // the indexed State column; Postoffice has no index.
    QList<ZipRow> rows = numberedRows(40);
    rows.append({"1", "c", QVariant(), "PO", {}});
    rows.append({"2", "c", "state1", "PO", {}});
    rows.append({"3", "c", "STATE2", "PO", {}});
    rows.append({"4", "c", "Ärger", "PO", {}});
    Fixture f(rows);
    // A server holds text only: no bytes that are not UTF-8, no numbers, no blobs.
    if (!f.db->onServer()) {
        f.elsewhere("INSERT INTO ZipCodeE (ZipCode, State) VALUES ('5', CAST(X'C328FF' AS TEXT))");
        f.elsewhere("INSERT INTO ZipCodeE (ZipCode, State) VALUES ('6', 42)");
        f.elsewhere("INSERT INTO ZipCodeE (ZipCode, State) VALUES ('7', X'00FF')");
    }
    for (const char *field : {"State", "Postoffice", "City"}) {
        // What a plain DISTINCT through another connection gives (on a server,
        // one value for each spelling that differs in ASCII letter case only).
        auto other = Database::open(f.path, testsupport::password());
        Statement st = other->prepare(
            (f.db->onServer() ? QStringLiteral("SELECT DISTINCT ON (lower(%1)) %1 FROM ZipCodeE ORDER BY lower(%1) NULLS FIRST")
                              : QStringLiteral("SELECT DISTINCT %1 FROM ZipCodeE ORDER BY %1"))
                .arg(field));
        QVariantList expected;
        while (st.step())
            expected << st.value(0);
        auto rs = f.open(QStringLiteral("SELECT DISTINCT %1 FROM ZipCodeE order by %1").arg(field));
        QVariantList values;
        for (; !rs->EOF(); rs->MoveNext())
            values << rs->field(field);
        QCOMPARE(values.size(), expected.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(values.at(i).isNull(), expected.at(i).isNull());
            QCOMPARE(values.at(i).toString().toLower(), expected.at(i).toString().toLower());
        }
    }
}

void TestRecordset::changesByAnotherCopy()
{
    Fixture f(numberedRows(200, 4));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    // Another copy moves row 150 to the front of the code order, deletes rows
    // 2 and 3, and adds a row of its own.
    f.elsewhere("UPDATE ZipCodeE SET ZipCode = '000' WHERE rowid = 150");
    f.elsewhere("DELETE FROM ZipCodeE WHERE rowid IN (2, 3)");
    f.elsewhere("INSERT INTO ZipCodeE (ZipCode, Postoffice) VALUES ('005', 'theirs')");

    // The changed row is still found, where the cursor has it.
    rs->FindFirst(Criteria().eq("ZipCode", "000"));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(po(*rs), QStringLiteral("PO150"));
    rs->MoveNext();
    QCOMPARE(po(*rs), QStringLiteral("PO151"));
    // A row added elsewhere is not in this cursor.
    rs->FindFirst(Criteria().eq("Postoffice", "theirs"));
    QVERIFY(rs->NoMatch());
    // Deleted rows are stepped over and leave the count.
    rs->MoveFirst();
    rs->MoveNext();
    QCOMPARE(po(*rs), QStringLiteral("PO4"));
    rs->MovePrevious();
    QCOMPARE(po(*rs), QStringLiteral("PO1"));
    QCOMPARE(rs->RecordCount(), 198);

    // The current row deleted elsewhere: correcting it says so.
    rs->MoveLast();
    f.elsewhere("DELETE FROM ZipCodeE WHERE rowid = 200");
    QCOMPARE(errorOf([&] { rs->Edit(); }), int(ErrRecordDeleted));
    rs->MovePrevious();
    QCOMPARE(po(*rs), QStringLiteral("PO199"));
    f.elsewhere("DELETE FROM ZipCodeE WHERE rowid = 199");
    QCOMPARE(errorOf([&] { rs->Delete(); }), int(ErrRecordDeleted));
    rs->MovePrevious();
    QCOMPARE(po(*rs), QStringLiteral("PO198"));
    // Move(0) shows what the file holds now.
    f.elsewhere("UPDATE ZipCodeE SET City = 'renamed' WHERE rowid = 198");
    rs->Move(0);
    QCOMPARE(rs->field("City").toString(), QStringLiteral("renamed"));
}

void TestRecordset::addNewAndUpdate()
{
    Fixture f(numberedRows(3));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    rs->MoveNext();
    const QByteArray mark = rs->Bookmark();
    rs->AddNew();
    QCOMPARE(rs->editMode(), Recordset::EditMode::AddNew);
    QVERIFY(rs->field("ZipCode").isNull());
    QCOMPARE(rs->Bookmark(), mark); // the row current before AddNew
    rs->setField("zipcode", "001");
    rs->setField("City", "New City");
    QCOMPARE(rs->field("ZipCode").toString(), QStringLiteral("001"));
    rs->Update();
    // The row current before AddNew stays current; the new row is at the end.
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(where(*rs), QStringLiteral("020"));
    QCOMPARE(rs->RecordCount(), 4);
    rs->MoveLast();
    QCOMPARE(rs->field("City").toString(), QStringLiteral("New City"));
    QVERIFY(rs->field("Note").isNull());
    QCOMPARE(f.table().last(), QStringLiteral("001|New City|<null>|<null>|<null>"));

    // CancelUpdate and Move(0) drop an open new row; nothing is stored.
    rs->AddNew();
    rs->setField("ZipCode", "777");
    rs->CancelUpdate();
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    rs->AddNew();
    rs->setField("ZipCode", "778");
    rs->Move(0);
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(where(*rs), QStringLiteral("001"));
    // So does a move.
    rs->AddNew();
    rs->setField("ZipCode", "779");
    rs->MoveFirst();
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(f.db->rowCount("ZipCodeE"), 4);
}

void TestRecordset::addNewIntoEmptyCursor()
{
    Fixture f({});
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    QVERIFY(rs->BOF() && rs->EOF());
    rs->AddNew();
    rs->setField("ZipCode", "10200");
    rs->Update();
    QCOMPARE(rs->RecordCount(), 1);
    // No row was current, and none is: the cursor stands before its one row.
    QVERIFY(rs->BOF());
    QVERIFY(!rs->EOF());
    rs->MoveFirst();
    QCOMPARE(where(*rs), QStringLiteral("10200"));
}

void TestRecordset::editStoresOnlyAssignedFields()
{
    Fixture f(numberedRows(3));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    rs->MoveNext();
    // Another copy changed the note after the row was shown: Edit reads it afresh.
    f.elsewhere("UPDATE ZipCodeE SET Note = 'their note' WHERE rowid = 2");
    QVERIFY(rs->field("Note").isNull());
    rs->Edit();
    QCOMPARE(rs->field("Note").toString(), QStringLiteral("their note"));
    rs->setField("City", "Corrected");
    QCOMPARE(rs->field("City").toString(), QStringLiteral("Corrected"));
    rs->Update();
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(f.table().at(1), QStringLiteral("020|Corrected|State2|PO2|their note"));
    QCOMPARE(rs->field("City").toString(), QStringLiteral("Corrected"));
    // An Edit with nothing assigned stores nothing and ends the edit.
    rs->Edit();
    rs->Update();
    QCOMPARE(f.table().at(1), QStringLiteral("020|Corrected|State2|PO2|their note"));
    // Move(0) drops an open edit.
    rs->Edit();
    rs->setField("City", "Dropped");
    rs->Move(0);
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(rs->field("City").toString(), QStringLiteral("Corrected"));
    QCOMPARE(f.table().at(1), QStringLiteral("020|Corrected|State2|PO2|their note"));
}

void TestRecordset::editingErrors()
{
    Fixture f(numberedRows(2));
    auto empty = f.open("SELECT * FROM ZipCode");
    QCOMPARE(errorOf([&] { empty->Edit(); }), int(ErrNoCurrentRecord));
    QCOMPARE(errorOf([&] { empty->Delete(); }), int(ErrNoCurrentRecord));
    QCOMPARE(errorOf([&] { empty->field("ZipCode"); }), int(ErrNoCurrentRecord));

    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    QCOMPARE(errorOf([&] { rs->Update(); }), int(ErrUpdateWithoutEdit));
    QCOMPARE(errorOf([&] { rs->CancelUpdate(); }), int(ErrUpdateWithoutEdit));
    QCOMPARE(errorOf([&] { rs->setField("City", "x"); }), int(ErrUpdateWithoutEdit));
    QCOMPARE(errorOf([&] { rs->field("Province"); }), int(ErrItemNotFound));
    rs->AddNew();
    QCOMPARE(errorOf([&] { rs->setField("Province", "x"); }), int(ErrItemNotFound));
    // A correction cannot be opened over an open new row.
    QCOMPARE(errorOf([&] { rs->Edit(); }), int(ErrInvalidOperation));
    QCOMPARE(rs->editMode(), Recordset::EditMode::AddNew);
    rs->CancelUpdate();
    rs->MoveLast();
    rs->MoveNext();
    QCOMPARE(errorOf([&] { rs->Edit(); }), int(ErrNoCurrentRecord));

    // After Close the cursor is empty and cannot be changed.
    rs->Close();
    QVERIFY(rs->BOF() && rs->EOF());
    QCOMPARE(rs->RecordCount(), 0);
    QCOMPARE(errorOf([&] { rs->MoveFirst(); }), int(ErrNoCurrentRecord));
    QCOMPARE(errorOf([&] { rs->AddNew(); }), int(ErrReadOnly));
    QVERIFY(!rs->updatable());
}

void TestRecordset::updateRefusedAfterAnotherCopyChangedRow()
{
    Fixture f(numberedRows(3));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    rs->Edit();
    rs->setField("City", "mine");
    // A writer that ignores record locks changes the row under the open edit.
    f.elsewhere("UPDATE ZipCodeE SET City = 'theirs' WHERE rowid = 1");
    QCOMPARE(errorOf([&] { rs->Update(); }), int(ErrWriteConflict));
    QCOMPARE(rs->editMode(), Recordset::EditMode::Edit);
    QCOMPARE(f.table().at(0), QStringLiteral("010|theirs|State1|PO1|<null>"));
    // Restoring shows their value; correcting again then works.
    rs->Move(0);
    QCOMPARE(rs->field("City").toString(), QStringLiteral("theirs"));
    rs->Edit();
    rs->setField("City", "mine");
    rs->Update();
    QCOMPARE(f.table().at(0), QStringLiteral("010|mine|State1|PO1|<null>"));

    // A row deleted elsewhere under an open edit.
    rs->MoveNext();
    rs->Edit();
    f.elsewhere("DELETE FROM ZipCodeE WHERE rowid = 2");
    QCOMPARE(errorOf([&] { rs->Update(); }), int(ErrRecordDeleted));
    QCOMPARE(f.db->rowCount("ZipCodeE"), 2);
}

void TestRecordset::lockedByAnotherProcess()
{
    Fixture f(numberedRows(3));
    LockHolder other(f.path);
    QVERIFY(other.started());
    QCOMPARE(other.answer(), QStringLiteral("ready"));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");

    QCOMPARE(other.command("lock ZipCodeE 1"), QStringLiteral("ok"));
    QCOMPARE(errorOf([&] { rs->Edit(); }), int(ErrRecordLocked));
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    QCOMPARE(errorOf([&] { rs->Delete(); }), int(ErrRecordLocked));
    QCOMPARE(f.db->rowCount("ZipCodeE"), 3);
    QCOMPARE(other.command("unlock ZipCodeE 1"), QStringLiteral("ok"));

    // Our open edit holds the lock until Update, Move(0), a move or Close.
    const QList<std::function<void()>> enders{
        [&] { rs->Update(); }, [&] { rs->Move(0); }, [&] { rs->MoveNext(); }, [&] { rs->CancelUpdate(); },
        [&] { rs->Close(); }};
    for (const auto &end : enders) {
        rs->Edit();
        const QString row = QString::number(rs->field("ZipCode").toInt() / 10);
        QCOMPARE(other.command("probe ZipCodeE " + row), QStringLiteral("locked"));
        end();
        QCOMPARE(other.command("probe ZipCodeE " + row), QStringLiteral("free"));
    }
    // The destructor lets go as well.
    rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    rs->Edit();
    QCOMPARE(other.command("probe ZipCodeE 1"), QStringLiteral("locked"));
    rs.reset();
    QCOMPARE(other.command("probe ZipCodeE 1"), QStringLiteral("free"));
}

void TestRecordset::failedStoreKeepsEditOpen()
{
    Fixture f(numberedRows(3));
    LockHolder other(f.path);
    QVERIFY(other.started());
    QCOMPARE(other.answer(), QStringLiteral("ready"));
    auto rs = f.open("SELECT * FROM ZipCodeE order by ZipCode");
    const QStringList before = f.table();

    // The file refuses every change for a while.
    f.refuse("UPDATE", true);
    f.refuse("INSERT", true);
    rs->Edit();
    rs->setField("City", "A");
    rs->setField("State", "B");
    QVERIFY(errorOf([&] { rs->Update(); }) != 0);
    QCOMPARE(rs->editMode(), Recordset::EditMode::Edit);
    QCOMPARE(other.command("probe ZipCodeE 1"), QStringLiteral("locked"));
    QCOMPARE(rs->field("City").toString(), QStringLiteral("A"));
    QCOMPARE(f.table(), before);

    f.refuse("UPDATE", false);
    rs->Update();
    QCOMPARE(f.table().at(0), QStringLiteral("010|A|B|PO1|<null>"));
    QCOMPARE(other.command("probe ZipCodeE 1"), QStringLiteral("free"));

    rs->AddNew();
    rs->setField("ZipCode", "999");
    QVERIFY(errorOf([&] { rs->Update(); }) != 0);
    QCOMPARE(rs->editMode(), Recordset::EditMode::AddNew);
    QCOMPARE(rs->RecordCount(), 3);
    QCOMPARE(f.db->rowCount("ZipCodeE"), 3);
    f.refuse("INSERT", false);
    rs->Update();
    QCOMPARE(rs->RecordCount(), 4);
    QCOMPARE(f.db->rowCount("ZipCodeE"), 4);
}

void TestRecordset::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addRow("quotes") << "O'Brien ''quoted'' \"x\"";
    QTest::addRow("thai with combining marks") << QString::fromUtf8("น้ำผึ้ง กรุงเทพฯ ปั้นจั่น");
    QTest::addRow("blanks around") << "  padded  ";
    QTest::addRow("empty") << "";
    QTest::addRow("lines") << "line 1\nline 2\r\nline 3\n";
    QTest::addRow("long") << QString(3000, u'ก');
    QTest::addRow("looks like sql") << "x'); DROP TABLE ZipCodeE; --";
}

void TestRecordset::valuesRoundTrip()
{
    QFETCH(QString, value);
    Fixture f(numberedRows(1));
    auto rs = f.open("SELECT * FROM ZipCodeE order by City, State");
    const QStringList fields{"ZipCode", "City", "State", "Postoffice", "Note"};
    rs->AddNew();
    for (const QString &name : fields)
        rs->setField(name, value);
    rs->Update();
    rs->Edit();
    rs->setField("Note", value + value);
    rs->Update();
    const QStringList lines = f.table();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("010|City1|State1|PO1|") + value + value);
    QCOMPARE(lines.at(1), QStringList(5, value).join('|'));
    rs->MoveLast();
    for (const QString &name : fields)
        QCOMPARE(rs->field(name).toString(), value);
    // An empty text stays a text, not NULL.
    QVERIFY(!rs->field("Note").isNull());
}

void TestRecordset::absolutePosition()
{
    Fixture f(numberedRows(600, 4));
    auto rs = f.open("SELECT * FROM ZipCodeE ORDER BY ZipCode");
    // Opened on its first rows only: the position is exact all the same.
    QVERIFY(!rs->keysetComplete());
    QCOMPARE(rs->AbsolutePosition(), 0);
    rs->MoveNext();
    QCOMPARE(rs->AbsolutePosition(), 1);
    rs->FindFirst(Criteria().eq("ZipCode", "4000"));
    QCOMPARE(rs->AbsolutePosition(), 399);
    rs->MoveLast();
    QCOMPARE(rs->AbsolutePosition(), 599);
    rs->MoveNext();
    QCOMPARE(rs->AbsolutePosition(), -1); // EOF

    // Rows another copy deletes leave the count and the positions after them.
    f.elsewhere("DELETE FROM ZipCodeE WHERE ZipCode IN ('0020', '0030')");
    rs->MoveFirst();
    rs->MoveNext(); // steps over the two deleted rows
    QCOMPARE(rs->field("ZipCode").toString(), QStringLiteral("0040"));
    QCOMPARE(rs->AbsolutePosition(), 1);
    rs->FindFirst(Criteria().eq("ZipCode", "4000"));
    QCOMPARE(rs->AbsolutePosition(), 397);
    const QByteArray mark = rs->Bookmark();
    rs->MoveFirst();
    rs->setBookmark(mark);
    QCOMPARE(rs->AbsolutePosition(), 397);
    rs->Delete(); // this cursor's own delete: no current row, and the next one moves up
    QCOMPARE(rs->AbsolutePosition(), -1);
    rs->MoveNext();
    QCOMPARE(rs->field("ZipCode").toString(), QStringLiteral("4010"));
    QCOMPARE(rs->AbsolutePosition(), 397);
    QCOMPARE(rs->RecordCount(), 597);

    // A new row has no position until it is stored.
    rs->AddNew();
    QCOMPARE(rs->AbsolutePosition(), -1);
    rs->CancelUpdate();
    QCOMPARE(rs->AbsolutePosition(), 397);

    QueryDef none(*f.db, "SELECT * FROM ZipCodeE WHERE ZipCode = ?");
    none.setParameter(1, "9999");
    QCOMPARE(none.OpenRecordset()->AbsolutePosition(), -1);
}

QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
