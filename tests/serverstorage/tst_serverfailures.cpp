// A database on a server when things go wrong: an unreachable server, a
// refused login, a missing database or table, a statement that runs out of
// time, a connection lost in the middle of a session. Each gives its error
// number with the server's words, never a password; a failed save leaves the
// correction open, and the next action connects again.
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libpq-fe.h>

using namespace engine;
using testsupport::errorOf;
using testsupport::serverAddress;

namespace {

const QString kRolePassword = QStringLiteral("right-horse-battery");

// How long a change may wait for another session's lock before it is told
// 3218: the session's own limit of a few seconds, with room for a loaded
// machine, and well below the 30 s a statement may run.
constexpr int kLockBoundMs = 10000;

// The test server's address with the part after "postgresql://" changed.
QString addressWith(const QString &user, const QString &database, const QString &host = {})
{
    const QString address = serverAddress();
    const qsizetype query = address.indexOf(u'?');
    QStringList parameters = address.mid(query + 1).split(u'&');
    for (QString &p : parameters) {
        if (p.startsWith(QLatin1String("user=")))
            p = QStringLiteral("user=") + user;
        if (!host.isEmpty() && p.startsWith(QLatin1String("host=")))
            p = QStringLiteral("host=") + host;
    }
    return QStringLiteral("postgresql:///%1?%2").arg(database, parameters.join(u'&'));
}

// Another client of the server, holding what it takes until it is destroyed.
struct OtherClient {
    explicit OtherClient(const QString &address) : conn(PQconnectdb(address.toUtf8().constData())) {}
    ~OtherClient() { PQfinish(conn); }
    bool run(const char *sql) const
    {
        PGresult *result = PQexec(conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        return ok;
    }
    PGconn *conn;
};

// The name the sessions a test ends go by: other tests' copies, which may
// run meanwhile, are left alone.
const QString kDropped = QStringLiteral("velmora_dropped");

// Ends every session named kDropped.
void dropSessions(const QString &address)
{
    testsupport::serverExecute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                              "WHERE application_name = '%1'")
                                   .arg(kDropped),
                               address);
}

} // namespace

