// What the file, its journal and its side files give away, and that the
// password shows up in no message, no error text and no settings file.
#include "platform/ProgramState.h"
#include "filestorage/FileStorage.h"
#include "platform/Settings.h"
#include "app/Main.h"
#include "platform/DatabaseFile.h"
#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "engine/Error.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "engine/Recordset.h"
#include "repair/Salvage.h"
#include "engine/Schema.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/FrameFixture.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace testsupport;

namespace {

// Texts that must not be readable in any file the engine writes.
const QStringList kSecrets{QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel"), QStringLiteral("CREATE TABLE"),
                           QStringLiteral("SQLite format 3"), QStringLiteral("Silom Road"), QStringLiteral("สีลม-บางรัก"),
                           QStringLiteral("corrected-แก้ไข"), QStringLiteral("in-flight-ระหว่างทาง")};

// Each secret is searched as UTF-8 and as UTF-16 in host byte order. The first one found is
// returned, with a suffix for UTF-16. An empty string means none was found.
QString firstSecretIn(const QByteArray &bytes)
{
    for (const QString &s : kSecrets) {
        if (bytes.contains(s.toUtf8()))
            return s;
        const QByteArray utf16(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        if (bytes.contains(utf16))
            return s + QStringLiteral(" (UTF-16)");
    }
    return {};
}

// A distinctive password: quotes, Thai, and a piece that no text has by chance.
const QString kPassword = QStringLiteral("Pw'ลับสุดยอด\"x9Q7-๑๒๓");

// Creates the file under pw, builds the schema and inserts 300 rows with long notes in one
// committed transaction. It returns path so the call can sit in an initialiser.
QString createWith(const QString &path, const QString &pw)
{
    auto db = engine::Database::create(path, pw);
    engine::WriteTransaction tx(*db);
    engine::schema::create(*db);
    engine::Statement insert = db->prepare(QStringLiteral("INSERT INTO ZipCodeE (ZipCode, City, State, Note) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < 300; ++i) {
        insert.reset();
        insert.bind(1, QString::number(10000 + i)).bind(2, QStringLiteral("City %1").arg(i)).bind(3, QStringLiteral("State"));
        insert.bind(4, QStringLiteral("note %1 with enough text to fill a few pages of the file").arg(i));
        insert.run();
    }
    tx.commit();
    return path;
}

} // namespace

class TstSecurity : public QObject {
    Q_OBJECT

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    // Fifty rows carrying Latin and Thai secrets are added through a recordset and then one row is
    // corrected. The recordset's scope closes before the file is read.
    void fileAndJournalGiveNothingAway()
    {
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath(QStringLiteral("sec.mdb")), {}, {});
        auto db = engine::Database::open(path, password());
        {
            engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY ZipCode"));
            auto rs = query.OpenRecordset();
            for (int i = 0; i < 50; ++i) {
                rs->AddNew();
                rs->setField(QStringLiteral("ZipCode"), QString::number(10500 + i));
                rs->setField(QStringLiteral("City"), QStringLiteral("Silom Road"));
                rs->setField(QStringLiteral("State"), QStringLiteral("สีลม-บางรัก"));
                rs->Update();
            }
            rs->MoveFirst();
            rs->Edit();
            rs->setField(QStringLiteral("Note"), QStringLiteral("corrected-แก้ไข"));
            rs->Update();
        }
        QCOMPARE(firstSecretIn(testsupport::fileContents(path)), QString());

        // While a store is under way: the journal holds the old pages, the file the new ones.
        const QString journal = path + QStringLiteral("-journal");
        {
            engine::WriteTransaction tx(*db);
            engine::Statement update = db->prepare(QStringLiteral("UPDATE ZipCodeE SET Note = ?"));
            update.bind(1, QStringLiteral("in-flight-ระหว่างทาง")).run();
            // Push the changed pages out to the file as a large transaction would.
            sqlite3_db_cacheflush(engine::fileHandle(*db));
            // The transaction is still open, so the journal exists. It holds the old pages while
            // the flushed file holds the new ones. More than four pages of journal shows that real
            // page images are being examined.
            QVERIFY(QFile::exists(journal));
            QVERIFY(testsupport::fileContents(journal).size() > 4 * kPageSize);
            QCOMPARE(firstSecretIn(testsupport::fileContents(journal)), QString());
            QCOMPARE(firstSecretIn(testsupport::fileContents(path)), QString());
        }
        // The lock file beside the database must not show any secret either.
        QCOMPARE(firstSecretIn(testsupport::fileContents(engine::Database::lockFilePath(path))), QString());

        // The repair's copy is encrypted from its first byte as well.
        db.reset();
        engine::compactDatabase(path, dir.filePath(QStringLiteral("Temp.mdb")), password());
        QCOMPARE(firstSecretIn(testsupport::fileContents(dir.filePath(QStringLiteral("Temp.mdb")))), QString());
    }

    void stockClientCannotReadWithoutTheKey_data()
    {
        // A %1 in keyLine is replaced by the password before the line is sent.
        QTest::addColumn<QString>("keyLine"); // empty: no key given
        QTest::addColumn<bool>("readable");
        QTest::addRow("no key") << "" << false;
        QTest::addRow("wrong key") << "PRAGMA key='not the password';" << false;
        QTest::addRow("right key") << "PRAGMA key='%1';" << true; // the client itself works on this file
    }

    void stockClientCannotReadWithoutTheKey()
    {
        QFETCH(QString, keyLine);
        QFETCH(bool, readable);
        const QString client = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (client.isEmpty())
            QSKIP("the sqlcipher command-line client is not installed");
        QTemporaryDir dir;
        const QString path = makeDatabase(dir.filePath(QStringLiteral("stock.mdb")), {}, {{QStringLiteral("10500"), QStringLiteral("Silom Road"), {}, {}, {}}});
        QString pw = password();
        // Single quotes are doubled to fit inside the SQL string literal, so Pw' becomes Pw''.
        pw.replace(QLatin1Char('\''), QLatin1String("''"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(client, {path});
        // The key and queries go in on standard input, and closeWriteChannel ends the client's
        // session.
        QVERIFY(p.waitForStarted());
        // The key goes through standard input, never the command line.
        p.write((keyLine.contains(QLatin1String("%1")) ? keyLine.arg(pw) : keyLine).toUtf8()
                + "\nSELECT name FROM sqlite_master;\nSELECT City FROM ZipCodeE;\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        const QString output = QString::fromUtf8(p.readAll());
        QCOMPARE(output.contains(QStringLiteral("Silom Road")), readable);
        QCOMPARE(output.contains(QStringLiteral("ZipCodeE")), readable);
        // Without the right key, the client must say the file is "not a database", not just print
        // nothing.
        if (!readable)
            QVERIFY2(output.contains(QStringLiteral("not a database")), qPrintable(output));
    }

    // Every failing open and repair, with a password no text could hold by chance.
    void passwordInNoErrorText()
    {
        QTemporaryDir dir;
        // The healthy file is keyed with kPassword. Every spoiled variant is a copy of it.
        const QString healthy = createWith(dir.filePath(QStringLiteral("healthy.mdb")), kPassword);
        const QString other = kPassword + QStringLiteral("-other");
        QStringList texts;
        // A call that succeeds adds one text. A call that throws adds both the description and
        // what(), so both kinds of text are checked.
        auto collect = [&](const std::function<void()> &call) {
            try {
                call();
                texts << QStringLiteral("(no error)");
            } catch (const engine::Error &e) {
                texts << e.description() << QString::fromUtf8(e.what());
            }
        };
        // Each variant is a fresh copy of the healthy file, made owner-writable and then spoiled
        // by the given function.
        auto variant = [&](const QString &name, const std::function<void(const QString &)> &spoil) {
            const QString path = dir.filePath(name);
            QFile::remove(path);
            QFile::copy(healthy, path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            spoil(path);
            return path;
        };
        // The variants are: a zero-length file, one cut 300 bytes short, one with its first page
        // damaged, one with page 5 damaged, and a path with no file at all.
        const QString zero = variant(QStringLiteral("zero.mdb"), [](const QString &p) { QFile(p).resize(0); });
        const QString ragged = variant(QStringLiteral("ragged.mdb"), [](const QString &p) { QFile(p).resize(QFileInfo(p).size() - 300); });
        const QString firstPage = variant(QStringLiteral("first.mdb"), [](const QString &p) { damagePage(p, 1, 300, 200); });
        const QString tablePage = variant(QStringLiteral("table.mdb"), [](const QString &p) { damagePage(p, 5); });
        const QString missing = dir.filePath(QStringLiteral("missing.mdb"));

        // 6 paths × 2 passwords × 2 calls gives 24 calls. The five repairs below make 29. Since a
        // failure adds two texts, more than 30 texts means at least two calls failed.
        for (const QString &path : {healthy, zero, ragged, firstPage, tablePage, missing}) {
            for (const QString &pw : {kPassword, other}) {
                collect([&] { engine::Database::open(path, pw); });
                collect([&] { engine::compactDatabase(path, dir.filePath(QStringLiteral("copy.mdb")), pw); });
                QFile::remove(dir.filePath(QStringLiteral("copy.mdb")));
            }
        }
        collect([&] { engine::repairDatabase(tablePage, other); });
        collect([&] { engine::repairDatabase(firstPage, kPassword); });
        collect([&] { engine::repairDatabase(missing, kPassword); });
        {
            // A second open of the same file is held during the repair, so the repair meets a file
            // in use.
            auto holder = engine::Database::open(healthy, kPassword); // another copy has it open
            collect([&] { engine::repairDatabase(healthy, kPassword); });
        }
        collect([&] { engine::repairDatabase(tablePage, kPassword); });
        QVERIFY(texts.size() > 30);
        for (const QString &text : std::as_const(texts)) {
            // Neither the whole password nor either of its distinctive pieces may appear.
            QVERIFY2(!text.contains(kPassword), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("ลับสุดยอด")) && !text.contains(QStringLiteral("x9Q7")), qPrintable(text));
        }
    }

    // The start-up's messages on every failing path, and the settings it leaves.
    void passwordInNoMessageOrSetting_data()
    {
        // One row for each start-up path, from a missing file to a healthy open.
        QTest::addColumn<QString>("kind");
        QTest::addRow("missing file, missing default") << "missing";
        QTest::addRow("damaged, repaired") << "damaged";
        QTest::addRow("first page damaged, repaired") << "first page";
        QTest::addRow("damaged beyond repair: the labels lost") << "labels lost";
        QTest::addRow("wrong password") << "wrong";
        QTest::addRow("opens") << "healthy";
    }

    void passwordInNoMessageOrSetting()
    {
        QFETCH(QString, kind);
        TempSettings settings;
        ScriptedPlatform platform;
        QTemporaryDir dir;
        setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("DATA"));
        frmMain::setChildFactory([] { return new FakeChild; });
        // The default path lies under the DATA folder made above. For "missing" it stays absent.
        const QString path = defaultDatabasePath();
        if (kind != QLatin1String("missing")) {
            QList<ZipRow> rows;
            for (int i = 0; i < 200; ++i)
                rows.append({QString::number(10000 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State"), {},
                             QStringLiteral("a note long enough to fill several pages %1").arg(i)});
            // The file gets the frame's labels. It is then rekeyed from the usual password to
            // kPassword, which start-up must read from the settings.
            makeDatabase(path, {}, rows, QStringLiteral("E"), frameLabels());
            // The file is protected by the distinctive password, given through the settings.
            auto db = engine::Database::open(path, password());
            const QByteArray key = kPassword.toUtf8();
            QCOMPARE(sqlite3_rekey(engine::fileHandle(*db), key.constData(), int(key.size())), SQLITE_OK);
        }
        if (kind == QLatin1String("damaged")) {
            // The second ZipCodeE leaf is damaged. More than two leaves are required, so the
            // damaged one is neither first nor last.
            QList<int> leaves;
            for (const PageInfo &p : pageMap(path, kPassword))
                if (p.type == TableLeaf && p.owner == QLatin1String("ZipCodeE"))
                    leaves << p.number;
            QVERIFY(leaves.size() > 2);
            damagePage(path, leaves.at(1));
        } else if (kind == QLatin1String("first page")) {
            damagePage(path, 1, 300, 200);
        } else if (kind == QLatin1String("labels lost")) {
            // Every page owned by FormLabel or by ID is damaged, so the labels cannot be
            // recovered.
            for (const PageInfo &p : pageMap(path, kPassword))
                if (p.owner == QLatin1String("FormLabel") || p.owner == QLatin1String("ID"))
                    damagePage(path, p.number);
        }
        // "wrong" appends an 'x', so the saved password is close to the real one but does not open
        // the file.
        SaveSetting(QStringLiteral("DatabasePassword"), kind == QLatin1String("wrong") ? kPassword + u'x' : kPassword);

        const bool started = Main();
        // Start-up succeeds only for the two repairable damages and the healthy file.
        QCOMPARE(started, kind == QLatin1String("damaged") || kind == QLatin1String("first page") || kind == QLatin1String("healthy"));
        if (started)
            QVERIFY(goMainForm->close()); // saves the settings on the way out
        delete goMainForm;
        frmMain::setChildFactory({});
        resetProgramState();

        // Every failing path shows at least one prompt. Only the healthy start may show none.
        QVERIFY(!platform.prompts().isEmpty() || kind == QLatin1String("healthy"));
        for (const QString &prompt : platform.prompts())
            QVERIFY2(!prompt.contains(QStringLiteral("ลับสุดยอด")) && !prompt.contains(QStringLiteral("x9Q7")), qPrintable(prompt));
        // The program writes no password: the only place it is in is the line the user put there.
        QDirIterator files(settings.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            QFile f(files.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            for (const QByteArray &line : f.readAll().split('\n')) {
                // Only the DatabasePassword line the test wrote may hold the password, so it is
                // skipped.
                if (line.startsWith("DatabasePassword="))
                    continue;
                ++seen;
                // Neither a piece of kPassword nor the engine's default password may appear in any
                // other line.
                QVERIFY2(!line.contains("x9Q7") && !line.contains(QString::fromUtf8(engine::kDefaultPasswordUtf8).toUtf8()), line.constData());
                // QSettings writes non-ASCII as escapes: no Thai piece of it either.
                QVERIFY2(!line.contains("\\x0e25") && !line.contains("%U0E25"), line.constData());
            }
        }
        // At least one line must have been checked. An empty settings folder would otherwise pass
        // without proving anything.
        QVERIFY(seen > 0);
    }
};

QTEST_MAIN(TstSecurity)
#include "tst_security.moc"
