// Server addresses: which paths name a server, and the password taken out
// of everything that may be saved or shown.
#include "engine/ServerAddress.h"
#include "serverstorage/ServerStatement.h"

#include <QtTest>

using namespace engine;

class TestServerAddress : public QObject {
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("server");
        QTest::addRow("uri") << "postgresql://host/db" << true;
        QTest::addRow("short uri") << "postgres:///db?host=/tmp" << true;
        QTest::addRow("file") << "/home/u/Velmora.mdb" << false;
        QTest::addRow("relative file named like one") << "postgresql:/x.mdb" << false;
        QTest::addRow("letter case differs") << "PostgreSQL://host/db" << false;
        QTest::addRow("key words") << "host=server dbname=db" << false;
    }
    void kinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, server);
        QCOMPARE(isServerAddress(path), server);
    }

    void passwords_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("password");
        QTest::addRow("none") << "postgresql://u@host/db?sslmode=require" << "postgresql://u@host/db?sslmode=require"
                              << "";
        QTest::addRow("after the user") << "postgresql://u:s3cr%40t@host:5433/db" << "postgresql://u@host:5433/db"
                                        << "s3cr@t";
        QTest::addRow("as a parameter") << "postgresql://host/db?sslmode=verify-full&password=p%26w&user=u"
                                        << "postgresql://host/db?sslmode=verify-full&user=u" << "p&w";
        QTest::addRow("only parameter") << "postgres:///db?password=x" << "postgres:///db" << "x";
        QTest::addRow("parameter wins") << "postgresql://u:one@h/db?password=two" << "postgresql://u@h/db" << "two";
        QTest::addRow("colon in the path") << "postgresql://h/db?options=-c%20a%3Ab" << "postgresql://h/db?options=-c%20a%3Ab"
                                           << "";
        QTest::addRow("'@' after the host") << "postgresql://h:5432/db?application_name=a@b"
                                            << "postgresql://h:5432/db?application_name=a@b" << "";
        QTest::addRow("a file stays as it is") << "/srv/u:p@x.mdb" << "/srv/u:p@x.mdb" << "";
    }
    void passwords()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QFETCH(QString, password);
        QCOMPARE(withoutPassword(address), shown);
        QCOMPARE(passwordIn(address), password);

        // The start-up: the address saved without it, the setting used only
        // when the address has none.
        QString saved = address;
        const QString used = takeServerPassword(saved, QStringLiteral("from-setting"));
        QCOMPARE(saved, shown);
        QCOMPARE(used, password.isEmpty() ? QStringLiteral("from-setting") : password);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("server");
        QTest::addRow("bare") << "SELECT a FROM t WHERE b = ? AND c = ?" << QByteArray("SELECT a FROM t WHERE b = $1 AND c = $2");
        QTest::addRow("numbered, then bare") << "INSERT INTO t SELECT ?2, ?1, ?" << QByteArray("INSERT INTO t SELECT $2, $1, $3");
        QTest::addRow("quoted text kept") << "SELECT '?' || \"Name\" FROM \"ZipCodeE\" WHERE x = ?"
                                          << QByteArray("SELECT '?' || \"name\" FROM \"zipcodee\" WHERE x = $1");
        QTest::addRow("doubled quotes") << "SELECT 'it''s ?', ?" << QByteArray("SELECT 'it''s ?', $1");
        QTest::addRow("comment kept") << "SELECT ? -- what?\n, ?" << QByteArray("SELECT $1 -- what?\n, $2");
    }
    void placeholders()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, server);
        QCOMPARE(server::serverSql(sql), server);
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