class TestServerFailures : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_address;

    std::unique_ptr<Recordset> openCodes(Database &db)
    {
        QueryDef q(db, QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode"));
        return q.OpenRecordset();
    }

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_SERVER();
        m_address = testsupport::makeDatabase(serverAddress(), {},
                                              {{"10200", "Bang Rak", "Bangkok", "PO1", {}},
                                               {"50000", "Mueang", "Chiang Mai", "PO2", {}}});
        testsupport::serverExecute(QStringLiteral("DO $$ BEGIN CREATE ROLE velmora_pw LOGIN PASSWORD '%1'; "
                                                  "EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                                       .arg(kRolePassword));
    }

    void openFails_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("says");
        QTest::addRow("no server at the socket")
            << addressWith(QStringLiteral("velmora"), QStringLiteral("velmora_test"), QStringLiteral("/nonexistent"))
            << QString() << int(ErrIo) << "/nonexistent";
        QTest::addRow("no server, password in the address")
            << addressWith(QStringLiteral("velmora"), QStringLiteral("velmora_test"), QStringLiteral("/nonexistent"))
                   + QStringLiteral("&password=Unseen-Secret-1")
            << QString() << int(ErrIo) << "Cannot reach";
        QTest::addRow("wrong password in the address")
            << addressWith(QStringLiteral("velmora_pw"), QStringLiteral("velmora_test")) + QStringLiteral("&password=Unseen-Secret-1")
            << QString() << int(ErrNotValidPassword) << "password authentication failed";
        QTest::addRow("wrong password from the setting")
            << addressWith(QStringLiteral("velmora_pw"), QStringLiteral("velmora_test")) << QStringLiteral("Unseen-Secret-1")
            << int(ErrNotValidPassword) << "velmora_pw";
        QTest::addRow("no password at all") << addressWith(QStringLiteral("velmora_pw"), QStringLiteral("velmora_test"))
                                            << QString() << int(ErrNotValidPassword) << "refused the login";
        QTest::addRow("no such database") << addressWith(QStringLiteral("velmora"), QStringLiteral("no_such_db"))
                                          << QString() << int(ErrServerDatabaseNotFound) << "no_such_db";
    }

    void openFails()
    {
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(int, error);
        QFETCH(QString, says);
        QString description;
        QCOMPARE(errorOf([&] { Database::open(address, password); }, &description), error);
        QVERIFY2(description.contains(says), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1String("Unseen-Secret")), qPrintable(description));
    }

    void passwordSources()
    {
        const QString address = addressWith(QStringLiteral("velmora_pw"), QStringLiteral("velmora_test"));
        // In the address: used, and never in the path the database shows.
        const QString withPassword = address + QStringLiteral("&password=") + kRolePassword;
        auto db = Database::open(withPassword, QString());
        QVERIFY(!db->path().contains(kRolePassword));
        QCOMPARE(db->path(), address);
        // From the setting.
        QVERIFY(Database::open(address, kRolePassword)->onServer());
        // From libpq's password file.
        const QString passFile = m_dir.filePath(QStringLiteral("pgpass"));
        QFile file(passFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("*:*:*:velmora_pw:%1\n").arg(kRolePassword).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        const int error = errorOf([&] { Database::open(address, QString()); });
        qunsetenv("PGPASSFILE");
        QCOMPARE(error, 0);
    }

    void missingTable()
    {
        const QString empty = testsupport::freshServerDatabase();
        auto db = Database::open(empty, QString());
        QString description;
        QCOMPARE(errorOf([&] { openCodes(*db); }, &description), int(ErrTableNotFound));
        QVERIFY(description.contains(QLatin1String("ZipCodeE")));
    }

    // A correction open in the window holds a record lock, never a
    // transaction: the session waits idle while the user types.
    void noTransactionWhileEditing()
    {
        // A name of its own: other tests' copies may be saving meanwhile.
        auto db = Database::open(m_address + QStringLiteral("&application_name=velmora_typing"), QString());
        auto rs = openCodes(*db);
        rs->Edit();
        rs->setField(QStringLiteral("Note"), QStringLiteral("typing"));
        const QString states = testsupport::serverValue(QStringLiteral(
            "SELECT string_agg(state, ',') FROM pg_stat_activity WHERE application_name = 'velmora_typing'"));
        QVERIFY2(!states.isEmpty() && !states.contains(QLatin1String("transaction")), qPrintable(states));
        rs->CancelUpdate();
    }

    // A save stopped by the statement time-out (another client holds the
    // table) fails with 3218 and the server's words, and leaves the
    // correction open; once the table is free the same correction is saved.
    void statementTimeout()
    {
        auto db = Database::open(testsupport::withServerOptions(m_address, QStringLiteral("-c statement_timeout=300")),
                                 QString());
        auto rs = openCodes(*db);
        rs->Edit();
        rs->setField(QStringLiteral("Note"), QStringLiteral("after the wait"));
        {
            OtherClient other(m_address);
            QVERIFY(other.run("BEGIN"));
            QVERIFY(other.run("LOCK TABLE zipcodee IN EXCLUSIVE MODE"));
            QString description;
            QCOMPARE(errorOf([&] { rs->Update(); }, &description), int(ErrBusy));
            QVERIFY2(description.contains(QLatin1String("statement timeout")), qPrintable(description));
            QCOMPARE(rs->editMode(), Recordset::EditMode::Edit);
        }
        rs->Update();
        QCOMPARE(testsupport::readTable(m_address, QStringLiteral("ZipCodeE")).at(0),
                 QStringLiteral("10200|Bang Rak|Bangkok|PO1|after the wait"));
    }

    // Another session holds what a change needs: a row it read with
    // SELECT ... FOR UPDATE, or the whole table, in a transaction it keeps
    // open (someone in psql). Edit, Save and Delete give up after a few
    // seconds with 3218 (the window waits, frozen, meanwhile), well before
    // the statement limit; the correction stays open, and once the other
    // session ended the same action goes through. An address's own
    // lock_timeout is kept.
    void lockWaitIsBounded_data()
    {
        QTest::addColumn<QString>("lock");   // what the other session runs after BEGIN
        QTest::addColumn<QString>("action"); // Edit, Update or Delete
        QTest::addColumn<QString>("options"); // of the address, if any
        QTest::addColumn<int>("boundMs");
        const QString row = QStringLiteral("SELECT * FROM zipcodee WHERE zipcode = '10200' FOR UPDATE");
        const QString table = QStringLiteral("LOCK TABLE zipcodee IN ACCESS EXCLUSIVE MODE");
        QTest::addRow("row held, Save") << row << "Update" << QString() << kLockBoundMs;
        QTest::addRow("row held, Delete") << row << "Delete" << QString() << kLockBoundMs;
        QTest::addRow("table held, Edit") << table << "Edit" << QString() << kLockBoundMs;
        QTest::addRow("the address's own lock_timeout")
            << row << "Update" << QStringLiteral("-c lock_timeout=200") << 2000;
    }

    void lockWaitIsBounded()
    {
        QFETCH(QString, lock);
        QFETCH(QString, action);
        QFETCH(QString, options);
        QFETCH(int, boundMs);
        const QString address =
            testsupport::makeDatabase(serverAddress(), {},
                                      {{"10200", "Bang Rak", "Bangkok", "PO1", {}}, {"50000", "Mueang", "Chiang Mai", "PO2", {}}});
        auto db = Database::open(options.isEmpty() ? address : testsupport::withServerOptions(address, options), QString());
        auto rs = openCodes(*db);
        if (action != QLatin1String("Edit")) {
            rs->Edit();
            rs->setField(QStringLiteral("Postoffice"), QStringLiteral("typed while held"));
        }
        const auto act = [&] {
            if (action == QLatin1String("Edit"))
                rs->Edit();
            else if (action == QLatin1String("Update"))
                rs->Update();
            else
                rs->Delete();
        };
        {
            OtherClient other(address);
            QVERIFY(other.run("BEGIN"));
            QVERIFY(other.run(lock.toUtf8().constData()));
            QElapsedTimer clock;
            clock.start();
            QString description;
            QCOMPARE(errorOf(act, &description), int(ErrBusy));
            QVERIFY2(clock.elapsed() < boundMs, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
            QVERIFY2(description.contains(QLatin1String("lock timeout")), qPrintable(description));
            QCOMPARE(rs->editMode(), action == QLatin1String("Edit") ? Recordset::EditMode::None : Recordset::EditMode::Edit);
            QCOMPARE(rs->field(QStringLiteral("ZipCode")).toString(), QStringLiteral("10200"));
        }
        // The other session ended: the same action goes through.
        act();
        const QStringList rows = testsupport::readTable(address, QStringLiteral("ZipCodeE"));
        if (action == QLatin1String("Delete")) {
            QCOMPARE(rows, QStringList{QStringLiteral("50000|Mueang|Chiang Mai|PO2|<null>")});
        } else if (action == QLatin1String("Update")) {
            QCOMPARE(rows.at(0), QStringLiteral("10200|Bang Rak|Bangkok|typed while held|<null>"));
        } else {
            QCOMPARE(rs->editMode(), Recordset::EditMode::Edit);
            rs->CancelUpdate();
        }
    }

    // The server ends the session (a restart, a network break): the next
    // read connects again, and a correction open across the break is saved
    // with its lock taken again.
    void lostSession()
    {
        auto db = Database::open(m_address + QStringLiteral("&application_name=") + kDropped, QString());
        auto rs = openCodes(*db);
        rs->Edit();
        rs->setField(QStringLiteral("Postoffice"), QStringLiteral("kept"));
        dropSessions(m_address);

        auto again = openCodes(*db);
        QCOMPARE(again->RecordCount(), 2);
        auto other = Database::open(m_address, QString());
        QVERIFY(other->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1)); // taken again
        rs->Update();
        QCOMPARE(testsupport::readTable(m_address, QStringLiteral("ZipCodeE")).at(0).section(u'|', 3, 3),
                 QStringLiteral("kept"));
        QVERIFY(!other->locks().isLockedElsewhere(QStringLiteral("ZipCodeE"), 1));
    }

    // While the session was gone another copy took the row: the save is
    // refused with 3260 and the correction stays open until it is free.
    void lockTakenWhileSessionWasGone()
    {
        auto db = Database::open(m_address + QStringLiteral("&application_name=") + kDropped, QString());
        auto rs = openCodes(*db);
        rs->Edit();
        rs->setField(QStringLiteral("Postoffice"), QStringLiteral("second"));
        dropSessions(m_address);
        const int owner = 0;
        auto other = Database::open(m_address, QString());
        QVERIFY(other->locks().tryLock(QStringLiteral("ZipCodeE"), 1, &owner));

        QCOMPARE(errorOf([&] { rs->Update(); }), int(ErrRecordLocked));
        QCOMPARE(rs->editMode(), Recordset::EditMode::Edit);
        other->locks().unlock(QStringLiteral("ZipCodeE"), 1, &owner);
        rs->Update();
        QCOMPARE(testsupport::readTable(m_address, QStringLiteral("ZipCodeE")).at(0).section(u'|', 3, 3),
                 QStringLiteral("second"));
    }
};

QTEST_GUILESS_MAIN(TestServerFailures)
#include "tst_serverfailures.moc"
