// velmora find and velmora check, run as a user runs them: the program
// itself, no display, on the shipped postal codes.
#include "app/ProgramRun.h"
#include "places/PlacesFixture.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

// Runs the program's find and check commands as child processes against one database that
// initTestCase builds and every test shares, then compares their exit codes, standard output and
// standard error.
class TestPlaceCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void json();
    void theSettingsDatabase();

private:
    // status stays -1 unless runProgram reports a status; out holds standard output decoded as
    // UTF-8, so Thai results compare as text.
    struct Run {
        int status = -1;
        QString out, err;
    };
    // With no home given, the run uses the temporary folder as home, so settings from the account
    // running the test are not read.
    Run run(const QStringList &arguments, const QByteArray &input = {}, const QString &home = {});

    QTemporaryDir m_dir;
    QString m_path;
};

void TestPlaceCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // m_path keeps the path makeDatabase returns, and commands() and json() pass it with
    // --database.
    m_path = makeDatabase(m_dir.filePath(QStringLiteral("shipped.mdb")), shippedRows(false), shippedRows(true));
}

TestPlaceCommand::Run TestPlaceCommand::run(const QStringList &arguments, const QByteArray &input, const QString &home)
{
    const ProgramRun r = runProgram(arguments, input, home.isEmpty() ? m_dir.path() : home);
    return {r.status, QString::fromUtf8(r.out), r.err};
}

void TestPlaceCommand::commands_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "--database FILE"; "@" is the first argument
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // of standard output
    QTest::addColumn<QString>("error");     // a part of standard error

    // The rows set the exit codes: find gives 0 for matches, 1 for none and 2 for bad usage; check
    // gives 0 when the address agrees, 1 for corrected, choose or unknown, and 2 for bad usage; a
    // database that cannot be read gives 3.
    const QStringList none;
    QTest::addRow("find: several names")
        << QStringList{"find", "Suthep", "Chiang", "Mai"} << QByteArray() << 0
        << QStringList{"50200\tSuthep\tMueang Chiang Mai\tChiang Mai"} << "";
    QTest::addRow("find: in Thai") << QStringList{"find", "--language", "th", "Suthep Chiang Mai"} << QByteArray() << 0
                                   << QStringList{"50200\tสุเทพ\tเมืองเชียงใหม่\tเชียงใหม่"} << "";
    QTest::addRow("find: Thai typed, Thai shown") << QStringList{"find", "ต.หนองปรือ", "อ.บางละมุง"} << QByteArray() << 0
                                                 << QStringList{"20150\tหนองปรือ\tบางละมุง\tชลบุรี"} << "";
    // With --limit 2 only two lines come out, and the Mueang district rows come first even though
    // the query was Korat.
    QTest::addRow("find: limit, the seat first") << QStringList{"find", "--limit", "2", "Korat"} << QByteArray() << 0
                                                 << QStringList{"30000\tBan Ko\tMueang Nakhon Ratchasima\tNakhon Ratchasima",
                                                                "30000\tBan Mai\tMueang Nakhon Ratchasima\tNakhon Ratchasima"}
                                                 << "";
    QTest::addRow("find: nothing") << QStringList{"find", "Xyzzyq"} << QByteArray() << 1 << none << "";
    QTest::addRow("find: no text") << QStringList{"find"} << QByteArray() << 2 << none << "no text to find";
    QTest::addRow("find: bad limit") << QStringList{"find", "--limit", "0", "Suthep"} << QByteArray() << 2 << none
                                     << "--limit";
    QTest::addRow("find: bad language") << QStringList{"find", "--language", "fr", "Suthep"} << QByteArray() << 2 << none
                                        << "--language takes en or th";
    QTest::addRow("find: unknown option") << QStringList{"find", "--frobnicate", "Suthep"} << QByteArray() << 2 << none
                                          << "frobnicate";

    QTest::addRow("check: agrees") << QStringList{"check", "99 Moo 5 Suthep, Mueang Chiang Mai, Chiang Mai 50200"}
                                   << QByteArray() << 0
                                   << QStringList{"agrees", "99 Moo 5 Suthep, Mueang Chiang Mai, Chiang Mai 50200"} << "";
    // The misspelled subdistrict and the wrong postal code are both replaced, and the corrected
    // code stays in Thai digits as it was typed.
    QTest::addRow("check: corrected") << QStringList{"check", "ต.สุเทพพ อ.เมือง จ.เชียงใหม่ ๕๐๑๐๐"} << QByteArray() << 1
                                      << QStringList{"corrected", "ต.สุเทพ อ.เมือง จ.เชียงใหม่ ๕๐๒๐๐"} << "";
    QTest::addRow("check: in English") << QStringList{"check", "--language", "en", "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200"}
                                       << QByteArray() << 0
                                       << QStringList{"agrees", "Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200"}
                                       << "";
    // "-" reads the address from standard input. The lines around the address come back unchanged,
    // and only the address line gets the postal code added.
    QTest::addRow("check: standard input, lines kept")
        << QStringList{"check", "-"} << QByteArray("นายสมชาย ใจดี\n99/1 ถนนห้วยแก้ว\nต.สุเทพ อ.เมือง จ.เชียงใหม่\nโทร 0812345678\n")
        << 1 << QStringList{"corrected", "นายสมชาย ใจดี", "99/1 ถนนห้วยแก้ว", "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200", "โทร 0812345678"}
        << "";
    // Two districts have a subdistrict of this name, so each one is printed on its own "- " line,
    // in full words with its postal code.
    QTest::addRow("check: choose") << QStringList{"check", "ต.หนองปรือ จ.ชลบุรี"} << QByteArray() << 1
                                   << QStringList{"choose", "ต.หนองปรือ จ.ชลบุรี",
                                                  "- ตำบลหนองปรือ อำเภอบางละมุง จังหวัดชลบุรี 20150",
                                                  "- ตำบลหนองปรือ อำเภอพนัสนิคม จังหวัดชลบุรี 20140"}
                                   << "";
    QTest::addRow("check: unknown") << QStringList{"check", "hello world"} << QByteArray() << 1
                                    << QStringList{"unknown", "hello world"} << "";
    QTest::addRow("check: two addresses") << QStringList{"check", "Suthep", "Chiang Mai"} << QByteArray() << 2 << none
                                          << "one argument";
    // 20000 bytes on standard input go past what the command accepts, so it ends with status 2
    // before any lookup.
    QTest::addRow("check: longer than any address")
        << QStringList{"check", "-"} << QByteArray(20000, 'x') << 2 << none << "longer than any address";
    // This row names its own --database, so the default is not appended; "@" becomes the temporary
    // folder, where no none.mdb exists.
    QTest::addRow("no database") << QStringList{"find", "--database", "@/none.mdb", "Suthep"} << QByteArray() << 3 << none
                                 << "cannot be read";
}

