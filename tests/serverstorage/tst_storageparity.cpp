// The same rows in a file and on the test server: every query the windows
// run gives the same rows in the same order on both, and every find lands
// on the same row.
#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"
#include "engine/ServerAddress.h"
#include "engine/TableRecordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
using testsupport::ZipRow;

namespace {

// A null QVariant: cells given it are stored as NULL, unlike the empty strings in other rows.
const QVariant null;

// Ties, letter case (ASCII and not), NULL and empty text, blanks, quotes,
// punctuation around the letters, Thai.
const QList<ZipRow> kRows{
    {"10200", "Bang Rak", "Bangkok", "Bang Rak PO", null},
    {"10200", "bang rak", "BANGKOK", "x", ""},
    {"10100", "Bang Rak", "bangkok", "O'Reilly", "it's"},
    {"50000", "Mueang", "Chiang Mai", "CM PO", "note"},
    {"50000", "mueang", "chiang mai", null, null},
    {null, "Nowhere", null, null, null},
    {"", "", "", "", ""},
    {" 20000", "  Blank ", "State ", " ", "  "},
    {"20000", "Blank", "State", "PO", null},
    {"83150", "Kho'Lak", "Phang-nga", "\"quoted\"", "a\nb"},
    {"83150", "KHO'LAK", "PHANG-NGA", "po", null},
    {"10200", QString::fromUtf8("บางรัก"), QString::fromUtf8("กรุงเทพมหานคร"), QString::fromUtf8("ไปรษณีย์"), null},
    {"10300", QString::fromUtf8("ดุสิต"), QString::fromUtf8("กรุงเทพมหานคร"), null, null},
    {"_a", "[b]", QString::fromUtf8("Ärger"), QString::fromUtf8("ärger"), null},
    {"a_b", "^c", QString::fromUtf8("ärger"), "Z", null},
    {"A-B", "`d", "Zulu", "z", null},
    {"Z", "zz", "zulu", "_", null},
    {"a b", "{e}", "~", "a", null},
};

QString cell(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

QString rowOf(const Recordset &rs)
{
    QStringList cells;
    for (const QString &f : rs.fieldNames())
        cells << cell(rs.field(f));
    return cells.join(u'|');
}

// Every row of the cursor, first to last, then last to first.
QStringList walk(Recordset &rs)
{
    QStringList rows;
    // An empty cursor gives an empty list without any Move calls.
    if (rs.RecordCount() == 0)
        return rows;
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext())
        rows << rowOf(rs);
    QStringList back;
    // The backward pass prepends, so back equals rows when both directions agree.
    for (rs.MoveLast(); !rs.BOF(); rs.MovePrevious())
        back.prepend(rowOf(rs));
    // On a mismatch the marker and the backward list are appended, so the comparison in queries
    // fails and prints both orders.
    if (back != rows)
        rows << QStringLiteral("backwards differs:") << back;
    return rows;
}

} // namespace

