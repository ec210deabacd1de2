// Compaction of healthy and damaged files: which rows come through, and what
// the report says was lost, table by table.
#include "ShippedDatabase.h"

#include "engine/Database.h"
#include "filestorage/PageCipher.h"
#include "repair/Salvage.h"
#include "support/TestDb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace testsupport;

namespace {

constexpr int kEnglishRows = 5000;
constexpr int kLongRows = 1500; // enough for a table with inner pages below its root

QList<ZipRow> rows(int count, const QString &tag)
{
    QList<ZipRow> result;
    for (int i = 0; i < count; ++i)
        result << ZipRow{QString::number(10000 + i), QStringLiteral("%1 city %2").arg(tag).arg(i),
                         QStringLiteral("State %1").arg(i % 77), i % 5 ? QVariant(QStringLiteral("PO %1").arg(i)) : QVariant(),
                         QStringLiteral("A note that makes row %1 long enough to spread over many pages").arg(i)};
    return result;
}

// Notes of about 1,000 characters: every row spills onto an overflow page,
// which holds the note's end with a mark of its own.
QList<ZipRow> longRows(int count, const QString &tag)
{
    QList<ZipRow> result = rows(count, tag);
    for (int i = 0; i < count; ++i)
        result[i].note = QString(980, QLatin1Char('a' + i % 26)) + QStringLiteral("<end %1 %2>").arg(tag).arg(i + 1);
    return result;
}

QStringList schemaNames(const QString &path)
{
    auto db = engine::Database::open(path, password());
    engine::Statement st = db->prepare(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

// Rows of `table` by row id, as readTable gives them.
QMap<qint64, QString> rowsById(const QString &path, const QString &table)
{
    auto db = engine::Database::open(path, password());
    engine::Statement ids = db->prepare(QStringLiteral("SELECT rowid FROM \"%1\" ORDER BY rowid").arg(table));
    const QStringList lines = readTable(path, table);
    QMap<qint64, QString> result;
    for (qsizetype i = 0; ids.step(); ++i)
        result.insert(ids.int64(0), lines.at(i));
    return result;
}

const engine::TableReport *tableIn(const engine::CompactReport &report, const QString &table)
{
    for (const engine::TableReport &t : report.perTable)
        if (t.table == table)
            return &t;
    return nullptr;
}

QStringList without(const QStringList &all, const QList<qint64> &lost)
{
    QStringList kept;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!lost.contains(i + 1))
            kept << all.at(i);
    return kept;
}

QByteArray varint(quint64 v)
{
    QByteArray bytes(1, char(v & 0x7f));
    for (v >>= 7; v != 0; v >>= 7)
        bytes.prepend(char(0x80 | (v & 0x7f)));
    return bytes;
}

// Gives the first cell of table leaf `pgno` the payload length `declared`,
// its fields as they were: the bytes that the storage takes to lie on the
// page for that length (the record, padded) and a null overflow pointer when
// the length asks for one. The record's header lists one field more than the
// table has columns: the storage reads a header only as far as the columns
// go, and one read to its end would have to account for the whole length.
// The cell moves to the free space of the page.
void declarePayloadLength(const QString &path, int pgno, quint64 declared)
{
    constexpr int usable = kPageSize - engine::PageCipher::kReserve;
    constexpr int minLocal = (usable - 12) * 32 / 255 - 23, maxLocal = usable - 35;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const engine::PageCipher cipher(password().toUtf8(), file.read(engine::PageCipher::kSaltSize));
    QVERIFY(file.seek(qint64(pgno - 1) * kPageSize));
    QByteArray page = file.read(kPageSize), plain(kPageSize, '\0');
    QVERIFY(cipher.decrypt(page.constData(), quint32(pgno), plain.data()));
    QCOMPARE(int(quint8(plain[0])), int(TableLeaf));
    auto be16 = [&](int at) { return (int(quint8(plain[at])) << 8) | quint8(plain[at + 1]); };
    auto put16 = [&](int at, int v) { plain[at] = char(v >> 8), plain[at + 1] = char(v); };
    const int pointer = 8, pointersEnd = 8 + 2 * be16(3);
    int at = be16(pointer);
    int stored = 0;
    do
        stored = (stored << 7) | (quint8(plain[at]) & 0x7f);
    while (quint8(plain[at++]) & 0x80);
    const int rowid = quint8(plain[at++]);
    QVERIFY(rowid < 0x80);
    QByteArray record = plain.mid(at, stored);
    const int headerSize = quint8(record[0]);
    QVERIFY(headerSize < 0x7f);
    record.insert(headerSize, '\0');
    record[0] = char(headerSize + 1);
    const int size = int(record.size());
    const quint32 length = quint32(declared);
    const int local = length <= quint32(maxLocal) ? int(length) : minLocal + int((length - minLocal) % (usable - 4));
    QVERIFY(local >= size && local <= maxLocal);
    QByteArray cell = varint(declared) + char(rowid) + record + QByteArray(local - size, '\0');
    if (quint32(local) < length)
        cell += QByteArray(4, '\0');
    const int start = be16(5) - int(cell.size());
    QVERIFY(start >= pointersEnd);
    plain.replace(start, cell.size(), cell);
    put16(5, start);
    put16(pointer, start);
    cipher.encrypt(plain.constData(), quint32(pgno), page.data());
    QVERIFY(file.seek(qint64(pgno - 1) * kPageSize));
    QCOMPARE(file.write(page), qint64(kPageSize));
}

} // namespace

class TstSalvage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fixture;
    QList<PageInfo> m_map;
    QStringList m_english; // the rows of ZipCodeE; row id = position + 1
    QString m_long;        // ZipCodeE with long notes
    QList<PageInfo> m_longMap;

