/*
 * Tests DataControl, which binds field objects to a Recordset. It loads the current row's texts
 * into them on each move, writes only the marked fields on Update, and calls a validate handler
 * before each action and a reposition handler after each load. The Form fixture builds a fresh
 * database from given rows in a temporary directory and binds five FakeFields. It records each
 * notification's action code, save flag and BOF/EOF position for the tests to compare. Some tests
 * open second connections to check the file's contents and its record locks from outside.
 */
#include "engine/Criteria.h"
#include "engine/DataControl.h"
#include "engine/Database.h"
#include "engine/QueryDef.h"
#include "engine/RecordLocks.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace engine;
using testsupport::ZipRow;

namespace {

// Stands in for an on-screen control: it keeps its text and changed mark in memory, so a test can
// read what DataControl wrote and act as a user typing.
class FakeField : public BoundField {
public:
    explicit FakeField(QString field) : m_field(std::move(field)) {}
    QString dataField() const override { return m_field; }
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }
    bool dataChanged() const override { return m_changed; }
    void setDataChanged(bool changed) override { m_changed = changed; }
    // What the user does: new text, and the changed mark.
    void type(const QString &text)
    {
        m_text = text;
        m_changed = true;
    }

private:
    QString m_field;
    // The initial text tells a field that DataControl never wrote apart from one it cleared to
    // empty.
    QString m_text = QStringLiteral("(untouched)");
    bool m_changed = false;
};

// Row 020 has a NULL State and a note, so tests can check that NULL shows as empty text and that
// Note is written.
const QList<ZipRow> kRows{
    {"010", "City1", "State1", "PO1", {}},
    {"020", "City2", {}, "PO2", "a note"},
    {"030", "City3", "State3", "PO3", {}},
};

// A data control bound to the five fields, on a cursor over kRows in code order.
struct Form {
    explicit Form(const QList<ZipRow> &rows = kRows)
    {
        // Each Form gets its own file in its own temporary directory, so tests share no data.
        path = testsupport::makeDatabase(dir.filePath("d.db"), {}, rows);
        db = Database::open(path, testsupport::password());
        for (const char *name : {"ZipCode", "City", "State", "Postoffice", "Note"})
            fields.push_back(std::make_unique<FakeField>(QString::fromLatin1(name)));
        for (auto &f : fields)
            control.bind(f.get());
        // Records the action code, the save flag, and the position as two characters: B at BOF, E
        // at EOF, '-' otherwise (for example "-E" past the end).
        control.setValidateHandler([this](Action action, bool &save) {
            codes << int(action);
            saves << save;
            positions << QStringLiteral("%1%2").arg(recordset()->BOF() ? "B" : "-", recordset()->EOF() ? "E" : "-");
        });
        control.setRepositionHandler([this] { ++repositions; });
        // The recordset is set last, so the fields and both handlers are already in place when the
        // first row loads.
        control.setRecordset(open());
    }
    // Ordering by ZipCode makes the rows arrive as 010, 020, 030, which the expected texts and
    // codes rely on.
    std::unique_ptr<Recordset> open() { return QueryDef(*db, "SELECT * FROM ZipCodeE order by ZipCode").OpenRecordset(); }
    Recordset *recordset() { return control.recordset(); }
    FakeField &field(int i) { return *fields.at(size_t(i)); }
    QStringList texts() const
    {
        QStringList result;
        for (const auto &f : fields)
            result << f->text();
        return result;
    }
    bool anyMarked() const
    {
        return std::any_of(fields.cbegin(), fields.cend(), [](const auto &f) { return f->dataChanged(); });
    }

    // Members are destroyed in reverse order: the control and its cursor go first, then the fields
    // it points to, then the database, and the directory last.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;
    std::vector<std::unique_ptr<FakeField>> fields;
    DataControl control;
    QList<int> codes;
    QList<bool> saves;
    QStringList positions;
    int repositions = 0;
};

} // namespace

