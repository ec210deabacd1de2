// Every value the program stores or looks for goes to the storage as a bound
// parameter: no SQL text that the engine prepares ever contains one. The
// values here carry quotes and Thai, as a careless splice would break on.
#include "engine/Criteria.h"
#include "engine/DataControl.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"
#include "repair/Salvage.h"
#include "engine/Statement.h"
#include "engine/TableRecordset.h"
#include "labels/LabelTable.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QFont>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace testsupport;

namespace {

// Filled only while remember is installed as the prepare observer; each test clears it first, and
// the check searches it for any stored value.
QStringList g_prepared;

// Installed as engine::Statement::prepareObserver. It records each SQL text as given, so
// g_prepared.filter() can later find a value that was spliced into it.
void remember(const QString &sql)
{
    g_prepared << sql;
}

// One value per use, each unlike any name or keyword of the schema.
const QString kCode = QStringLiteral("9'9\"01");
// Each value has a quote or characters above Latin-1, so the loop below can always take a
// searchable piece from it. kCity and kState also carry SQL words after a quote.
const QString kCity = QStringLiteral("บางรัก' OR '1'='1");
const QString kState = QStringLiteral("กรุงเทพ\"; DROP TABLE ZipCodeE; --");
const QString kNote = QStringLiteral("หมายเหตุ ''quoted'' note");
const QString kCorrected = QStringLiteral("แก้ไข O'Hara");
const QString kLabelKey = QStringLiteral("ป้าย'1");
const QString kLabelText = QStringLiteral("ข้อความ 'label'");
const QString kFace = QStringLiteral("Tlwg 'Typist' แบบ");

// Its overrides only read and write the public members. The test can then set value and changed
// directly, as an edited control would, before the recordset's Update.
struct Field : engine::BoundField {
    QString name, value;
    bool changed = false;
    QString dataField() const override { return name; }
    QString text() const override { return value; }
    void setText(const QString &t) override { value = t; }
    bool dataChanged() const override { return changed; }
    void setDataChanged(bool c) override { changed = c; }
};

} // namespace