    QString fresh(const QString &name, const QString &fixture) { return freshCopy(fixture, m_dir.filePath(name)); }

    // The database the package ships, made once from data/.
    QString shippedDatabase()
    {
        const QString shipped = m_dir.filePath(QStringLiteral("shipped.mdb"));
        if (!QFileInfo::exists(shipped))
            [&] { QCOMPARE(ShippedDatabase::build(QStringLiteral(VELMORA_SOURCE_DIR "/data"), shipped), ShippedDatabase::Outcome::Created); }();
        return shipped;
    }

    static QList<PageInfo> leaves(const QList<PageInfo> &map, const QString &owner = QStringLiteral("ZipCodeE"))
    {
        QList<PageInfo> result;
        for (const PageInfo &p : map)
            if (p.type == TableLeaf && p.owner == owner)
                result << p;
        std::sort(result.begin(), result.end(),
                  [](const PageInfo &a, const PageInfo &b) { return a.rowids.first() < b.rowids.first(); });
        return result;
    }

    static PageInfo page(const QList<PageInfo> &map, int type, const QString &owner, bool root)
    {
        for (const PageInfo &p : map)
            if (p.type == type && p.owner == owner && p.root == root)
                return p;
        return {};
    }

    // Compacts `source` and checks the copy against `original`: ZipCodeE
    // without the rows `lost`, the other tables whole, and a report that says so.
    void compactAndCompare(const QString &source, const QString &original, const QList<qint64> &lost)
    {
        const QString destination = QFileInfo(source).absolutePath() + QStringLiteral("/Copy.mdb");
        const engine::CompactReport report = engine::compactDatabase(source, destination, password());
        const QStringList english = readTable(original, QStringLiteral("ZipCodeE"));
        QCOMPARE(readTable(destination, QStringLiteral("ZipCodeE")), without(english, lost));
        for (const QString &table : {QStringLiteral("ZipCode"), QStringLiteral("FormLabel")})
            QCOMPARE(readTable(destination, table), readTable(original, table));
        const engine::TableReport *t = tableIn(report, QStringLiteral("ZipCodeE"));
        QVERIFY(t);
        QCOMPARE(t->lost, qint64(lost.size()));
        QVERIFY(t->lostExact);
        QCOMPARE(t->saved, qint64(english.size() - lost.size()));
        QCOMPARE(report.rowsLost, qint64(lost.size()));
        QCOMPARE(report.tables, QStringList({QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel")}));
        QCOMPARE(schemaNames(destination), schemaNames(original));
        QCOMPARE(engine::Database::open(destination, password())->integrityCheck(), QStringLiteral("ok"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = makeDatabase(m_dir.filePath(QStringLiteral("fixture.mdb")), rows(300, QStringLiteral("th")),
                                 rows(kEnglishRows, QStringLiteral("en")));
        engine::Database::open(m_fixture, password())->setUserVersion(7);
        m_map = pageMap(m_fixture);
        m_english = readTable(m_fixture, QStringLiteral("ZipCodeE"));
        QCOMPARE(m_english.size(), kEnglishRows);
        QVERIFY(leaves(m_map).size() > 100);

        m_long = makeDatabase(m_dir.filePath(QStringLiteral("long.mdb")), longRows(60, QStringLiteral("th")),
                              longRows(kLongRows, QStringLiteral("en")));
        m_longMap = pageMap(m_long);
        QVERIFY(page(m_longMap, TableInterior, QStringLiteral("ZipCodeE"), false).number > 0);
    }

    // Damage anywhere costs the rows stored on the damaged pages and nothing
    // else: rows under a damaged inner page or root are found on their own
    // pages, and the indexes are built anew.
    void compact_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("healthy") << "none";
        QTest::addRow("first table leaf") << "first leaf";
        QTest::addRow("middle table leaf") << "middle leaf";
        QTest::addRow("last table leaf") << "last leaf";
        QTest::addRow("two table leaves apart") << "two leaves";
        QTest::addRow("table interior page") << "interior";
        QTest::addRow("table root page") << "root";
        QTest::addRow("index leaf") << "index leaf";
        QTest::addRow("index interior page") << "index interior";
        QTest::addRow("zeroed table leaf") << "zeroed leaf";
        QTest::addRow("zeroed index root") << "zeroed index root";
    }

    void compact()
    {
        QFETCH(QString, damage);
        const QString source = fresh(QStringLiteral("compact"), m_fixture);
        const QList<PageInfo> leafPages = leaves(m_map);
        QList<int> damaged, zeroed;
        if (damage == QLatin1String("first leaf"))
            damaged << leafPages.first().number;
        else if (damage == QLatin1String("middle leaf"))
            damaged << leafPages.at(leafPages.size() / 2).number;
        else if (damage == QLatin1String("last leaf"))
            damaged << leafPages.last().number;
        else if (damage == QLatin1String("two leaves"))
            damaged << leafPages.at(leafPages.size() / 3).number << leafPages.at(2 * leafPages.size() / 3).number;
        else if (damage == QLatin1String("interior"))
            damaged << page(m_map, TableInterior, QStringLiteral("ZipCodeE"), false).number;
        else if (damage == QLatin1String("root"))
            damaged << page(m_map, TableInterior, QStringLiteral("ZipCodeE"), true).number;
        else if (damage == QLatin1String("index leaf"))
            damaged << page(m_map, IndexLeaf, QStringLiteral("ZipCodeE_CityState"), false).number;
        else if (damage == QLatin1String("index interior"))
            damaged << page(m_map, IndexInterior, QStringLiteral("ZipCodeE_StateCity"), true).number;
        // A page of zeros (a write that never reached the disk) rather than garbage.
        else if (damage == QLatin1String("zeroed leaf"))
            zeroed << leafPages.at(leafPages.size() / 4).number;
        else if (damage == QLatin1String("zeroed index root"))
            zeroed << page(m_map, IndexInterior, QStringLiteral("ZipCodeE_ZipCode"), true).number;
        QList<qint64> lost;
        for (int number : std::as_const(damaged) + zeroed) {
            QVERIFY(number > 1);
            if (zeroed.contains(number)) {
                QFile f(source);
                QVERIFY(f.open(QIODevice::ReadWrite));
                f.seek(qint64(number - 1) * kPageSize);
                f.write(QByteArray(kPageSize, '\0'));
            } else {
                damagePage(source, number);
            }
            for (const PageInfo &p : std::as_const(m_map))
                if (p.number == number && p.type == TableLeaf)
                    lost += p.rowids;
        }
        compactAndCompare(source, m_fixture, lost);
        QCOMPARE(engine::Database::open(QFileInfo(source).absolutePath() + QStringLiteral("/Copy.mdb"), password())->userVersion(), 7);
    }

    // Damage to the pages of the schema costs no row: the tables whose
    // entries it took are found by the shape of their rows (ZipCode's Thai
    // text, or the order the program makes them in, FormLabel's four fields),
    // in the shipped file and in one whose postal tables are all Latin text.
    void schemaPages_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("damage");
        for (const char *fixture : {"shipped", "latin"}) {
            for (const char *damage : {"first leaf", "last leaf", "every leaf", "first page and first leaf",
                                       "first page and every leaf"})
                QTest::addRow("%s: %s", fixture, damage) << QString::fromLatin1(fixture) << QString::fromLatin1(damage);
        }
    }

    void schemaPages()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, damage);
        const QString original = fixture == QLatin1String("shipped") ? shippedDatabase() : m_fixture;
        QList<int> schemaLeaves;
        for (const PageInfo &p : pageMap(original))
            if (p.owner == QLatin1String("sqlite_master") && p.type == TableLeaf && p.number > 1)
                schemaLeaves << p.number;
        std::sort(schemaLeaves.begin(), schemaLeaves.end());
        QVERIFY2(schemaLeaves.size() >= 2, "the schema fits on its first page: nothing to damage");
        const QString source = fresh(QStringLiteral("schema"), original);
        QList<int> damaged;
        if (damage.startsWith(QLatin1String("first page")))
            damaged << 1;
        if (damage.contains(QLatin1String("every leaf")))
            damaged << schemaLeaves;
        else if (damage.contains(QLatin1String("first leaf")))
            damaged << schemaLeaves.first();
        else
            damaged << schemaLeaves.last();
        for (int number : std::as_const(damaged))
            flipByte(source, number, 600);
        QCOMPARE(errorOf([&] { engine::Database::open(source, password()); }), int(engine::ErrDatabaseDamaged));

        const QString copy = QFileInfo(source).absolutePath() + QStringLiteral("/Copy.mdb");
        const engine::CompactReport report = engine::compactDatabase(source, copy, password());
        for (const QString &table : {QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel")}) {
            QCOMPARE(readTable(copy, table), readTable(original, table));
            const engine::TableReport *t = tableIn(report, table);
            QVERIFY2(t && t->readable && t->lostExact && t->lost == 0, qPrintable(table));
        }
        QCOMPARE(report.rowsLost, 0);
        QCOMPARE(schemaNames(copy), schemaNames(original));
        QCOMPARE(engine::Database::open(copy, password())->integrityCheck(), QStringLiteral("ok"));
    }

    // Rows whose notes spill onto overflow pages: one flipped byte anywhere
    // costs only the rows that page holds.
    void longNotes_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addRow("table leaf") << "leaf";
        QTest::addRow("overflow page") << "overflow";
        QTest::addRow("overflow pages of the first and last rows") << "first and last overflow";
        QTest::addRow("table interior page") << "interior";
        QTest::addRow("index leaf") << "index leaf";
        QTest::addRow("index interior page") << "index interior";
    }

    void longNotes()
    {
        QFETCH(QString, where);
        const QString path = fresh(QStringLiteral("long"), m_long);
        QList<qint64> lost;
        auto overflowOf = [&](qint64 rowid) {
            const QList<int> pages = pagesHolding(m_long, QStringLiteral("<end en %1>").arg(rowid).toUtf8());
            QCOMPARE(pages.size(), 1);
            flipByte(path, pages.first(), 512);
            lost << rowid;
        };
        if (where == QLatin1String("leaf")) {
            const PageInfo leaf = leaves(m_longMap).at(3);
            flipByte(path, leaf.number, 900);
            lost = leaf.rowids;
        } else if (where == QLatin1String("overflow")) {
            overflowOf(123);
        } else if (where == QLatin1String("first and last overflow")) {
            overflowOf(1);
            overflowOf(kLongRows);
        } else if (where == QLatin1String("interior")) {
            flipByte(path, page(m_longMap, TableInterior, QStringLiteral("ZipCodeE"), false).number, 30);
        } else if (where == QLatin1String("index leaf")) {
            flipByte(path, page(m_longMap, IndexLeaf, QStringLiteral("ZipCodeE_ZipCode"), false).number, 700);
        } else {
            flipByte(path, page(m_longMap, IndexInterior, QStringLiteral("ZipCodeE_CityState"), true).number, 100);
        }
        QCOMPARE(errorOf([&] { engine::Database::open(path, password()); }), 3049);

        const engine::RepairReport report = engine::repairDatabase(path, password());
        QCOMPARE(readTable(path, QStringLiteral("ZipCodeE")), without(readTable(m_long, QStringLiteral("ZipCodeE")), lost));
        QCOMPARE(readTable(path, QStringLiteral("ZipCode")), readTable(m_long, QStringLiteral("ZipCode")));
        QCOMPARE(report.compact.rowsLost, qint64(lost.size()));
        const engine::TableReport *t = tableIn(report.compact, QStringLiteral("ZipCodeE"));
        QVERIFY(t && t->lostExact);
        QCOMPARE(t->lost, qint64(lost.size()));
    }

    // A file cut short: what each table lost, counted against what the rest
    // of the file still shows. A count is exact only when something in the
    // file vouches for it; otherwise it is a floor, and a table that lost rows
    // never reads as whole. The ceiling from the row ids around the lost
    // parts holds, up to the highest row id the file still shows.
    void cutShort_data()
    {
        QTest::addColumn<double>("kept"); // share of the file left
        for (double kept : {0.1, 0.3, 0.5, 0.65, 0.78, 0.9, 0.99})
            QTest::addRow("%.0f%% left", kept * 100) << kept;
        QTest::addRow("page 500 of 766 and a part of the next") << 500.4 / 766;
    }

    void cutShort()
    {
        QFETCH(double, kept);
        const QString shipped = shippedDatabase();
        const QString path = fresh(QStringLiteral("cut"), shipped);
        QFile file(path);
        QVERIFY(file.resize(qint64(double(file.size()) * kept)));
        const QString copy = path + QStringLiteral(".copy");

        const engine::CompactReport report = engine::compactDatabase(path, copy, password());
        QCOMPARE(report.perTable.size(), 3);
        qint64 trueLoss = 0;
        for (const engine::TableReport &t : report.perTable) {
            const QMap<qint64, QString> before = rowsById(shipped, t.table);
            const QMap<qint64, QString> after = rowsById(copy, t.table);
            for (auto it = after.begin(); it != after.end(); ++it)
                QCOMPARE(it.value(), before.value(it.key()));
            const qint64 lost = before.size() - after.size();
            // The rows lost up to the row id the bounds count to.
            qint64 lostCounted = 0;
            for (auto it = before.begin(); it != before.end(); ++it)
                if (!after.contains(it.key()) && (t.countedUpTo == 0 || it.key() <= t.countedUpTo))
                    ++lostCounted;
            trueLoss += lost;
            qInfo("%s: %lld of %lld saved, report: %lld lost%s%s%s", qPrintable(t.table), qint64(after.size()),
                  qint64(before.size()), t.lost, t.lostExact ? "" : " at least", t.readable ? "" : ", unreadable",
                  t.lostAtMost < 0 ? ""
                                   : qPrintable(QStringLiteral(", at most %1%2").arg(t.lostAtMost).arg(
                                         t.countedUpTo ? QStringLiteral(" up to row %1").arg(t.countedUpTo) : QString())));
            QCOMPARE(t.saved, qint64(after.size()));
            QVERIFY2(t.lost <= lost, qPrintable(t.table));
            if (t.lostExact)
                QCOMPARE(t.lost, lost);
            if (lost > 0)
                QVERIFY2(t.lost > 0 || !t.lostExact || !t.readable, qPrintable(t.table));
            // The bounds hold, and the shipped file's row ids, one after
            // another, make the upper one the true count.
            if (!t.lostExact && t.readable) {
                QVERIFY2(t.lostAtMost >= lostCounted, qPrintable(t.table));
                QCOMPARE(t.lostAtMost, lostCounted);
            }
        }
        QVERIFY(report.rowsLost <= trueLoss);
    }

    // A damaged first page: the schema is read from its other pages, and the
    // rows of every intact page come through. A damaged salt leaves nothing
    // that authenticates: the password cannot be told from damage.
    void firstPage_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("error");
        QTest::addRow("page size in the header") << 17 << 0;
        QTest::addRow("user version in the header") << 62 << 0;
        QTest::addRow("schema cells") << 130 << 0;
        QTest::addRow("end of the cell area") << 960 << 0;
        QTest::addRow("initialization vector") << 980 << 0;
        QTest::addRow("page signature") << 1000 << 0;
        QTest::addRow("salt") << 5 << 3031;
    }