// Each slot builds its own Form, so no test sees another's changes or notifications.
class TestDataControl : public QObject {
    Q_OBJECT

private slots:
    // Without the server every slot in the class is skipped.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void validateCodes_data();
    void validateCodes();
    void saveIndicationWritesNothing();
    void onlyMarkedFieldsWritten();
    void fieldsFollowTheCursor();
    void longValueShownWhole();
    void destructionClosesQuietly();
    void replacedWhileReadingTheRest();
    void validateCancelRaises3426_data();
    void validateCancelRaises3426();
    void reopenedCorrectionChecksTheShownValues_data();
    void reopenedCorrectionChecksTheShownValues();
};

void TestDataControl::validateCodes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("positions");

    // Each step starts on the first row. The position is what the handler sees:
    // the notification comes before the move.
    QTest::addRow("first") << "F" << QList<int>{1} << QStringList{"--"};
    // MovePrevious from the first row is notified with code 2 while still at "--". The move leaves
    // the cursor at BOF, which the second step in the next row sees as "B-".
    QTest::addRow("previous off the front") << "P" << QList<int>{2} << QStringList{"--"};
    QTest::addRow("previous again, at bof") << "P P" << QList<int>{2, 2} << QStringList{"--", "B-"};
    QTest::addRow("next") << "N" << QList<int>{3} << QStringList{"--"};
    // The Next from the last row is notified while still on that row, so its position is "--".
    QTest::addRow("next at the last row") << "L N" << QList<int>{4, 3} << QStringList{"--", "--"};
    QTest::addRow("next past the end") << "L N N" << QList<int>{4, 3, 3} << QStringList{"--", "--", "-E"};
    // Update is code 6 after both AddNew and Edit, and Edit itself is never notified (the next row
    // lists only 6).
    QTest::addRow("add and store") << "A U" << QList<int>{5, 6} << QStringList{"--", "--"};
    QTest::addRow("correct and store") << "E U" << QList<int>{6} << QStringList{"--"};
    QTest::addRow("delete") << "D" << QList<int>{7} << QStringList{"--"};
    QTest::addRow("find") << "S" << QList<int>{8} << QStringList{"--"};
    QTest::addRow("bookmark") << "K" << QList<int>{9} << QStringList{"--"};
    QTest::addRow("new cursor closes the old") << "R" << QList<int>{10} << QStringList{"--"};
    // Of Edit, Move(0), AddNew and CancelUpdate, only AddNew produces a notification.
    QTest::addRow("move 0 and cancel raise none") << "E Z A C" << QList<int>{5} << QStringList{"--"};
}

void TestDataControl::validateCodes()
{
    QFETCH(QString, script);
    QFETCH(QList<int>, codes);
    QFETCH(QStringList, positions);
    Form form;
    // Drops what construction recorded, so only the script's notifications are compared.
    form.codes.clear();
    form.positions.clear();
    // Bookmark of the first row, taken before any step, for the K step.
    const QByteArray first = form.recordset()->Bookmark();
    for (const QString &op : script.split(' ')) {
        // Fetched again for each step because the R step replaces the cursor.
        Recordset *rs = form.recordset();
        try {
        switch (op.at(0).toLatin1()) {
        case 'F': rs->MoveFirst(); break;
        case 'P': rs->MovePrevious(); break;
        case 'N': rs->MoveNext(); break;
        case 'L': rs->MoveLast(); break;
        case 'A': rs->AddNew(); break;
        case 'E': rs->Edit(); break;
        case 'U': rs->Update(); break;
        case 'D': rs->Delete(); break;
        case 'S': rs->FindFirst(Criteria::parse("ZipCode = '030'")); break;
        case 'K': rs->setBookmark(first); break;
        case 'R': form.control.setRecordset(form.open()); break;
        case 'Z': rs->Move(0); break;
        case 'C': rs->CancelUpdate(); break;
        }
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrNoCurrentRecord)); // only a move past the front
        }
    }
    QCOMPARE(form.codes, codes);
    QCOMPARE(form.positions, positions);
}