class TstSqlBinding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    // Runs after each test function. A failing QVERIFY returns early and skips the reset at the
    // end of noValueInAnySqlText, and spliceIsSeen never resets at all.
    void cleanup() { engine::Statement::prepareObserver = nullptr; }

    void noValueInAnySqlText()
    {
        QTemporaryDir dir;
        // The seeded row holds only plain ASCII words, so nothing in it can match a piece searched
        // for later.
        const QString path = makeDatabase(dir.filePath(QStringLiteral("bind.mdb")), {},
                                          {{QStringLiteral("10200"), QStringLiteral("Silom"), QStringLiteral("Bangkok"), {}, {}}});
        g_prepared.clear();
        // Installed after the file is made and the list cleared, so only the statements of the
        // operations below are recorded.
        engine::Statement::prepareObserver = remember;
        {
            // The braces end the life of db and every recordset before compactDatabase opens the
            // file.
            auto db = engine::Database::open(path, password());

            // The cursor: a parameter, new rows, corrections, finds, bookmarks, delete.
            engine::QueryDef query(*db, QStringLiteral("SELECT * FROM ZipCodeE WHERE State = ? ORDER BY ZipCode"));
            // No row has this state yet, so the count must be 0. The value reaches the storage
            // only through setParameter.
            query.setParameter(1, kState);
            auto rs = query.OpenRecordset();
            QCOMPARE(rs->RecordCount(), 0);
            engine::QueryDef all(*db, QStringLiteral("SELECT * FROM ZipCodeE ORDER BY City, State"));
            rs = all.OpenRecordset();
            rs->AddNew();
            rs->setField(QStringLiteral("ZipCode"), kCode);
            rs->setField(QStringLiteral("City"), kCity);
            rs->setField(QStringLiteral("State"), kState);
            rs->setField(QStringLiteral("Note"), kNote);
            rs->Update();
            // The criteria are rendered to text and parsed back, so values that pass through
            // Criteria's text form are checked too.
            rs->FindFirst(engine::Criteria::parse(engine::Criteria().eq(QStringLiteral("City"), kCity).eq(QStringLiteral("State"), kState).toString()));
            QVERIFY(!rs->NoMatch());
            // Taken before the correction, so setBookmark can return to this row after MoveFirst.
            const QByteArray mark = rs->Bookmark();
            rs->Edit();
            rs->setField(QStringLiteral("Note"), kCorrected);
            rs->Update();
            rs->MoveFirst();
            rs->setBookmark(mark);
            rs->Edit();
            rs->setField(QStringLiteral("Postoffice"), kNote);
            // Move(0) ends the open correction. Note must still read kCorrected from the earlier
            // Update.
            rs->Move(0);
            QCOMPARE(rs->field(QStringLiteral("Note")).toString(), kCorrected);
            engine::QueryDef distinct(*db, QStringLiteral("SELECT DISTINCT State FROM ZipCodeE ORDER BY State"));
            auto states = distinct.OpenRecordset();
            // Here FindFirst takes a Criteria directly, without the text round trip.
            states->FindFirst(engine::Criteria().eq(QStringLiteral("State"), kState));
            QVERIFY(!states->NoMatch());

            // The data control writes the fields the user changed.
            engine::DataControl control;
            Field city;
            city.name = QStringLiteral("City");
            control.bind(&city);
            control.setRecordset(all.OpenRecordset());
            control.recordset()->FindFirst(engine::Criteria().eq(QStringLiteral("ZipCode"), kCode));
            control.recordset()->Edit();
            // The doubled value still contains every piece of kCity. Marking the field changed
            // makes Update write it.
            city.value = kCity + kCity;
            city.changed = true;
            control.recordset()->Update();

            // The label table: seek, correct, and the setting rows.
            {
                engine::TableRecordset labels(*db, QStringLiteral("FormLabel"));
                labels.setIndex(QStringLiteral("ID"));
                // The key is absent, so NoMatch is expected. MR100 below exists in the made
                // database and is the row corrected.
                labels.Seek(QStringLiteral("="), kLabelKey);
                QVERIFY(labels.NoMatch());
                labels.Seek(QStringLiteral("="), QStringLiteral("MR100"));
                QVERIFY(!labels.NoMatch());
                labels.Edit();
                labels.setField(QStringLiteral("English"), kLabelText);
                labels.Update();
            }
            LabelTable table(*db);
            // A key with no row yields a single space.
            QCOMPARE(table.word(kLabelKey, QStringLiteral("E")), QStringLiteral(" "));
            table.storeLanguage(kLabelKey);
            table.storeFont(kFace, 11);
            QCOMPARE(table.fontFace(), kFace);

            // Removes the row inserted above through the control's recordset, so a delete with a
            // telling key is recorded too.
            control.recordset()->FindFirst(engine::Criteria().eq(QStringLiteral("ZipCode"), kCode));
            control.recordset()->Delete();
        }
        // The repair copies every value of the file (no repair runs on a server).
        if (!onServer()) {
            const engine::CompactReport report =
                engine::compactDatabase(path, dir.filePath(QStringLiteral("copy.mdb")), password());
            QVERIFY(report.rowsCopied > 1);
            // Exactly one copied FormLabel entry contains the face stored by storeFont.
            QCOMPARE(readTable(dir.filePath(QStringLiteral("copy.mdb")), QStringLiteral("FormLabel")).filter(kFace).size(), 1);
        }
        engine::Statement::prepareObserver = nullptr;

        // Far more statements than this are expected. A small count would mean the observer was
        // not called, and the empty search below would then pass for nothing.
        QVERIFY(g_prepared.size() > 30);
        for (const QString &value : {kCode, kCity, kState, kNote, kCorrected, kLabelKey, kLabelText, kFace}) {
            // The value, and each telling part of it: a Thai word or a piece with a quote.
            QStringList pieces{value};
            // Pieces with neither a quote nor a character above 0xff are ignored. For kNote this
            // keeps the Thai word and "''quoted''" but drops "note".
            for (const QString &piece : value.split(u' ', Qt::SkipEmptyParts)) {
                const bool telling = piece.contains(u'\'') || piece.contains(u'"')
                                     || std::any_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.unicode() > 0xff; });
                // Shorter pieces are skipped. In kFace the three-letter Thai word is dropped,
                // while "'Typist'" (8 characters) is kept.
                if (telling && piece.size() >= 4)
                    pieces << piece;
            }
            for (const QString &piece : std::as_const(pieces)) {
                // filter() matches substrings, so a value embedded anywhere in a statement counts.
                const QStringList spliced = g_prepared.filter(piece);
                QVERIFY2(spliced.isEmpty(), qPrintable(piece + QStringLiteral(" in: ") + spliced.value(0)));
            }
        }
    }

    // The observer does see a spliced value: the check above can fail.
    void spliceIsSeen()
    {
        QTemporaryDir dir;
        auto db = engine::Database::create(onServer() ? freshServerDatabase() : dir.filePath(QStringLiteral("s.mdb")),
                                           password());
        // Run before the observer is installed, so only the two texts below are counted.
        db->execute(QStringLiteral("CREATE TABLE t (a text)"));
        g_prepared.clear();
        engine::Statement::prepareObserver = remember;
        db->execute(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(QStringLiteral("บางรัก")));
        db->prepare(QStringLiteral("SELECT a FROM t WHERE a = 'บางรัก'"));
        // Both the executed INSERT and the prepared SELECT contain the literal, so the observer
        // must have seen both texts.
        QCOMPARE(g_prepared.filter(QStringLiteral("บางรัก")).size(), 2);
    }
};

QTEST_MAIN(TstSqlBinding)
#include "tst_sqlbinding.moc"
