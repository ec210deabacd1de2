// A server as an office sets one up: a login role with a password that owns
// its database, filled by velmora-mkdb, reached over TLS with
// sslmode=verify-full. The test cluster serves TLS on 127.0.0.1 with a
// certificate for localhost and 127.0.0.1 from an authority made for the test
// run (scripts/pgcluster.sh). verify-full passes with that authority's root
// certificate, given in the address or as ~/.postgresql/root.crt, and with
// nothing else: another authority's root, no root at all, or a host name the
// certificate does not give are a server out of reach (3043) with libpq's
// words.
#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
using testsupport::errorOf;

namespace {

QString tlsAddress()
{
    return QString::fromLocal8Bit(qgetenv("VELMORA_TEST_PG_TLS"));
}

QString rootCertificate(const QString &which)
{
    if (which == QLatin1String("own"))
        return QString::fromLocal8Bit(qgetenv("VELMORA_TEST_PG_TLS_ROOT"));
    if (which == QLatin1String("other"))
        return QString::fromLocal8Bit(qgetenv("VELMORA_TEST_PG_TLS_OTHER"));
    return {};
}

// The TLS address with the host `host` (reached at 127.0.0.1 whatever its name) and verify-full.
QString verifyFull(const QString &host)
{
    QString address = tlsAddress();
    address.replace(QStringLiteral("@127.0.0.1:"), QLatin1Char('@') + host + QLatin1Char(':'));
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost"))
        address += QStringLiteral("&hostaddr=127.0.0.1");
    return address + QStringLiteral("&sslmode=verify-full");
}

// The office role's password, from the password file the address names.
QString officePassword()
{
    const QString address = tlsAddress();
    QFile file(address.mid(address.indexOf(QLatin1String("passfile=")) + 9).section(u'&', 0, 0));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no password file)");
    return QString::fromUtf8(file.readAll().trimmed()).section(u':', 4);
}

// The office's database as the cluster's superuser sees it, through the socket.
QString officeAsSuperuser()
{
    return testsupport::serverAddress().replace(QStringLiteral("/velmora_test?"), QStringLiteral("/velmora_office?"));
}

// HOME set to a folder of the test's own while it lives, so that the
// account's own ~/.postgresql never plays in.
class TemporaryHome {
public:
    TemporaryHome() : m_saved(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(m_dir.path())); }
    ~TemporaryHome() { qputenv("HOME", m_saved); }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    bool holdRoot(const QString &certificate)
    {
        return QDir(m_dir.path()).mkpath(QStringLiteral(".postgresql"))
               && QFile::copy(certificate, m_dir.filePath(QStringLiteral(".postgresql/root.crt")));
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

} // namespace

class TestServerTls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_SERVER();
        if (tlsAddress().isEmpty())
            QSKIP("VELMORA_TEST_PG_TLS is not set: the test server serves no TLS (scripts/pgcluster.sh starts one that does)");
        QVERIFY(QFile::exists(rootCertificate(QStringLiteral("own"))));
        QVERIFY(QFile::exists(rootCertificate(QStringLiteral("other"))));
    }

    void verifyFullNeedsTheRoot_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("root");  // own, other or none
        QTest::addColumn<bool>("inHome");   // ~/.postgresql/root.crt, else sslrootcert=
        QTest::addColumn<QString>("says");  // empty: it opens
        QTest::addRow("own root in the address") << "127.0.0.1" << "own" << false << "";
        QTest::addRow("own root in ~/.postgresql") << "localhost" << "own" << true << "";
        QTest::addRow("another authority's root in the address") << "localhost" << "other" << false
                                                                  << "certificate verify failed";
        QTest::addRow("another authority's root in ~/.postgresql") << "127.0.0.1" << "other" << true
                                                                    << "certificate verify failed";
        QTest::addRow("no root certificate") << "localhost" << "none" << true << "root.crt";
        QTest::addRow("a host name the certificate does not give") << "velmora-db.invalid" << "own" << false
                                                                     << "does not match host name";
    }

    void verifyFullNeedsTheRoot()
    {
        QFETCH(QString, host);
        QFETCH(QString, root);
        QFETCH(bool, inHome);
        QFETCH(QString, says);
        TemporaryHome home;
        QString address = verifyFull(host);
        if (root != QLatin1String("none")) {
            if (inHome)
                QVERIFY(home.holdRoot(rootCertificate(root)));
            else
                address += QStringLiteral("&sslrootcert=") + rootCertificate(root);
        }
        QString description;
        std::unique_ptr<Database> db;
        const int error = errorOf([&] { db = Database::open(address, QString()); }, &description);
        if (says.isEmpty()) {
            QCOMPARE(error, 0);
            QVERIFY(db->onServer());
            return;
        }
        QCOMPARE(error, int(ErrIo));
        QVERIFY2(description.contains(QLatin1String("Cannot reach the database server")), qPrintable(description));
        QVERIFY2(description.contains(says), qPrintable(description));
        QVERIFY2(!description.contains(officePassword()), qPrintable(description));
    }

    // The README's steps: the login role fills the database it owns with
    // velmora-mkdb over verify-full; the tables are the server's lower-case
    // names, owned by that role; a copy reads and saves over the same TLS.
    void officeSetUp()
    {
        testsupport::serverExecute(QStringLiteral("DROP TABLE IF EXISTS zipcode, zipcodee, formlabel"), officeAsSuperuser());
        TemporaryHome home;
        QVERIFY(home.holdRoot(rootCertificate(QStringLiteral("own"))));
        const QString address = verifyFull(QStringLiteral("localhost"));
        QProcess mkdb;
        mkdb.setProcessChannelMode(QProcess::MergedChannels);
        mkdb.start(QStringLiteral(VELMORA_MKDB), {QStringLiteral(VELMORA_SOURCE_DIR "/data"), address});
        QVERIFY(mkdb.waitForFinished(120000));
        const QString said = QString::fromUtf8(mkdb.readAll());
        QVERIFY2(mkdb.exitCode() == 0 && said.contains(QLatin1String("created")), qPrintable(said));

        QCOMPARE(testsupport::serverValue(QStringLiteral("SELECT string_agg(tablename || ':' || tableowner, ',' "
                                                         "ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'"),
                                          officeAsSuperuser()),
                 QStringLiteral("formlabel:velmora_office,zipcode:velmora_office,zipcodee:velmora_office"));

        auto db = Database::open(address, QString());
        QVERIFY(db->rowCount(QStringLiteral("ZipCode")) > 1000);
        QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE order by ZipCode"));
        auto rs = query.OpenRecordset();
        rs->Edit();
        rs->setField(QStringLiteral("Postoffice"), QStringLiteral("over TLS"));
        rs->Update();
        QCOMPARE(testsupport::serverValue(QStringLiteral("SELECT count(*) FROM zipcodee WHERE postoffice = 'over TLS'"),
                                          officeAsSuperuser()),
                 QStringLiteral("1"));
        // The copy's session is the office role's, and encrypted.
        QCOMPARE(testsupport::serverValue(QStringLiteral("SELECT string_agg(DISTINCT s.ssl::text, ',') FROM pg_stat_ssl s "
                                                         "JOIN pg_stat_activity a USING (pid) "
                                                         "WHERE a.usename = 'velmora_office'")),
                 QStringLiteral("true"));
    }
};

QTEST_GUILESS_MAIN(TestServerTls)
#include "tst_servertls.moc"