void TestPlaceCommand::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    // Every "@" in an argument becomes the temporary folder's path before the run.
    for (QString &a : arguments)
        a.replace(u'@', m_dir.path());
    if (!arguments.contains(QStringLiteral("--database")))
        arguments << QStringLiteral("--database") << m_path;
    const Run r = run(arguments, input);
    QCOMPARE(r.status, status);
    QStringList out = r.out.split(u'\n');
    // A final newline leaves an empty last piece after the split. For empty output the only piece
    // is empty, so this check passes in both cases.
    QCOMPARE(out.takeLast(), QString()); // every line ends
    if (r.out.isEmpty())
        out.clear();
    QCOMPARE(out, lines);
    // An empty expected error means standard error must be completely empty, not just free of some
    // message.
    if (error.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
}

void TestPlaceCommand::json()
{
    // "Chiang Mia" is misspelled on purpose; total counts every match while places holds only
    // three, so total > 3 shows that the limit cut the list.
    Run r = run({QStringLiteral("find"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("3"),
                 QStringLiteral("--database"), m_path, QStringLiteral("Chiang Mia")});
    QCOMPARE(r.status, 0);
    QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value(u"language").toString(), QStringLiteral("en"));
    QVERIFY(o.value(u"total").toInt() > 3);
    QJsonArray places = o.value(u"places").toArray();
    QCOMPARE(places.size(), 3);
    QCOMPARE(places.at(0)[u"district"].toString(), QStringLiteral("Mueang Chiang Mai"));
    QCOMPARE(places.at(0)[u"guess"].toBool(), true);

    // Thai input makes the reply language th, and missing names the parts the input left out: the
    // district and the postal code.
    r = run({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("--database"), m_path,
             QStringLiteral("ต.หนองปรือ จ.ชลบุรี")});
    QCOMPARE(r.status, 1);
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value(u"verdict").toString(), QStringLiteral("choose"));
    QCOMPARE(o.value(u"language").toString(), QStringLiteral("th"));
    QCOMPARE(o.value(u"missing").toArray(), (QJsonArray{"district", "code"}));
    places = o.value(u"places").toArray();
    QCOMPARE(places.size(), 2);
    QCOMPARE(places.at(1)[u"code"].toString(), QStringLiteral("20140"));
    QCOMPARE(places.at(1)[u"address"].toString(), QStringLiteral("ต.หนองปรือ อ.พนัสนิคม จ.ชลบุรี 20140"));

    // The province given does not fit the subdistrict and district, so wrong names it and the
    // corrected address takes Chiang Mai.
    r = run({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("--database"), m_path,
             QStringLiteral("Suthep, Mueang Chiang Mai, Lamphun 50200")});
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value(u"verdict").toString(), QStringLiteral("corrected"));
    QCOMPARE(o.value(u"wrong").toArray(), QJsonArray{"province"});
    QCOMPARE(o.value(u"address").toString(), QStringLiteral("Suthep, Mueang Chiang Mai, Chiang Mai 50200"));
}

void TestPlaceCommand::theSettingsDatabase()
{
    // Without --database: the file the setting DataBaseZ names, as the program opens it.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A fresh home with only a Velmora.conf whose [Settings] group sets DataBaseZ to the shared
    // database; the run gets no --database argument.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".config/Velmora"))));
    QFile conf(home.filePath(QStringLiteral(".config/Velmora/Velmora.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Settings]\nDataBaseZ=" + m_path.toUtf8() + "\n");
    conf.close();
    const Run r = run({QStringLiteral("find"), QStringLiteral("Hatyai"), QStringLiteral("--limit"), QStringLiteral("1")}, {},
                      home.path());
    // Standard error must be empty, and the output must be exactly one line ending in a newline,
    // because --limit 1 allows only one match.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QStringLiteral("90110\tHat Yai\tHat Yai\tSongkhla\n"));
}

QTEST_GUILESS_MAIN(TestPlaceCommand)
#include "tst_placecommand.moc"