void TestDataControl::saveIndicationWritesNothing()
{
    Form form;
    form.recordset()->MoveNext();
    // The save flag is false when no field is marked, and it turns true after typing.
    QCOMPARE(form.saves.last(), false);
    form.field(1).type("typed");
    form.recordset()->MoveNext();
    QCOMPARE(form.saves.last(), true);
    // Moving never stores the typed text; the new row's texts replace it.
    QCOMPARE(form.field(1).text(), QStringLiteral("City3"));
    QVERIFY(!form.anyMarked());
    // The typed text never reached the file: row 020 is unchanged.
    QCOMPARE(testsupport::readTable(form.path, "ZipCodeE").at(1), QStringLiteral("020|City2|<null>|PO2|a note"));
}

void TestDataControl::onlyMarkedFieldsWritten()
{
    Form form;
    Recordset *rs = form.recordset();
    rs->MoveNext();
    rs->Edit();
    form.field(1).type("New City");
    form.field(3).setText("shown, not marked");
    form.field(4).type("");
    rs->Update();
    QStringList table = testsupport::readTable(form.path, "ZipCodeE");
    // The unmarked Postoffice keeps PO2, and the Note typed as empty is stored as empty text
    // rather than NULL.
    QCOMPARE(table.at(1), QStringLiteral("020|New City|<null>|PO2|"));
    // After the store the fields show the stored row, unmarked.
    QCOMPARE(form.texts(), (QStringList{"020", "New City", "", "PO2", ""}));
    QVERIFY(!form.anyMarked());

    rs->AddNew();
    // AddNew clears all five fields to empty text.
    QCOMPARE(form.texts(), QStringList(5, QString()));
    form.field(0).type("040");
    form.field(2).type(QString::fromUtf8("ภูเก็ต"));
    form.field(4).setText("not marked");
    rs->Update();
    table = testsupport::readTable(form.path, "ZipCodeE");
    QCOMPARE(table.size(), 4);
    // Unmarked fields of a new row are stored as NULL, including Note, whose shown text was not
    // marked.
    QCOMPARE(table.at(3), QString::fromUtf8("040|<null>|ภูเก็ต|<null>|<null>"));
    // The row current before AddNew is shown again.
    QCOMPARE(form.field(0).text(), QStringLiteral("020"));
}

void TestDataControl::fieldsFollowTheCursor()
{
    Form form;
    QCOMPARE(form.texts(), (QStringList{"010", "City1", "State1", "PO1", ""}));
    // Construction loads the first row at least once.
    const int loads = form.repositions;
    QVERIFY(loads >= 1);
    Recordset *rs = form.recordset();
    form.field(2).type("typed");
    rs->MoveNext();
    QCOMPARE(form.texts(), (QStringList{"020", "City2", "", "PO2", "a note"})); // NULL shows as empty
    QVERIFY(!form.anyMarked());
    // Exactly one reposition per move.
    QCOMPARE(form.repositions, loads + 1);
    rs->MoveLast();
    rs->MoveNext();
    QCOMPARE(form.texts(), QStringList(5, QString())); // past the end: nothing to show
    rs->MovePrevious();
    // MovePrevious from past the end returns to 030, and deleting it leaves nothing to show.
    rs->Delete();
    QCOMPARE(form.texts(), QStringList(5, QString()));
    rs->MoveFirst();
    rs->FindFirst(Criteria().eq("Postoffice", "PO2"));
    QCOMPARE(form.field(0).text(), QStringLiteral("020"));
    // A failed find leaves the cursor, and so the fields, on 020.
    rs->FindFirst(Criteria().eq("Postoffice", "nothing"));
    QCOMPARE(form.field(0).text(), QStringLiteral("020"));
    // Move(0) shows what the file holds and drops the marks.
    form.field(1).type("typed");
    testsupport::readTable(form.path, "ZipCodeE"); // (a second connection, closed again)
    rs->Move(0);
    QCOMPARE(form.field(1).text(), QStringLiteral("City2"));
    QVERIFY(!form.anyMarked());

    // An empty table shows empty texts from the start.
    Form empty(QList<ZipRow>{});
    QCOMPARE(empty.texts(), QStringList(5, QString()));
}

