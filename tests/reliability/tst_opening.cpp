// Every kind of file the program may be pointed at: what the engine says when
// it opens it, which way the start-up goes from there, and what is left of the
// file afterwards. Only a journal roll-back or a repair (with the original kept)
// may change a file; a wrong password never starts a repair.
#include "platform/ProgramState.h"
#include "platform/DatabaseFile.h"
#include "engine/Database.h"
#include "engine/Schema.h"
#include "engine/Error.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace testsupport;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

int openError(const QString &path, const QString &pw)
{
    try {
        engine::Database::open(path, pw);
        return 0;
    } catch (const engine::Error &e) {
        return e.number();
    }
}

QList<ZipRow> rows(int count)
{
    QList<ZipRow> result;
    for (int i = 0; i < count; ++i)
        result << ZipRow{QString::number(20000 + i), QStringLiteral("เมือง %1").arg(i), QStringLiteral("State %1").arg(i % 9),
                         QStringLiteral("PO %1").arg(i), QStringLiteral("A note long enough to need several pages, row %1").arg(i)};
    return result;
}

} // namespace

class TstOpening : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_healthy;
    QList<PageInfo> m_map;
    QStringList m_rows; // ZipCodeE of the healthy file

    // Builds fixture `kind` at `path`.
    void build(const QString &kind, const QString &path)
    {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        auto copyHealthy = [&] {
            QFile::copy(m_healthy, path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        };
        auto firstOf = [&](int type, const QString &owner) {
            for (const PageInfo &p : std::as_const(m_map))
                if (p.type == type && p.owner == owner && !p.root)
                    return p.number;
            return 0;
        };
        if (kind == QLatin1String("missing")) {
        } else if (kind == QLatin1String("zero bytes")) {
            writeFile(path, {});
        } else if (kind == QLatin1String("random bytes")) {
            QByteArray bytes(16 * kPageSize, '\0');
            QRandomGenerator gen(7);
            gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            writeFile(path, bytes);
        } else if (kind == QLatin1String("plain sqlite")) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_exec(db, "CREATE TABLE ZipCodeE(ZipCode); INSERT INTO ZipCodeE VALUES ('10200')", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else {
            copyHealthy();
            QByteArray bytes = testsupport::fileContents(path);
            if (kind == QLatin1String("bit flipped in first page")) {
                bytes[500] = char(bytes[500] ^ 0x10);
            } else if (kind == QLatin1String("damaged table page")) {
                damagePage(path, firstOf(TableLeaf, QStringLiteral("ZipCodeE")));
                bytes = testsupport::fileContents(path);
            } else if (kind == QLatin1String("damaged index page")) {
                damagePage(path, firstOf(IndexLeaf, QStringLiteral("ZipCodeE_StateCity")));
                bytes = testsupport::fileContents(path);
            } else if (kind == QLatin1String("half cut off")) {
                bytes.truncate(bytes.size() / 2 + 100);
            } else if (kind == QLatin1String("few hundred bytes cut off")) {
                bytes.chop(300);
            } else if (kind == QLatin1String("torn first page with journal")) {
                tearFirstPageWithJournal(path);
                return;
            }
            writeFile(path, bytes);
        }
    }

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_healthy = makeDatabase(m_dir.filePath(QStringLiteral("healthy.mdb")), rows(50), rows(400));
        m_map = pageMap(m_healthy);
        m_rows = readTable(m_healthy, QStringLiteral("ZipCodeE"));
    }

    // A server's address: its password is taken out before anything keeps or
    // shows it, and a refused login shows its notice with the server's words,
    // never the damaged-file text, and never falls back to the default database.
    void serverAddress_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("opens");
        QTest::addRow("opens") << "velmora" << true;
        QTest::addRow("login refused") << "velmora_pw" << false;
    }

    void serverAddress()
    {
        VELMORA_REQUIRE_SERVER();
        QFETCH(QString, user);
        QFETCH(bool, opens);
        serverExecute(QStringLiteral("DO $$ BEGIN CREATE ROLE velmora_pw LOGIN PASSWORD 'right-horse-battery'; "
                                     "EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
        const QString address = QString(makeDatabase(testsupport::serverAddress(), {}, rows(3)))
                                    .replace(QStringLiteral("user=velmora"), QStringLiteral("user=") + user);
        const QString secret = QStringLiteral("Not-This-One-42");
        QTemporaryDir work;
        TempSettings settings;
        ScriptedPlatform platform;
        setProgramFolder(work.path());
        gcDatabasePath = address + QStringLiteral("&password=") + secret;
        gcPassword = password();
        const bool opened = OpenDatabaseFile();
        QCOMPARE(opened, opens);
        QCOMPARE(gcDatabasePath, address);
        QCOMPARE(gcPassword, secret);
        const QStringList prompts = platform.prompts();
        if (opens) {
            QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(u'|')));
            QCOMPARE(goDatabase->path(), address);
        } else {
            QCOMPARE(prompts.size(), 1);
            QString notice;
            for (const LabelRow &row : shippedLabels())
                if (row.id == QLatin1String("SV002"))
                    notice = row.english;
            QVERIFY2(prompts[0].startsWith(notice + QStringLiteral("\rThe database server of '") + address),
                     qPrintable(prompts[0]));
            QVERIFY2(!prompts[0].contains(secret), qPrintable(prompts[0]));
        }
    }

    void openAndStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<int>("error");  // of Database::open; 0 when it opens
        QTest::addColumn<QString>("way"); // of the start-up: opens, default, repaired, refused (a table lost), ends

        QTest::addRow("healthy") << "healthy" << true << 0 << "opens";
        QTest::addRow("healthy, wrong password") << "healthy" << false << 3031 << "ends";
        QTest::addRow("missing") << "missing" << true << 3024 << "default";
        QTest::addRow("zero bytes") << "zero bytes" << true << 3049 << "ends";
        QTest::addRow("random bytes") << "random bytes" << true << 3031 << "ends";
        QTest::addRow("plain unencrypted sqlite") << "plain sqlite" << true << 3031 << "ends";
        // The schema is read from its other pages.
        QTest::addRow("bit flipped in first page") << "bit flipped in first page" << true << 3049 << "repaired";
        QTest::addRow("bit flipped in first page, wrong password") << "bit flipped in first page" << false << 3031 << "ends";
        QTest::addRow("damaged table page") << "damaged table page" << true << 3049 << "repaired";
        QTest::addRow("damaged table page, wrong password") << "damaged table page" << false << 3031 << "ends";
        QTest::addRow("damaged index page") << "damaged index page" << true << 3049 << "repaired";
        // The label rows were written last: their pages are gone.
        QTest::addRow("half cut off") << "half cut off" << true << 3049 << "refused";
        QTest::addRow("few hundred bytes cut off") << "few hundred bytes cut off" << true << 3049 << "repaired";
        QTest::addRow("torn first page with journal") << "torn first page with journal" << true << 0 << "opens";
        // The journal needs no key: even a wrong password plays it back, correctly.
        QTest::addRow("torn first page with journal, wrong password") << "torn first page with journal" << false << 3031 << "ends";
    }

    void openAndStart()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rightPassword);
        QFETCH(int, error);
        QFETCH(QString, way);
        const QString pw = rightPassword ? password() : QStringLiteral("ไม่ใช่รหัสผ่าน-not-it");
        QTemporaryDir work;
        QDir(work.path()).mkpath(QStringLiteral("DATA"));
        QDir(work.path()).mkpath(QStringLiteral("case"));
        const QString path = work.filePath(QStringLiteral("case/Velmora.mdb"));
        const QString journal = path + QStringLiteral("-journal");

        // The engine's answer, on a copy of its own: opening may roll a journal back.
        const QString probe = work.filePath(QStringLiteral("probe.mdb"));
        build(kind, probe);
        const QByteArray probeBytes = testsupport::fileContents(probe);
        QCOMPARE(openError(probe, pw), error);
        if (error != 0 && kind != QLatin1String("missing") && kind != QLatin1String("torn first page with journal"))
            QCOMPARE(testsupport::fileContents(probe), probeBytes); // a failed open writes nothing

        // The start-up on the same kind of file.
        build(kind, path);
        const QByteArray before = testsupport::fileContents(path);
        const QByteArray journalBefore = testsupport::fileContents(journal);
        TempSettings settings;
        ScriptedPlatform platform;
        setProgramFolder(work.path());
        makeDatabase(defaultDatabasePath(), {}, rows(3));
        gcDatabasePath = path;
        gcPassword = pw;
        const bool opened = OpenDatabaseFile();
        const QStringList prompts = platform.prompts();
        for (const QString &prompt : prompts)
            QVERIFY2(!prompt.contains(pw) && !prompt.contains(password()), qPrintable(prompt));
        const QStringList leftBeside = QDir(work.filePath(QStringLiteral("case"))).entryList(QDir::Files | QDir::Hidden);
        const bool repairRan = !leftBeside.filter(QStringLiteral(".damaged-")).isEmpty();

        if (way == QLatin1String("opens")) {
            QVERIFY(opened);
            QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(u'|')));
            QCOMPARE(goDatabase->path(), path);
        } else if (way == QLatin1String("default")) {
            QVERIFY(opened);
            QCOMPARE(prompts.size(), 1);
            QVERIFY2(prompts[0].startsWith(QStringLiteral("Unexpected Error: ")) && prompts[0].contains(QStringLiteral("\rDefault Database is opened (")),
                     qPrintable(prompts[0]));
            QCOMPARE(goDatabase->path(), defaultDatabasePath());
        } else if (way == QLatin1String("repaired")) {
            QVERIFY2(opened, qPrintable(prompts.join(u'|')));
            QCOMPARE(prompts.size(), 2);
            QCOMPARE(prompts[0], QStringLiteral("Database is corrupt. Attempting repair..."));
            // The file's label table has no repair texts: the program's own English.
            QStringList lines = prompts[1].split(u'\r');
            QCOMPARE(lines.takeFirst(), QStringLiteral("The repair is finished."));
            const QRegularExpressionMatch kept =
                QRegularExpression(QStringLiteral("^The damaged original is kept as (.+)$")).match(lines.takeLast());
            QVERIFY(kept.hasMatch());
            QCOMPARE(testsupport::fileContents(kept.captured(1)), before);
            QCOMPARE(goDatabase->path(), path);
            QCOMPARE(goDatabase->integrityCheck(), QStringLiteral("ok"));
            goDatabase.reset();
            // Only rows of the original, and exactly as many fewer as the
            // report says, or at least as many where it says "at least".
            const QRegularExpression lostLine(QStringLiteral("^Table (\\w+): (at least )?(\\d+) rows could not be saved"));
            qsizetype saved = 0, original = 0, lost = 0;
            bool floor = false;
            for (const QString &line : std::as_const(lines)) {
                const QRegularExpressionMatch m = lostLine.match(line);
                QVERIFY2(m.hasMatch() || line == QLatin1String("Every row was saved."), qPrintable(line));
                lost += m.captured(3).toInt();
                floor = floor || m.hasCaptured(2);
            }
            for (const QString &table : {QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel")}) {
                const QStringList now = readTable(path, table);
                const QStringList then = readTable(m_healthy, table);
                for (const QString &row : now)
                    QVERIFY2(then.contains(row), qPrintable(row));
                saved += now.size();
                original += then.size();
            }
            if (floor)
                QVERIFY(saved + lost <= original && saved > original / 3);
            else
                QCOMPARE(saved + lost, original);
            // Cutting off the end damages the last page: rows are lost unless it
            // is a page of an index (which page it is depends on the label rows).
            const PageInfo &last = m_map.last();
            const bool lastIsIndex = last.number == int(QFileInfo(m_healthy).size() / kPageSize)
                                     && (last.type == IndexLeaf || last.type == IndexInterior);
            QCOMPARE(lost == 0, kind == QLatin1String("damaged index page") || kind == QLatin1String("bit flipped in first page")
                                    || (kind == QLatin1String("few hundred bytes cut off") && lastIsIndex));
            qInfo("%s: %lld of %lld rows saved, %lld reported lost", qPrintable(kind), qint64(saved), qint64(original), qint64(lost));
        } else if (way == QLatin1String("refused")) {
            // The repair could not save the label table: nothing starts, the file stays.
            QVERIFY(!opened);
            QVERIFY(!goDatabase);
            QCOMPARE(prompts.size(), 2);
            QCOMPARE(prompts[0], QStringLiteral("Database is corrupt. Attempting repair..."));
            QStringList lines = prompts[1].split(u'\r');
            QCOMPARE(lines.takeLast(), QStringLiteral("Velmora will now close. The damaged file is left as it was, for expert help: ") + path);
            QCOMPARE(lines.takeLast(), QStringLiteral("No row of table FormLabel could be saved, and Velmora cannot work without it."));
            // Exact where the damaged file still shows how many label rows it
            // had; otherwise a lower bound that is no more than there were.
            const qsizetype labelRows = readTable(m_healthy, QStringLiteral("FormLabel")).size();
            const QRegularExpression lostLabels(QStringLiteral("^Table FormLabel: (at least )?(\\d+) rows could not be saved"));
            bool told = false;
            for (const QString &line : std::as_const(lines)) {
                const QRegularExpressionMatch m = lostLabels.match(line);
                if (m.hasMatch())
                    told = m.captured(1).isEmpty() ? m.captured(2).toLongLong() == labelRows
                                                   : m.captured(2).toLongLong() <= labelRows;
            }
            QVERIFY2(told, qPrintable(prompts[1]));
        } else {
            QVERIFY2(!opened, qPrintable(prompts.join(u'|')));
            QVERIFY(!goDatabase);
            QVERIFY(!prompts.isEmpty());
            QVERIFY2(prompts.last().startsWith(QStringLiteral("Unexpected Error: ")), qPrintable(prompts.last()));
            QCOMPARE(prompts.size(), error == engine::ErrDatabaseDamaged ? 2 : 1);
            if (error == engine::ErrDatabaseDamaged)
                QCOMPARE(prompts[0], QStringLiteral("Database is corrupt. Attempting repair..."));
        }
        QCOMPARE(repairRan, way == QLatin1String("repaired"));
        QVERIFY2(leftBeside.filter(QStringLiteral("Temp.mdb")).isEmpty(), qPrintable(leftBeside.join(u' ')));

        // What is left of the file.
        goDatabase.reset();
        if (kind == QLatin1String("torn first page with journal")) {
            // Rolled back: the journal played into the file, nothing else.
            QVERIFY(!QFile::exists(journal));
            QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), m_rows);
            QCOMPARE(engine::Database::open(path, password())->userVersion(), engine::schema::kVersion);
        } else if (way != QLatin1String("repaired") && kind != QLatin1String("missing")) {
            QCOMPARE(testsupport::fileContents(path), before);
            QCOMPARE(testsupport::fileContents(journal), journalBefore); // a journal is left for the right password
        }
    }
};

QTEST_MAIN(TstOpening)
#include "tst_opening.moc"
