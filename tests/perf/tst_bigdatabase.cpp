/*
 * Checks BigDatabase::build and BigDatabase::holds. build grows the shipped zip-code data in
 * dataDir() into a database with a requested row count, and holds tells whether a file already is
 * such a database. The first case reads both tables back as '|'-joined rows through readTable and
 * checks labels, indexes, the shipped rows coming first and the shape of the made-up rows after
 * them. The second compares digests of two equal builds. The third covers the Created and Kept
 * outcomes and rebuilding over a file of another size or one that is no database.
 */
#include "BigDatabase.h"

#include "engine/Database.h"
#include "engine/DefaultPassword.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

namespace {

QString dataDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/data");
}

// Joining with newlines and hashing with SHA-256 lets two whole tables be compared in one
// QCOMPARE.
QByteArray digestOf(const QStringList &lines)
{
    return QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

class TestBigDatabase : public QObject {
    Q_OBJECT

private slots:
    void buildsTheShippedFormatGrown();
    void sameSeedSameRows();
    void keepsACompleteFileAndReplacesAnyOther();
};

void TestBigDatabase::buildsTheShippedFormatGrown()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.mdb"));
    QCOMPARE(BigDatabase::build(dataDir(), path, 6000), BigDatabase::Outcome::Created);
    // A successful build leaves no ".new" file beside the result.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));

    const QStringList thai = readTable(path, QStringLiteral("ZipCode"));
    const QStringList english = readTable(path, QStringLiteral("ZipCodeE"));
    QCOMPARE(thai.size(), 6000);
    QCOMPARE(english.size(), 6000);

    // The shipped labels and indexes; the shipped rows first.
    auto db = engine::Database::open(path, password());
    QCOMPARE(db->rowCount(QStringLiteral("FormLabel")), qint64(shippedLabels().size()));
    {
        engine::Statement st = db->prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite%' ORDER BY name"));
        QStringList indexes;
        while (st.step())
            indexes << st.text(0);
        // The names come back sorted by ORDER BY name, which is why "ID" stands first.
        QCOMPARE(indexes, (QStringList{u"ID"_qs, u"ZipCodeE_CityState"_qs, u"ZipCodeE_StateCity"_qs,
                                       u"ZipCodeE_ZipCode"_qs, u"ZipCode_CityState"_qs, u"ZipCode_StateCity"_qs,
                                       u"ZipCode_ZipCode"_qs}));
    }
    QVERIFY(english.first().startsWith(u"10100|Pom Prap Sattru Phai|Bangkok|<null>|"_qs));

    // Made-up rows: a real district and province, a village of a real
    // sub-district of it, the same place in both tables.
    const QRegularExpression englishRow(QStringLiteral("^(\\d{5})\\|([^|]+)\\|([^|]+)\\|(.+) Mu (\\d+)\\|(.*)$"));
    const QRegularExpression thaiRow(QStringLiteral("^(\\d{5})\\|([^|]+)\\|([^|]+)\\|(.+) หมู่ (\\d+)\\|(.*)$"));
    QHash<QString, int> perState;
    int withoutNote = 0;
    // The test treats the first 1189 rows as shipped. That leaves 6000 − 1189 = 4811 made-up rows,
    // the number behind the bounds below.
    for (int i = 1189; i < 6000; ++i) {
        const auto e = englishRow.match(english.at(i));
        const auto t = thaiRow.match(thai.at(i));
        QVERIFY2(e.hasMatch() && t.hasMatch(), qPrintable(english.at(i) + u" / "_qs + thai.at(i)));
        QCOMPARE(e.captured(1), t.captured(1));
        QCOMPARE(e.captured(5), t.captured(5));
        const int village = e.captured(5).toInt();
        QVERIFY(village >= 1 && village <= 20);
        // The district serves that sub-district in the shipped data.
        const QString district = english.mid(0, 1189).filter(u'|' + e.captured(2) + u'|' + e.captured(3) + u'|').join(u'\n');
        QVERIFY2(district.contains(e.captured(4)), qPrintable(english.at(i)));
        if (e.captured(6) == QLatin1String("<null>")) {
            QCOMPARE(t.captured(6), u"<null>"_qs);
            ++withoutNote;
        } else {
            QVERIFY(e.captured(6).startsWith(u"Mu "_qs + e.captured(5) + u", Tambon "_qs + e.captured(4)));
            QVERIFY(t.captured(6).startsWith(u"หมู่ "_qs + t.captured(5) + u" ต."_qs + t.captured(4)));
        }
        ++perState[e.captured(3)];
    }
    // Some made-up rows lack a note, but fewer than 4811 / 2 = 2405 of them.
    QVERIFY(withoutNote > 0 && withoutNote < 4811 / 2);
    // States of very different sizes: the largest well over 5% of the rows.
    int largest = 0, smallest = 6000;
    for (int n : std::as_const(perState)) {
        largest = std::max(largest, n);
        smallest = std::min(smallest, n);
    }
    // 4811 / 20 is 240 in integer division. The largest province must hold over 240 rows and more
    // than five times the smallest one.
    QVERIFY2(largest > 4811 / 20, qPrintable(QString::number(largest)));
    QVERIFY(largest > 5 * smallest);
}

void TestBigDatabase::sameSeedSameRows()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mdb"));
    const QString b = dir.filePath(QStringLiteral("b.mdb"));
    BigDatabase::build(dataDir(), a, 2500);
    BigDatabase::build(dataDir(), b, 2500);
    QCOMPARE(digestOf(readTable(a, QStringLiteral("ZipCodeE"))), digestOf(readTable(b, QStringLiteral("ZipCodeE"))));
    QCOMPARE(digestOf(readTable(a, QStringLiteral("ZipCode"))), digestOf(readTable(b, QStringLiteral("ZipCode"))));
}

void TestBigDatabase::keepsACompleteFileAndReplacesAnyOther()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.mdb"));
    QCOMPARE(BigDatabase::build(dataDir(), path, 1500), BigDatabase::Outcome::Created);
    QVERIFY(BigDatabase::holds(path, 1500));
    // A second build of the same size leaves the complete file alone and reports Kept.
    QCOMPARE(BigDatabase::build(dataDir(), path, 1500), BigDatabase::Outcome::Kept);

    // Another size, or a file that is no database: made again.
    QCOMPARE(BigDatabase::build(dataDir(), path, 1600), BigDatabase::Outcome::Created);
    QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")).size(), 1600);
    {
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write("not a database");
    }
    // Once overwritten with plain text, the file no longer counts as holding 1600 rows, so the
    // next build creates it again.
    QVERIFY(!BigDatabase::holds(path, 1600));
    QCOMPARE(BigDatabase::build(dataDir(), path, 1600), BigDatabase::Outcome::Created);
    QVERIFY(BigDatabase::holds(path, 1600));
}

QTEST_GUILESS_MAIN(TestBigDatabase)
#include "tst_bigdatabase.moc"