void TestDataControl::longValueShownWhole()
{
    // A 300-character city and a 10000-character note check that loading never shortens a value.
    const QString city = QString(300, u'c');
    const QString note = QStringLiteral("line\n").repeated(2000);
    Form form({{"0123456789012345", city, "S", QString(80, u'p'), note}});
    QCOMPARE(form.field(0).text(), QStringLiteral("0123456789012345"));
    QCOMPARE(form.field(1).text(), city);
    QCOMPARE(form.field(3).text(), QString(80, u'p'));
    QCOMPARE(form.field(4).text(), note);
}

void TestDataControl::destructionClosesQuietly()
{
    auto form = std::make_unique<Form>();
    form->recordset()->Edit();
    auto other = Database::open(form->path, testsupport::password());
    const int owner = 0;
    // Edit on the first row holds the lock on ("ZipCodeE", 1), so a second connection cannot take
    // it.
    QVERIFY(!other->locks().tryLock("ZipCodeE", 1, &owner));
    const int codesBefore = int(form->codes.size());
    // Replacing the cursor closes the old one: Close is notified, the lock goes.
    form->control.setRecordset(form->open());
    // Exactly one notification, the close code 10.
    QCOMPARE(form->codes.mid(codesBefore), QList<int>{10});
    QVERIFY(other->locks().tryLock("ZipCodeE", 1, &owner));
    // Released so the form's next Edit can take the lock again.
    other->locks().unlock("ZipCodeE", 1, &owner);

    form->recordset()->Edit();
    QVERIFY(!other->locks().tryLock("ZipCodeE", 1, &owner));
    // The data control's end closes its cursor without calling back into the window.
    form->control.setValidateHandler([](Action, bool &) { QFAIL("notified while going away"); });
    form.reset();
    QVERIFY(other->locks().tryLock("ZipCodeE", 1, &owner));
}

// The rest of a cursor's keyset is read with a progress hook that may let
// other work run; that work may replace the very cursor being read.
void TestDataControl::replacedWhileReadingTheRest()
{
    QList<ZipRow> rows;
    for (int i = 1; i <= 1000; ++i)
        rows.append({QString::number(i).rightJustified(5, u'0'), "City", "State", "PO", {}});
    Form form(rows);
    QueryDef query(*form.db, "SELECT * FROM ZipCodeE order by ZipCode");
    int calls = 0;
    // Only the first call with a non-negative count replaces the cursor, so the hook never
    // replaces its own replacement.
    query.setProgress([&](qint64 read) {
        if (read >= 0 && ++calls == 1)
            form.control.setRecordset(form.open()); // closes the cursor being read
    });
    form.control.setRecordset(query.OpenRecordset());
    Recordset *reading = form.recordset();
    // The keyset is incomplete after opening, so readAll must go through the progress hook.
    QVERIFY(!reading->keysetComplete());
    reading->readAll(); // returns on a closed cursor, which is still there
    QCOMPARE(calls, 1);
    QVERIFY(form.recordset() != reading);
    // A closed cursor reports no records and is at both BOF and EOF.
    QCOMPARE(reading->RecordCount(), 0);
    QVERIFY(reading->BOF() && reading->EOF());
    // The new cursor is whole and shown.
    QCOMPARE(form.recordset()->RecordCount(), 1000);
    QCOMPARE(form.field(0).text(), QString("00001"));
    form.recordset()->MoveLast();
    QCOMPARE(form.field(0).text(), QString("01000"));
    form.control.setRecordset(form.open()); // frees the cursor that was read
}

void TestDataControl::validateCancelRaises3426_data()
{
    QTest::addColumn<int>("cancelled"); // the action code the handler cancels
    QTest::addColumn<QString>("op");
    QTest::addRow("update of a correction") << int(Action::Update) << "correct";
    QTest::addRow("update of a new row") << int(Action::Update) << "add";
    QTest::addRow("next") << int(Action::Next) << "next";
    QTest::addRow("delete") << int(Action::Delete) << "delete";
}

