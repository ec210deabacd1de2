// The tools on a server: velmora-mkdb fills a database there from data/, and
// velmora-copydb moves every row of a file to a server and back, row ids and
// labels included, never over rows that are there already.
#include "engine/Database.h"
#include "engine/Recordset.h"
#include "engine/QueryDef.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

namespace {

// Result of one tool run; exitCode stays -1 and output stays empty when run gives up, so a timeout
// never equals an expected exit code.
struct Run {
    int exitCode = -1;
    QString output;
};

// Runs a tool and waits up to 300000 ms (five minutes); if it fails to start or doesn't finish in
// time, waitForFinished returns false and a default Run comes back.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    // Merged channels let the tests find a message whether the tool writes it to standard output
    // or to standard error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(300000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Every row of every table with its row id, in row id order.
QStringList allRows(const QString &path)
{
    auto db = Database::open(path, testsupport::password());
    QStringList lines;
    for (const QString &table : {QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel")}) {
        const QStringList columns = db->columns(table);
        // Column 0 of each result is rowid, so the loop below runs from 0 to columns.size()
        // inclusive; with five columns a line is the table name, the row id, then five cells.
        Statement st = db->prepare(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                       .arg(columns.join(QStringLiteral(", ")), table));
        while (st.step()) {
            QStringList cells{table};
            for (int c = 0; c <= columns.size(); ++c)
                cells << (st.isNull(c) ? QStringLiteral("<null>") : st.value(c).toString());
            lines << cells.join(u'|');
        }
    }
    return lines;
}

} // namespace

class TestServerTools : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_SERVER();
        QVERIFY(m_dir.isValid());
    }

    // Builds a file from data/ as the reference, then the same data on a fresh server database,
    // which must report it was created and hold the file's rows under the same row ids. A second
    // run on that server must succeed, report that it kept the database, and leave FormLabel with
    // the file's row count, so nothing was added twice.
    void builderFillsAServerOnce()
    {
        const QString file = m_dir.filePath(QStringLiteral("shipped.mdb"));
        const QString data = QStringLiteral(VELMORA_SOURCE_DIR "/data");
        QCOMPARE(run(QStringLiteral(VELMORA_MKDB), {data, file}).exitCode, 0);
        const QString server = testsupport::freshServerDatabase();
        const Run made = run(QStringLiteral(VELMORA_MKDB), {data, server});
        QCOMPARE(made.exitCode, 0);
        QVERIFY2(made.output.contains(QLatin1String("created")), qPrintable(made.output));
        QCOMPARE(allRows(server), allRows(file));

        const Run again = run(QStringLiteral(VELMORA_MKDB), {data, server});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.output.contains(QLatin1String("kept")), qPrintable(again.output));
        QCOMPARE(Database::open(server, QString())->rowCount(QStringLiteral("FormLabel")),
                 Database::open(file, testsupport::password())->rowCount(QStringLiteral("FormLabel")));
    }

    void copiesThereAndBack()
    {
        const QList<testsupport::ZipRow> rows{{"10200", "Bang Rak", "Bangkok", "PO1", {}},
                                              {"10300", "Dusit", "Bangkok", "PO2", "n"},
                                              {"50000", "Mueang", "Chiang Mai", {}, ""},
                                              {"83150", QString::fromUtf8("ตะกั่วป่า"), "Phang-nga", "O'PO", {}}};
        // The same four rows go into both tables, with Thai text, an apostrophe, NULL (the {}
        // cells) and an empty note.
        const QString file = testsupport::makeDatabase(m_dir.filePath(QStringLiteral("from.mdb")), rows, rows);
        {
            // Gaps in the row ids: they must stay where they are.
            auto db = Database::open(file, testsupport::password());
            // After these two statements ZipCodeE holds ids 1, 3, 4 and ZipCode holds 1, 2, 4,
            // 900.
            db->execute(QStringLiteral("DELETE FROM ZipCodeE WHERE rowid = 2"));
            db->execute(QStringLiteral("UPDATE ZipCode SET rowid = 900 WHERE rowid = 3"));
        }
        const QStringList original = allRows(file);

        const QString server = testsupport::freshServerDatabase();
        const Run there = run(QStringLiteral(VELMORA_COPYDB), {file, server});
        QCOMPARE(there.exitCode, 0);
        // Four rows less the one deleted leaves three in ZipCodeE, and the tool's report must name
        // that count.
        QVERIFY2(there.output.contains(QLatin1String("3 ZipCodeE")), qPrintable(there.output));
        QCOMPARE(allRows(server), original);

        const QString back = m_dir.filePath(QStringLiteral("back.mdb"));
        QCOMPARE(run(QStringLiteral(VELMORA_COPYDB), {server, back}).exitCode, 0);
        QCOMPARE(allRows(back), original);

        // A row added on the server takes an id after the copied ones.
        auto db = Database::open(server, QString());
        QueryDef q(*db, QStringLiteral("SELECT * FROM ZipCode order by ZipCode"));
        auto rs = q.OpenRecordset();
        rs->AddNew();
        rs->setField(QStringLiteral("ZipCode"), QStringLiteral("99999"));
        rs->Update();
        // Section 1 of the line is the row id and section 0 the table name; the largest copied id
        // is 900, so the new row must get 901.
        QCOMPARE(allRows(server).filter(QStringLiteral("|99999|")).value(0).section(u'|', 1, 1), QStringLiteral("901"));
    }

    // The server target gets one row of its own and the file gets one ZipCodeE row; each copy
    // direction must fail with exit code 1 and its own message, and the refused copy must leave
    // the server's rows as they were.
    void refusesATargetWithRows()
    {
        const QString file = testsupport::makeDatabase(m_dir.filePath(QStringLiteral("full.mdb")), {},
                                                       {{"10200", "Bang Rak", "Bangkok", "PO1", {}}});
        const QString server = testsupport::makeDatabase(testsupport::serverAddress(), {},
                                                         {{"1", "kept", "kept", {}, {}}});
        const QStringList before = allRows(server);
        const Run onServer = run(QStringLiteral(VELMORA_COPYDB), {file, server});
        QCOMPARE(onServer.exitCode, 1);
        QVERIFY2(onServer.output.contains(QLatin1String("already holds rows")), qPrintable(onServer.output));
        QCOMPARE(allRows(server), before);

        const Run onFile = run(QStringLiteral(VELMORA_COPYDB), {server, file});
        QCOMPARE(onFile.exitCode, 1);
        QVERIFY2(onFile.output.contains(QLatin1String("exists")), qPrintable(onFile.output));
    }

    void passwordNeverShown()
    {
        // The address carries a password and a host given as a folder path that doesn't exist;
        // both tools must exit with 1, report error 3043 and print no part of the password.
        const QString address =
            testsupport::freshServerDatabase() + QStringLiteral("&password=Unseen-Secret-2&host=/nonexistent");
        const QString file = testsupport::makeDatabase(m_dir.filePath(QStringLiteral("source.mdb")), {}, {});
        const Run copy = run(QStringLiteral(VELMORA_COPYDB), {file, address});
        QCOMPARE(copy.exitCode, 1);
        QVERIFY2(copy.output.contains(QLatin1String("3043")), qPrintable(copy.output));
        QVERIFY(!copy.output.contains(QLatin1String("Unseen-Secret")));
        const Run make = run(QStringLiteral(VELMORA_MKDB), {QStringLiteral(VELMORA_SOURCE_DIR "/data"), address});
        QCOMPARE(make.exitCode, 1);
        QVERIFY2(make.output.contains(QLatin1String("3043")), qPrintable(make.output));
        QVERIFY(!make.output.contains(QLatin1String("Unseen-Secret")));
    }
};

QTEST_GUILESS_MAIN(TestServerTools)
#include "tst_servertools.moc"