    void firstPage()
    {
        QFETCH(int, offset);
        QFETCH(int, error);
        const QString path = fresh(QStringLiteral("first"), m_fixture);
        flipByte(path, 1, offset);
        const QString copy = path + QStringLiteral(".copy");
        QString description;
        QCOMPARE(errorOf([&] { engine::Database::open(path, password()); }, &description), error ? error : 3049);
        if (error) {
            QCOMPARE(description, QStringLiteral("Not a valid password, or the file is damaged."));
            QCOMPARE(errorOf([&] { engine::compactDatabase(path, copy, password()); }, &description), error);
            QCOMPARE(description, QStringLiteral("Not a valid password, or the file is damaged."));
            QVERIFY(!QFile::exists(copy));
            return;
        }
        const engine::CompactReport report = engine::compactDatabase(path, copy, password());
        QVERIFY(report.schemaRebuilt);
        QCOMPARE(report.rowsLost, 0);
        for (const engine::TableReport &t : report.perTable)
            QVERIFY2(t.lostExact && t.readable, qPrintable(t.table));
        for (const QString &table : {QStringLiteral("ZipCode"), QStringLiteral("ZipCodeE"), QStringLiteral("FormLabel")})
            QCOMPARE(readTable(copy, table), readTable(m_fixture, table));
        QCOMPARE(schemaNames(copy), schemaNames(m_fixture));
    }

