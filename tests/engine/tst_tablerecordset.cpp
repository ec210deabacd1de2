// The table-type record set of the label table: Seek, fields, Edit and Update.
#include "LockHolder.h"

#include "engine/Database.h"
#include "engine/TableRecordset.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

// Each test function gets its own database file, built by init() the first time that function runs
// and reused by all its data rows; m_path names the file for the function now running.
class TstTableRecordset : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    // The value is the path makeDatabase returned, so a data-driven function builds its file only
    // for its first row.
    QHash<QString, QString> m_made; // by test function

    // The three label rows seeded into FormLabel. The spaces around " Previous " are read back
    // unchanged by seek, so stored text keeps its surrounding spaces.
    QList<LabelRow> labels() const
    {
        return {{QStringLiteral("MR100"), QStringLiteral("&First"), QStringLiteral("แรก"), {}},
                {QStringLiteral("MR200"), QStringLiteral(" Previous "), QStringLiteral("ก่อนหน้า"), {}},
                {QStringLiteral("ER04"), QStringLiteral("Delete it?"), QStringLiteral("ลบ?"), {}}};
    }

private slots:
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }

    void init()
    {
        QVERIFY(m_dir.isValid());
        // One fresh database per test function, shared by its rows of data.
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        // The "E", "Tahoma" and 8.25 passed here come back later as the English value of the Lang
        // row, and as the English and FontSize values of the Font row.
        if (!m_made.contains(function))
            m_made.insert(function, makeDatabase(m_dir.filePath(QStringLiteral("labels-%1.mdb").arg(function)), {}, {},
                                                 QStringLiteral("E"), labels(), QStringLiteral("Tahoma"), 8.25));
        m_path = m_made.value(function);
    }

    // Keys are matched exactly: "mr100" misses although field names ignore letter case, and the
    // empty key finds nothing.
    void seek_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("english");
        QTest::addRow("hit") << "MR200" << true << " Previous ";
        QTest::addRow("other hit") << "ER04" << true << "Delete it?";
        QTest::addRow("setting row") << "Lang" << true << "E";
        QTest::addRow("miss") << "MR999" << false << "";
        QTest::addRow("other letter case") << "mr100" << false << "";
        QTest::addRow("empty key") << "" << false << "";
        // The key is bound as a value, so this quoted text, which would match every row if spliced
        // into SQL, finds nothing.
        QTest::addRow("quote in key") << "MR100' OR '1'='1" << false << "";
    }

    void seek()
    {
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, english);
        auto db = engine::Database::open(m_path, password());
        engine::TableRecordset rs(*db, QStringLiteral("FormLabel"));
        rs.setIndex(QStringLiteral("ID"));
        rs.Seek(QStringLiteral("="), QStringLiteral("MR100")); // a current row before the seek
        // A miss must clear the current row left by the first Seek, not keep MR100, which is why
        // field() fails below.
        rs.Seek(QStringLiteral("="), key);
        QCOMPARE(rs.NoMatch(), !found);
        if (found) {
            QCOMPARE(rs.field(QStringLiteral("English")).toString(), english);
            QCOMPARE(rs.field(QStringLiteral("id")).toString(), key); // names ignore letter case
        } else {
            // With no current row after the miss, reading any field is refused with 3021.
            QCOMPARE(errorOf([&] { rs.field(QStringLiteral("English")); }), 3021);
        }

        // The same key read one field at a time: the current row stays.
        rs.Seek(QStringLiteral("="), QStringLiteral("MR100"));
        for (int twice = 0; twice < 2; ++twice) { // the second time on the kept statement
            // lookup answers std::nullopt on a miss rather than raising an error; the field name
            // is given in lower case on purpose.
            const std::optional<QVariant> text = rs.lookup(key, QStringLiteral("english"));
            QCOMPARE(text.has_value(), found);
            if (found)
                QCOMPARE(text->toString(), english);
        }
        // lookup touches neither NoMatch nor the row the last Seek chose.
        QVERIFY(!rs.NoMatch());
        QCOMPARE(rs.field(QStringLiteral("ID")).toString(), QStringLiteral("MR100"));
        // An unknown field name is refused with 3265 for every key, including the ones that miss.
        QCOMPARE(errorOf([&] { rs.lookup(key, QStringLiteral("Nope")); }), 3265);
    }

    void fieldsAndErrors()
    {
        auto db = engine::Database::open(m_path, password());
        // An unknown table is refused when the recordset is constructed.
        QCOMPARE(errorOf([&] { engine::TableRecordset(*db, QStringLiteral("Nope")); }), 3078);
        engine::TableRecordset rs(*db, QStringLiteral("FormLabel"));
        QCOMPARE(errorOf([&] { rs.setIndex(QStringLiteral("Nope")); }), 3265);
        QCOMPARE(errorOf([&] { rs.setIndex(QStringLiteral("ZipCode_ZipCode")); }), 3265); // another table's
        rs.setIndex(QStringLiteral("ID"));
        QCOMPARE(rs.index(), QStringLiteral("ID"));
        // A comparison other than "=" is refused here with 3075.
        QCOMPARE(errorOf([&] { rs.Seek(QStringLiteral(">"), QStringLiteral("MR100")); }), 3075);

        // The settings rows live in the same table. FontSize is set on the Font row and is null on
        // label rows such as MR100.
        rs.Seek(QStringLiteral("="), QStringLiteral("Font"));
        QCOMPARE(rs.field(QStringLiteral("English")).toString(), QStringLiteral("Tahoma"));
        QCOMPARE(rs.field(QStringLiteral("FontSize")).toDouble(), 8.25);
        rs.Seek(QStringLiteral("="), QStringLiteral("MR100"));
        QCOMPARE(rs.field(QStringLiteral("Other")).toString(), QStringLiteral("แรก"));
        QVERIFY(rs.field(QStringLiteral("FontSize")).isNull());
        QCOMPARE(errorOf([&] { rs.field(QStringLiteral("Nope")); }), 3265);
        // Writing a field and Update both need an Edit first; each is refused with 3020 without
        // one.
        QCOMPARE(errorOf([&] { rs.setField(QStringLiteral("English"), QStringLiteral("x")); }), 3020);
        QCOMPARE(errorOf([&] { rs.Update(); }), 3020);
        rs.Edit();
        // Once Edit is open, an unknown field name is still refused.
        QCOMPARE(errorOf([&] { rs.setField(QStringLiteral("Nope"), 1); }), 3265);
    }

    void editAndUpdateReachOtherConnections()
    {
        auto db = engine::Database::open(m_path, password());
        engine::TableRecordset rs(*db, QStringLiteral("FormLabel"));
        rs.setIndex(QStringLiteral("ID"));
        rs.Seek(QStringLiteral("="), QStringLiteral("Lang"));
        rs.Edit();
        rs.setField(QStringLiteral("English"), QStringLiteral("O"));
        // field() reads the pending value before Update stores it.
        QCOMPARE(rs.field(QStringLiteral("English")).toString(), QStringLiteral("O"));
        rs.Update();
        rs.Seek(QStringLiteral("="), QStringLiteral("Font"));
        rs.Edit();
        rs.setField(QStringLiteral("English"), QStringLiteral("Garuda"));
        rs.setField(QStringLiteral("FontSize"), 12.5);
        rs.Update();
        rs.Seek(QStringLiteral("="), QStringLiteral("MR100"));
        rs.Edit();
        rs.setField(QStringLiteral("English"), QStringLiteral("dropped"));
        // CancelUpdate drops the pending "dropped" value; the other connection below still reads
        // "&First".
        rs.CancelUpdate();

        // A second connection to the same file must see what the first one stored with Update.
        auto other = engine::Database::open(m_path, password());
        engine::TableRecordset seen(*other, QStringLiteral("FormLabel"));
        seen.setIndex(QStringLiteral("ID"));
        seen.Seek(QStringLiteral("="), QStringLiteral("Lang"));
        QCOMPARE(seen.field(QStringLiteral("English")).toString(), QStringLiteral("O"));
        seen.Seek(QStringLiteral("="), QStringLiteral("Font"));
        QCOMPARE(seen.field(QStringLiteral("English")).toString(), QStringLiteral("Garuda"));
        QCOMPARE(seen.field(QStringLiteral("FontSize")).toDouble(), 12.5);
        seen.Seek(QStringLiteral("="), QStringLiteral("MR100"));
        QCOMPARE(seen.field(QStringLiteral("English")).toString(), QStringLiteral("&First"));
        // The other connection can now edit the rows this one let go of.
        seen.Edit();
        seen.CancelUpdate();
    }

    void editOfARowLockedElsewhere()
    {
        // The holder is driven by text commands and answers "ok" or "error N"; here it holds an
        // open edit of the Lang row.
        LockHolder holder(m_path);
        QCOMPARE(holder.answer(), QStringLiteral("ready"));
        QCOMPARE(holder.command(QStringLiteral("edit Lang")), QStringLiteral("ok"));

        auto db = engine::Database::open(m_path, password());
        engine::TableRecordset rs(*db, QStringLiteral("FormLabel"));
        rs.setIndex(QStringLiteral("ID"));
        rs.Seek(QStringLiteral("="), QStringLiteral("Lang"));
        // A row under another edit is refused with 3260.
        QCOMPARE(errorOf([&] { rs.Edit(); }), 3260);
        rs.Seek(QStringLiteral("="), QStringLiteral("Font"));
        rs.Edit(); // another row is free
        rs.CancelUpdate();

        // After the holder's update, the new value is visible here and its hold on the row is
        // gone.
        QCOMPARE(holder.command(QStringLiteral("set English O")), QStringLiteral("ok"));
        QCOMPARE(holder.command(QStringLiteral("update")), QStringLiteral("ok"));
        rs.Seek(QStringLiteral("="), QStringLiteral("Lang"));
        QCOMPARE(rs.field(QStringLiteral("English")).toString(), QStringLiteral("O"));
        rs.Edit();
        // Now the holder is the one refused.
        QCOMPARE(holder.command(QStringLiteral("edit Lang")), QStringLiteral("error 3260"));
    }

    // Two recordsets on one connection still refuse each other's Edit of the same row.
    void twoRecordsetsOfOneConnection()
    {
        auto db = engine::Database::open(m_path, password());
        auto first = std::make_unique<engine::TableRecordset>(*db, QStringLiteral("FormLabel"));
        engine::TableRecordset second(*db, QStringLiteral("FormLabel"));
        for (engine::TableRecordset *rs : {first.get(), &second}) {
            rs->setIndex(QStringLiteral("ID"));
            rs->Seek(QStringLiteral("="), QStringLiteral("MR200"));
        }
        first->Edit();
        QCOMPARE(errorOf([&] { second.Edit(); }), 3260);
        first.reset(); // dropping an open Edit releases its lock
        second.Edit();
        // Update with no fields set still completes.
        second.Update();
    }
};

QTEST_GUILESS_MAIN(TstTableRecordset)
#include "tst_tablerecordset.moc"
