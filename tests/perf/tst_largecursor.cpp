// The cursor and the label table on more rows than one page: progress while a
// cursor opens, the statements kept prepared between calls, and the find of a
// record just added.
#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"
#include "engine/TableRecordset.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
using namespace testsupport;

namespace {

constexpr int kRows = 9000;

QString codeOf(int i)
{
    return QStringLiteral("%1").arg(10000 + i, 5, 10, QLatin1Char('0'));
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;

    Fixture()
    {
        QList<ZipRow> rows;
        for (int i = 0; i < kRows; ++i)
            rows.append({codeOf(i), QStringLiteral("City %1").arg(i % 97), QStringLiteral("State %1").arg(i % 7), {}, {}});
        path = makeDatabase(dir.filePath(QStringLiteral("big.mdb")), {}, rows);
        db = Database::open(path, password());
    }

    // Another copy's connection, for changes behind the cursor's back.
    void otherCopy(const QString &sql, const QVariantList &values)
    {
        auto other = Database::open(path, password());
        Statement st = other->prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        st.run();
    }

    std::unique_ptr<Recordset> codeOrder()
    {
        return QueryDef(*db, QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode")).OpenRecordset();
    }
};

} // namespace

class TestLargeCursor : public QObject {
    Q_OBJECT

private slots:
    void progressWhileOpening();
    void progressMayStopTheRead();
    void stepsThroughManyPagesBothWays();
    void findsARecordJustAdded();
    void labelSeeksSeeOtherCopiesAndAClosedFile();
};

void TestLargeCursor::progressWhileOpening()
{
    Fixture f;
    QList<qint64> calls;
    QueryDef cursor(*f.db, QStringLiteral("SELECT * FROM ZipCodeE order by City, State"));
    cursor.setProgress([&](qint64 rows) { calls << rows; });
    auto rs = cursor.OpenRecordset();
    QVERIFY(calls.isEmpty()); // the first rows only: nothing to wait for
    QCOMPARE(rs->field(u"City"_qs).toString(), u"City 0"_qs);
    QCOMPARE(rs->RecordCount(), kRows); // reads the rest, and says when it is done
    QCOMPARE(calls, (QList<qint64>{256, 4096, 8192, -1}));
    QCOMPARE(rs->field(u"City"_qs).toString(), u"City 0"_qs);

    // An order no index gives is sorted whole at the open: the open reports.
    calls.clear();
    QueryDef sorted(*f.db, QStringLiteral("SELECT * FROM ZipCodeE order by Postoffice"));
    sorted.setProgress([&](qint64 rows) { calls << rows; });
    QVERIFY(sorted.OpenRecordset()->keysetComplete());
    QCOMPARE(calls, (QList<qint64>{4096, 8192}));

    // A snapshot of distinct values: after every value.
    calls.clear();
    QueryDef states(*f.db, QStringLiteral("SELECT DISTINCT State FROM ZipCodeE order by State"));
    states.setProgress([&](qint64 rows) { calls << rows; });
    QCOMPARE(states.OpenRecordset()->RecordCount(), 7);
    QCOMPARE(calls, (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));

    // The progress may read through the same connection meanwhile.
    TableRecordset labels(*f.db, QStringLiteral("FormLabel"));
    labels.setIndex(QStringLiteral("ID"));
    int seen = 0;
    cursor.setProgress([&](qint64) {
        labels.Seek(QStringLiteral("="), QStringLiteral("Lang"));
        seen += labels.NoMatch() ? 0 : 1;
    });
    QCOMPARE(cursor.OpenRecordset()->RecordCount(), kRows);
    QCOMPARE(seen, 4);
}

void TestLargeCursor::progressMayStopTheRead()
{
    Fixture f;
    QueryDef cursor(*f.db, QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode"));
    cursor.setProgress([](qint64) { throw Error(ErrInternal, QStringLiteral("stopped")); });
    auto rs = cursor.OpenRecordset();
    QVERIFY_THROWS_EXCEPTION(Error, rs->readAll());
    QVERIFY(!rs->keysetComplete());
    // Nothing is left open on the file: another copy can write at once.
    f.otherCopy(QStringLiteral("UPDATE ZipCodeE SET Note = 'x' WHERE rowid = 1"), {});
    cursor.setProgress({});
    QCOMPARE(cursor.OpenRecordset()->RecordCount(), kRows);
}

void TestLargeCursor::stepsThroughManyPagesBothWays()
{
    Fixture f;
    auto rs = f.codeOrder();
    // Behind the cursor's back: a row of a later page changes, another goes.
    f.otherCopy(QStringLiteral("UPDATE ZipCodeE SET City = 'Changed' WHERE ZipCode = ?"), {codeOf(5000)});
    f.otherCopy(QStringLiteral("DELETE FROM ZipCodeE WHERE ZipCode = ?"), {codeOf(7000)});

    QStringList forward;
    for (; !rs->EOF(); rs->MoveNext())
        forward << rs->field(u"ZipCode"_qs).toString() + u' ' + rs->field(u"City"_qs).toString();
    QCOMPARE(forward.size(), kRows - 1);
    QCOMPARE(rs->RecordCount(), kRows - 1);
    QCOMPARE(forward.at(5000), codeOf(5000) + u" Changed"_qs);
    QCOMPARE(forward.at(6999), codeOf(6999) + u" City "_qs + QString::number(6999 % 97));
    QCOMPARE(forward.at(7000), codeOf(7001) + u" City "_qs + QString::number(7001 % 97));

    QStringList backward;
    for (rs->MoveLast(); !rs->BOF(); rs->MovePrevious())
        backward.prepend(rs->field(u"ZipCode"_qs).toString() + u' ' + rs->field(u"City"_qs).toString());
    QCOMPARE(backward, forward);

    // Two cursors stepping in turn each keep their own place.
    auto a = f.codeOrder();
    auto b = f.codeOrder();
    for (int i = 0; i < 300; ++i) {
        a->MoveNext();
        if (i % 2 == 0)
            b->MoveNext();
    }
    QCOMPARE(a->field(u"ZipCode"_qs).toString(), codeOf(300));
    QCOMPARE(b->field(u"ZipCode"_qs).toString(), codeOf(150));
}

void TestLargeCursor::findsARecordJustAdded()
{
    Fixture f;
    auto rs = f.codeOrder();
    auto add = [&rs](const QString &code, const QString &city) {
        rs->AddNew();
        rs->setField(u"ZipCode"_qs, code);
        rs->setField(u"City"_qs, city);
        rs->Update();
    };
    add(u"99999"_qs, u"New One"_qs);
    add(u"99999"_qs, u"New Two"_qs);
    rs->FindFirst(Criteria().eq(u"ZipCode"_qs, u"99999"_qs));
    QVERIFY(!rs->NoMatch());
    QCOMPARE(rs->field(u"City"_qs).toString(), u"New One"_qs);
    rs->FindFirst(Criteria().eq(u"ZipCode"_qs, u"99999"_qs).eq(u"City"_qs, u"New Two"_qs));
    QCOMPARE(rs->field(u"City"_qs).toString(), u"New Two"_qs);

    // Another copy gives an early row the same code: it stands before the
    // added rows in this cursor, so the find lands on it.
    f.otherCopy(QStringLiteral("UPDATE ZipCodeE SET ZipCode = '99999' WHERE ZipCode = ?"), {codeOf(3)});
    rs->FindFirst(Criteria().eq(u"ZipCode"_qs, u"99999"_qs));
    QCOMPARE(rs->field(u"City"_qs).toString(), u"City 3"_qs);
    rs->MoveNext();
    QCOMPARE(rs->field(u"ZipCode"_qs).toString(), codeOf(4));
}

void TestLargeCursor::labelSeeksSeeOtherCopiesAndAClosedFile()
{
    Fixture f;
    TableRecordset labels(*f.db, QStringLiteral("FormLabel"));
    labels.setIndex(QStringLiteral("ID"));
    labels.Seek(QStringLiteral("="), QStringLiteral("Lang"));
    QCOMPARE(labels.field(u"English"_qs).toString(), u"E"_qs);
    // The kept statement holds nothing on the file between seeks.
    f.otherCopy(QStringLiteral("UPDATE FormLabel SET English = 'O' WHERE ID = 'Lang'"), {});
    labels.Seek(QStringLiteral("="), QStringLiteral("Lang"));
    QCOMPARE(labels.field(u"english"_qs).toString(), u"O"_qs);
    labels.Seek(QStringLiteral("="), QStringLiteral("no such key"));
    QVERIFY(labels.NoMatch());
    QVERIFY_THROWS_EXCEPTION(Error, labels.field(u"English"_qs));

    f.db->close();
    QVERIFY_THROWS_EXCEPTION(Error, labels.Seek(QStringLiteral("="), QStringLiteral("Lang")));
}

QTEST_GUILESS_MAIN(TestLargeCursor)
#include "tst_largecursor.moc"
