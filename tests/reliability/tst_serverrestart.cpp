// The database server stopped and started again in the middle of a session:
// while it is down every action says so (3043) and a correction being saved
// stays open; once it is back the next action connects again, the record
// lock is taken again, and the correction is saved. Nothing saved before the
// stop is lost. Runs a private cluster of its own, so that stopping it
// troubles no other test.
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QtTest>

using namespace engine;
using testsupport::errorOf;

namespace {

QString codeOf(Recordset &rs)
{
    return rs.field(QStringLiteral("Postoffice")).toString();
}

} // namespace

class TestServerRestart : public QObject {
    Q_OBJECT

    testsupport::PrivateCluster m_cluster{QStringLiteral("/tmp/velmora-restart-XXXXXX")};
    QString m_address;

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_SERVER(); // the scripts that start the test server start this one too
        QVERIFY(m_cluster.start());
        m_address = m_cluster.address();
        qputenv("VELMORA_TEST_PG", m_address.toUtf8()); // makeDatabase's server is this one
        m_address = testsupport::makeDatabase(m_address, {},
                                              {{"10200", "Bang Rak", "Bangkok", "PO1", {}},
                                               {"50000", "Mueang", "Chiang Mai", "PO2", {}}});
    }

    void stoppedAndStartedDuringASession()
    {
        auto db = Database::open(m_address, QString());
        QueryDef q(*db, QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode"));
        auto rs = q.OpenRecordset();
        rs->Edit();
        rs->setField(QStringLiteral("Postoffice"), QStringLiteral("saved before"));
        rs->Update();
        rs->Edit();
        rs->setField(QStringLiteral("Postoffice"), QStringLiteral("saved after"));

        QVERIFY(m_cluster.stop());
        QString description;
        QCOMPARE(errorOf([&] { rs->Update(); }, &description), int(ErrIo));
        QVERIFY2(!description.isEmpty(), "the server's words");
        QCOMPARE(rs->editMode(), Recordset::EditMode::Edit);
        QCOMPARE(errorOf([&] { QueryDef(*db, QStringLiteral("SELECT * FROM ZipCodeE")).OpenRecordset(); }), int(ErrIo));

        QVERIFY(m_cluster.start());
        // The next action connects again; the correction's lock comes back with it.
        QCOMPARE(QueryDef(*db, QStringLiteral("SELECT * FROM ZipCodeE")).OpenRecordset()->RecordCount(), 2);
        auto other = Database::open(m_address, QString());
        QVERIFY(other->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1));
        rs->Update();
        QCOMPARE(codeOf(*rs), QStringLiteral("saved after"));
        rs->MoveNext();
        QCOMPARE(codeOf(*rs), QStringLiteral("PO2"));

        QueryDef again(*other, QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode"));
        auto fresh = again.OpenRecordset();
        QCOMPARE(codeOf(*fresh), QStringLiteral("saved after"));
        QVERIFY(!other->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1));
    }
};

QTEST_GUILESS_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