    // A cell whose payload length is wrong still gives the fields that lie
    // on its page, as the storage reads them: a length longer than the whole
    // file, or one written past 32 bits, of which the storage takes the low
    // bits (read whole, that length would put the row's end on an overflow page).
    void wrongPayloadLength_data()
    {
        constexpr quint64 longerThanFile = 1000 * (kPageSize - 52) + 450; // 450 bytes on the page
        QTest::addColumn<quint64>("declared");
        QTest::addRow("longer than the file") << longerThanFile;
        QTest::addRow("past 32 bits") << (quint64(1) << 32) + 450;
        QTest::addRow("past 32 bits, longer than the file") << (quint64(7) << 40) + longerThanFile;
    }

    void wrongPayloadLength()
    {
        QFETCH(quint64, declared);
        const QString path = m_dir.filePath(QStringLiteral("length.mdb"));
        QFile::remove(path);
        makeDatabase(path, rows(3, QStringLiteral("th")), rows(3, QStringLiteral("en")), QStringLiteral("E"),
                     {LabelRow{QStringLiteral("MR100"), QString(380, QLatin1Char('e')), QStringLiteral("แรก"), {}}});
        const QStringList labels = readTable(path, QStringLiteral("FormLabel"));
        const QList<PageInfo> leaves = pagesOfType(path, TableLeaf, QStringLiteral("FormLabel"));
        QCOMPARE(leaves.size(), 1);
        declarePayloadLength(path, leaves.first().number, declared);
        if (QTest::currentTestFailed())
            return;

        const QString copy = path + QStringLiteral(".copy");
        QFile::remove(copy);
        const engine::CompactReport report = engine::compactDatabase(path, copy, password());
        QCOMPARE(readTable(copy, QStringLiteral("FormLabel")), labels);
        QCOMPARE(report.rowsLost, 0);
    }