// Both databases are built once in initTestCase from kRows, in both zip tables; each test runs the
// same work on the file and on the server and compares the text of the results.
class TestStorageParity : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_file;
    std::unique_ptr<Database> m_server;

    // Binds parameter 1 only when the parsed query has WHERE fields; the unparameterised queries
    // and every find pass an empty string.
    std::unique_ptr<Recordset> open(Database &db, const QString &sql, const QString &parameter) const
    {
        QueryDef q(db, sql);
        if (!q.parsed().whereFields.isEmpty())
            q.setParameter(1, parameter);
        return q.OpenRecordset();
    }

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_SERVER();
        QVERIFY(m_dir.isValid());
        const QString file = testsupport::makeDatabase(m_dir.filePath("p.db"), kRows, kRows);
        // On a server address makeDatabase builds a fresh server database and returns its address,
        // which is the one used from here on.
        const QString server = testsupport::makeDatabase(testsupport::serverAddress(), kRows, kRows);
        QVERIFY(isServerAddress(server));
        m_file = Database::open(file, testsupport::password());
        m_server = Database::open(server, testsupport::password());
        QVERIFY(!m_file->onServer());
        QVERIFY(m_server->onServer());
    }

    // Five queries for each zip table plus ten State parameters make twenty rows; the parameters
    // probe letter case, a trailing blank, empty text, non-ASCII case pairs, Thai, and a value no
    // row has as its State.
    void queries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("parameter");
        for (const char *table : {"ZipCodeE", "ZipCode"}) {
            const QString t = QString::fromLatin1(table);
            QTest::addRow("%s by code", table) << QStringLiteral("SELECT * FROM %1 order by ZipCode").arg(t) << QString();
            QTest::addRow("%s states", table) << QStringLiteral("SELECT DISTINCT State FROM %1 order by State").arg(t)
                                              << QString();
            QTest::addRow("%s by city", table) << QStringLiteral("SELECT * FROM %1 order by City, State").arg(t) << QString();
            QTest::addRow("%s by state", table) << QStringLiteral("SELECT * FROM %1 order by State, City").arg(t) << QString();
            // Without ORDER BY the rows are still compared in order, so both storages must return
            // the same order on their own.
            QTest::addRow("%s unordered", table) << QStringLiteral("SELECT * FROM %1").arg(t) << QString();
        }
        const QString inState = QStringLiteral("SELECT * FROM ZipCodeE Where State = ? order by City");
        for (const char *state : {"bangkok", "CHIANG MAI", "", "State", "State ", "zulu", "Ärger", "ÄRGER",
                                  "กรุงเทพมหานคร", "nowhere"})
            QTest::addRow("in state '%s'", state) << inState << QString::fromUtf8(state);
    }

    // Each row opens the query on both databases, compares every row in both directions, then
    // compares the record counts.
    void queries()
    {
        QFETCH(QString, sql);
        QFETCH(QString, parameter);
        auto onFile = open(*m_file, sql, parameter);
        auto onServer = open(*m_server, sql, parameter);
        const QStringList fileRows = walk(*onFile);
        QCOMPARE(walk(*onServer), fileRows);
        QCOMPARE(onServer->RecordCount(), onFile->RecordCount());
    }

    // Three orders times twelve criteria make 36 rows; doubled quotes stand for apostrophes, one
    // criterion holds a newline and one matches no code.
    void finds_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("criteria");
        for (const char *order : {"ZipCode", "City, State", "State, City"}) {
            for (const char *criteria :
                 {"ZipCode = '10200'", "City = 'BANG RAK'", "State = ''", "City = 'kho''lak'", "ZipCode = ' 20000'",
                  "City = 'บางรัก'", "City = 'mueang' and State = 'CHIANG MAI'", "State = 'ärger'", "State = 'ÄRGER'",
                  "Note = 'A\nB'", "Postoffice = 'o''reilly'", "ZipCode = 'missing'"})
                QTest::addRow("%s: %s", order, criteria) << QString::fromLatin1(order) << QString::fromUtf8(criteria);
        }
    }

    void finds()
    {
        QFETCH(QString, order);
        QFETCH(QString, criteria);
        const QString sql = QStringLiteral("SELECT * FROM ZipCodeE order by ") + order;
        auto onFile = open(*m_file, sql, {});
        auto onServer = open(*m_server, sql, {});
        // Both cursors start on the last row, so FindFirst must reach its match from the same
        // place on each.
        for (Recordset *rs : {onFile.get(), onServer.get()}) {
            rs->MoveLast();
            rs->FindFirst(Criteria::parse(criteria));
        }
        // When nothing matches, the comparison still covers where each cursor is left and the row
        // shown there.
        QCOMPARE(onServer->NoMatch(), onFile->NoMatch());
        QCOMPARE(onServer->AbsolutePosition(), onFile->AbsolutePosition());
        QCOMPARE(rowOf(*onServer), rowOf(*onFile));
    }

    // For each ID, seeks the ID index of FormLabel on both databases and records the English text
    // or no match, the file's result first. The IDs include Lang and Font, which makeDatabase
    // writes itself, and a lower-case variant of Lang.
    void labelSeeks()
    {
        for (const QString &id : {QStringLiteral("Lang"), QStringLiteral("lang"), QStringLiteral("Font"),
                                  QStringLiteral("M001"), QStringLiteral("none")}) {
            QStringList found;
            for (Database *db : {m_file.get(), m_server.get()}) {
                TableRecordset labels(*db, QStringLiteral("FormLabel"));
                labels.setIndex(QStringLiteral("ID"));
                labels.Seek(QStringLiteral("="), id);
                found << (labels.NoMatch() ? QStringLiteral("no match")
                                           : cell(labels.field(QStringLiteral("English"))));
            }
            QCOMPARE(found.at(1), found.at(0));
        }
    }
};

QTEST_GUILESS_MAIN(TestStorageParity)
#include "tst_storageparity.moc"