void TestDataControl::validateCancelRaises3426()
{
    QFETCH(int, cancelled);
    QFETCH(QString, op);
    Form form;
    // The handler takes the action by reference; setting it to Cancel refuses it.
    form.control.setValidateHandler([cancelled](Action &action, bool &) {
        if (int(action) == cancelled)
            action = Action::Cancel;
    });
    Recordset *rs = form.recordset();
    if (op == "correct") {
        rs->Edit();
        form.field(1).type("Changed");
    } else if (op == "add") {
        rs->AddNew();
        form.field(0).type("040");
    }
    try {
        if (op == "next")
            rs->MoveNext();
        else if (op == "delete")
            rs->Delete();
        else
            rs->Update();
        QFAIL("the cancelled action went ahead");
    } catch (const Error &e) {
        QCOMPARE(e.number(), int(ErrActionCancelled));
    }
    // Nothing happened: the same row, the file as it was, an open edit still open.
    QCOMPARE(form.recordset()->field("ZipCode").toString(), op == "add" ? QString() : QStringLiteral("010"));
    // The file still holds the same number of rows as kRows.
    QCOMPARE(testsupport::readTable(form.path, "ZipCodeE").size(), kRows.size());
    QCOMPARE(testsupport::readTable(form.path, "ZipCodeE").first(), QStringLiteral("010|City1|State1|PO1|<null>"));
    QCOMPARE(rs->editMode(), op == "correct" ? Recordset::EditMode::Edit
                             : op == "add"   ? Recordset::EditMode::AddNew
                                             : Recordset::EditMode::None);
    // Close cannot be cancelled.
    form.control.setValidateHandler([](Action &action, bool &) { action = Action::Cancel; });
    // Replacing the cursor must not throw even though the handler cancels every action.
    form.control.setRecordset(form.open());
}

void TestDataControl::reopenedCorrectionChecksTheShownValues_data()
{
    QTest::addColumn<QString>("elsewhere"); // SQL another copy runs before the correction is opened again
    QTest::addColumn<bool>("refused");
    QTest::addRow("unchanged") << QString() << false;
    // Any change to row 020's columns refuses the reopened edit, even in a column that was not
    // typed into.
    QTest::addRow("a field typed into") << "UPDATE ZipCodeE SET City = 'Other' WHERE ZipCode = '020'" << true;
    QTest::addRow("a field not typed into") << "UPDATE ZipCodeE SET Note = 'other' WHERE ZipCode = '020'" << true;
    // NULL and empty text both show as empty, so this change does not refuse the edit.
    QTest::addRow("null to empty text") << "UPDATE ZipCodeE SET State = '' WHERE ZipCode = '020'" << false;
    QTest::addRow("another row") << "UPDATE ZipCodeE SET City = 'Other' WHERE ZipCode = '030'" << false;
}

void TestDataControl::reopenedCorrectionChecksTheShownValues()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, refused);
    Form form;
    Recordset *rs = form.recordset();
    rs->MoveNext();
    rs->Edit();
    // A find moves the cursor (to the same row) and closes the correction.
    rs->FindFirst(Criteria().eq("ZipCode", "020"));
    QCOMPARE(rs->editMode(), Recordset::EditMode::None);
    if (!elsewhere.isEmpty())
        Database::open(form.path, testsupport::password())->execute(elsewhere);
    form.field(1).type("Typed");

    try {
        // reopenEdit checks the values the fields show against what the file now holds.
        form.control.reopenEdit();
        QVERIFY(!refused);
        rs->Update();
    } catch (const Error &e) {
        QVERIFY2(refused, qPrintable(e.description()));
        QCOMPARE(e.number(), int(ErrWriteConflict));
        QCOMPARE(rs->editMode(), Recordset::EditMode::None);
        // Its record lock is let go: another copy may correct the row.
        QVERIFY(!Database::open(form.path, testsupport::password())->locks().isLockedElsewhere("ZipCodeE", 2));
    }
    // The typed text stays in its field either way.
    QCOMPARE(form.field(1).text(), QStringLiteral("Typed"));
    const QString stored = testsupport::readTable(form.path, "ZipCodeE").at(1);
    // City is Other when the conflict changed City, City2 when the edit was refused over Note, and
    // Typed when the store went ahead.
    QCOMPARE(stored.section('|', 1, 1), refused ? (elsewhere.contains("City") ? "Other" : "City2") : "Typed");
}

QTEST_GUILESS_MAIN(TestDataControl)
#include "tst_datacontrol.moc"