    void compactRefuses_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("expected");
        QTest::addRow("wrong password") << "password" << 3031;
        QTest::addRow("missing source") << "missing" << 3024;
        QTest::addRow("destination exists") << "destination" << 3000;
        QTest::addRow("destination a dangling link") << "link" << 3000;
    }

    void compactRefuses()
    {
        QFETCH(QString, problem);
        QFETCH(int, expected);
        QString source = fresh(QStringLiteral("refuse"), m_fixture);
        const QString destination = QFileInfo(source).absolutePath() + QStringLiteral("/Copy.mdb");
        QString pw = password();
        if (problem == QLatin1String("password"))
            pw = QStringLiteral("wrong");
        else if (problem == QLatin1String("missing"))
            source += QStringLiteral(".gone");
        else if (problem == QLatin1String("destination"))
            QFile::copy(m_fixture, destination);
        else if (problem == QLatin1String("link"))
            QFile::link(QFileInfo(source).absolutePath() + QStringLiteral("/nowhere"), destination);
        const QFileInfo before(destination);

        QCOMPARE(errorOf([&] { engine::compactDatabase(source, destination, pw); }), expected);
        const QFileInfo after(destination);
        QCOMPARE(after.exists() || after.isSymLink(), before.exists() || before.isSymLink());
        QCOMPARE(after.size(), before.size());
        QVERIFY(!QFile::exists(QFileInfo(source).absolutePath() + QStringLiteral("/nowhere")));
    }
};

QTEST_GUILESS_MAIN(TstSalvage)
#include "tst_salvage.moc"
