// Typing into the record fields, the look-up of a typed postal code, and the
// search box, all by keys and clicks in the active window.
#include "ZipFixture.h"
#include "support/TestServer.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/StateTree.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

const QString kTable = u"ZipCodeE"_qs;

QWidget *focused()
{
    return QApplication::focusWidget();
}

QWidget *fieldWidget(FrmZipCode *w, int index)
{
    return w->recordForm()->txtFieldWidget(index);
}

} // namespace

class TestFieldEntry : public QObject {
    Q_OBJECT
private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void browsingFieldsTakeNoTyping();
    void correctingFirstKeyReplacesTheText();
    void lookUpTable_data();
    void lookUpTable();
    void firstKeyFollowsHowTheFocusArrived_data();
    void firstKeyFollowsHowTheFocusArrived();
    void valuesGoInAndComeBackUnchanged();
    void searchTable_data();
    void searchTable();
    void searchOnAnEmptyTable();
};

void TestFieldEntry::browsingFieldsTakeNoTyping()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QApplication::clipboard()->setText(u"pasted"_qs);

    for (int i = 1; i <= 3; ++i) {
        const QString before = fieldText(w, i);
        clickField(w, i);
        typeKeys(u"xyz"_qs);
        pressKey(Qt::Key_Backspace);
        pressKey(Qt::Key_Delete);
        pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fieldText(w, i), before);
        // Enter moves on to the next field.
        pressKey(Qt::Key_Return);
        QCOMPARE(focused(), fieldWidget(w, i + 1));
    }
    typeKeys(u"note"_qs);
    QCOMPARE(fieldText(w, 4), QString());
    pressKey(Qt::Key_Return);
    QCOMPARE(focused(), static_cast<QWidget *>(w->recordForm()->Text1()));
    QVERIFY(!w->commands().mbChangedFlag);

    // The code field takes a code to jump to; the typed text is never stored.
    clickField(w, 0);
    typeOver(u"6300"_qs);
    QCOMPARE(fieldText(w, 0), u"6300"_qs);
    QVERIFY(!w->recordForm()->txtFields(0)->dataChanged());
    typeKeys(u"0"_qs);
    pressKey(Qt::Key_Return);
    QCOMPARE(fieldText(w, 1), u"Mueang Tak"_qs);
    QCOMPARE(focused(), fieldWidget(w, 0));
    QVERIFY(fx.platform.messages.isEmpty());
    QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()));
}

void TestFieldEntry::correctingFirstKeyReplacesTheText()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));

    tabInto(w, 1);
    QCOMPARE(w->recordForm()->lineField(1)->selectedText(), u"Mueang Amnat"_qs);
    typeKeys(u"N"_qs);
    QCOMPARE(fieldText(w, 1), u"N"_qs);
    typeKeys(u"ew Amnat"_qs);
    QCOMPARE(fieldText(w, 1), u"New Amnat"_qs);
    pressKey(Qt::Key_Return);
    QCOMPARE(focused(), fieldWidget(w, 2));
    // Backspace as the first key empties the field.
    pressKey(Qt::Key_Backspace);
    QCOMPARE(fieldText(w, 2), QString());
    pressKey(Qt::Key_Return);
    typeKeys(u"PO"_qs);
    pressKey(Qt::Key_Return);
    QCOMPARE(focused(), fieldWidget(w, 4));
    typeKeys(u"a"_qs);
    // Enter in the Note moves on and never starts a new line.
    pressKey(Qt::Key_Return);
    QCOMPARE(fieldText(w, 4), u"a"_qs);
    QCOMPARE(focused(), static_cast<QWidget *>(w->recordForm()->Text1()));

    // The code of a stored record cannot be typed over: a key beeps.
    clickField(w, 0);
    typeOver(u"11111"_qs);
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    QVERIFY(w->recordForm()->lineField(0)->isReadOnly());
    QVERIFY(fx.platform.beeps > 0);
    QVERIFY(!w->recordForm()->txtFields(0)->dataChanged());
    QVERIFY(w->commands().mbChangedFlag);

    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(fx.platform.messages.isEmpty());
    QCOMPARE(fieldText(w, 0), u"37000"_qs);
    QStringList expected = tableLines(editRows());
    expected[1] = u"37000|New Amnat||PO|a"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestFieldEntry::lookUpTable_data()
{
    QTest::addColumn<QString>("from"); // Browsing, Correcting, Adding; "Empty" prefix: an empty table
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("focus"); // field index that has the focus afterwards
    QTest::addColumn<QString>("added"); // after typing "Typed City" and saving, when still adding

    const QStringList none;
    const QStringList er01{u"ER01"_qs};
    const QStringList er051{u"ER051"_qs};
    QTest::newRow("browsing, exists") << u"Browsing"_qs << u"50000"_qs << 0 << none << u"Browsing"_qs << u"50000"_qs
                                      << u"Mueang Chiang Mai"_qs << 0 << QString();
    QTest::newRow("browsing, exists, blanks around") << u"Browsing"_qs << u" 63000 "_qs << 0 << none
                                                     << u"Browsing"_qs << u"63000"_qs << u"Mueang Tak"_qs << 0
                                                     << QString();
    QTest::newRow("browsing, missing") << u"Browsing"_qs << u"99999"_qs << 0 << er01 << u"Browsing"_qs
                                       << u"37000"_qs << u"Mueang Amnat"_qs << 0 << QString();
    // The code of a record being corrected cannot be typed over: Enter moves
    // on and the correction stays, whatever was tried.
    QTest::newRow("correcting, exists") << u"Correcting"_qs << u"63000"_qs << 0 << none << u"Correcting"_qs
                                        << u"37000"_qs << u"Typed City"_qs << 1 << QString();
    QTest::newRow("correcting, missing") << u"Correcting"_qs << u"99999"_qs << 0 << none << u"Correcting"_qs
                                         << u"37000"_qs << u"Typed City"_qs << 1 << QString();
    QTest::newRow("adding, exists, yes") << u"Adding"_qs << u"50000"_qs << int(MsgAnswer::Yes) << er051
                                         << u"Adding"_qs << u"50000"_qs << QString() << 1
                                         << u"50000|Typed City|<null>|<null>|<null>"_qs;
    QTest::newRow("adding, exists, no") << u"Adding"_qs << u"50000"_qs << int(MsgAnswer::No) << er051
                                        << u"Browsing"_qs << u"50000"_qs << u"Mueang Chiang Mai"_qs << 0 << QString();
    QTest::newRow("adding, missing") << u"Adding"_qs << u"99999"_qs << 0 << none << u"Adding"_qs << u"99999"_qs
                                     << QString() << 1 << u"99999|Typed City|<null>|<null>|<null>"_qs;
    QTest::newRow("browsing, blank code") << u"Browsing"_qs << u"   "_qs << 0 << none << u"Browsing"_qs << u"   "_qs
                                          << u"Mueang Amnat"_qs << 0 << QString();
    QTest::newRow("adding, empty code") << u"Adding"_qs << QString() << 0 << none << u"Adding"_qs << QString()
                                        << QString() << 0 << QString();
    QTest::newRow("empty table, browsing") << u"EmptyBrowsing"_qs << u"12345"_qs << 0 << none << u"Browsing"_qs
                                           << u"12345"_qs << QString() << 1 << QString();
    QTest::newRow("empty table, adding") << u"EmptyAdding"_qs << u"12345"_qs << 0 << none << u"Adding"_qs
                                         << u"12345"_qs << QString() << 1
                                         << u"12345|Typed City|<null>|Dropped|<null>"_qs;
}

void TestFieldEntry::lookUpTable()
{
    QFETCH(QString, from);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, asked);
    QFETCH(QString, state);
    QFETCH(QString, code);
    QFETCH(QString, city);
    QFETCH(int, focus);
    QFETCH(QString, added);

    const bool empty = from.startsWith(u"Empty");
    const QList<ZipRow> rows = empty ? QList<ZipRow>{} : editRows();
    ZipFixture fx({}, rows);
    FrmZipCode *w = fx.open();
    if (!empty)
        QVERIFY(fx.trigger(u"tbrNext"_qs));
    if (from.endsWith(u"Correcting")) {
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        tabInto(w, 1);
        typeKeys(u"Typed City"_qs);
    } else if (from.endsWith(u"Adding")) {
        QVERIFY(fx.trigger(u"tbrNew"_qs));
        clickField(w, 3);
        typeKeys(u"Dropped"_qs); // the look-up re-opens the record: only the code stays
    }
    if (answer)
        fx.platform.answers.enqueue(answer);

    clickField(w, 0);
    typeOver(typed);
    pressKey(Qt::Key_Return);

    QCOMPARE(fx.platform.prompts(), englishTexts(asked));
    for (const auto &shown : std::as_const(fx.platform.messages))
        QCOMPARE(shown.style, shown.prompt == u"en-ER051"_qs ? 36 : 0);
    QCOMPARE(editingState(w), state);
    QCOMPARE(fieldText(w, 0), code);
    QCOMPARE(fieldText(w, 1), city);
    // Re-opened by the look-up, or left alone (no code, or no table to look in).
    if (state == u"Adding")
        QCOMPARE(fieldText(w, 3), typed.trimmed().isEmpty() || empty ? u"Dropped"_qs : QString());
    QCOMPARE(focused(), fieldWidget(w, focus));
    QCOMPARE(fx.action(u"tbrSave"_qs)->isEnabled(), state != u"Browsing");
    QCOMPARE(fx.platform.beeps > 0, from == u"Correcting");

    QStringList expected = tableLines(rows);
    if (!added.isEmpty()) {
        clickField(w, 1);
        typeKeys(u"Typed City"_qs);
        QVERIFY(fx.trigger(u"tbrSave"_qs));
        QCOMPARE(editingState(w), u"Browsing"_qs);
        QCOMPARE(fieldText(w, 0), code);
        QCOMPARE(fieldText(w, 1), u"Typed City"_qs);
        expected << added;
    }
    QCOMPARE(readTable(fx.dbPath, kTable), expected);
}

void TestFieldEntry::firstKeyFollowsHowTheFocusArrived_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<int>("key"); // a Qt::Key; Qt::Key_X types "X"
    QTest::addColumn<QString>("after");

    // Record 50000 Mueang Chiang Mai: city "Mueang Chiang Mai", note "Old town\nsecond line".
    const QString city = u"Mueang Chiang Mai"_qs;
    const QString note = u"Old town\nsecond line"_qs;
    // By the keyboard the whole text is selected: the first key replaces it.
    QTest::newRow("city, keyboard, letter") << 1 << false << int(Qt::Key_X) << u"X"_qs;
    QTest::newRow("city, keyboard, backspace") << 1 << false << int(Qt::Key_Backspace) << QString();
    QTest::newRow("city, keyboard, delete") << 1 << false << int(Qt::Key_Delete) << QString();
    QTest::newRow("note, keyboard, letter") << 4 << false << int(Qt::Key_X) << u"X"_qs;
    // By a click the caret is where the user put it (here at the start): nothing is replaced.
    QTest::newRow("city, mouse, letter") << 1 << true << int(Qt::Key_X) << u"X"_qs + city;
    QTest::newRow("city, mouse, backspace") << 1 << true << int(Qt::Key_Backspace) << city;
    QTest::newRow("city, mouse, delete") << 1 << true << int(Qt::Key_Delete) << city.mid(1);
    QTest::newRow("note, mouse, letter") << 4 << true << int(Qt::Key_X) << u"X"_qs + note;
    QTest::newRow("note, mouse, delete") << 4 << true << int(Qt::Key_Delete) << note.mid(1);
}

void TestFieldEntry::firstKeyFollowsHowTheFocusArrived()
{
    QFETCH(int, field);
    QFETCH(bool, byMouse);
    QFETCH(int, key);
    QFETCH(QString, after);

    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 1), u"Mueang Chiang Mai"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    if (byMouse) {
        clickField(w, field);
        pressKey(Qt::Key_Home, field == 4 ? Qt::ControlModifier : Qt::NoModifier);
    } else {
        tabInto(w, field);
    }
    if (key == Qt::Key_X)
        typeKeys(u"X"_qs);
    else
        pressKey(Qt::Key(key));
    QCOMPARE(fieldText(w, field), after);

    // Later keys edit where the caret is.
    typeKeys(u"Y"_qs);
    QVERIFY(fieldText(w, field).contains(u"Y"_qs));
    QCOMPARE(fieldText(w, field).size(), after.size() + 1);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(fx.platform.messages.isEmpty());
    QCOMPARE(readTable(fx.dbPath, kTable).at(2).split(u'|').at(field), fieldText(w, field));
}

void TestFieldEntry::valuesGoInAndComeBackUnchanged()
{
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    const QString code = u" 8'1 "_qs;
    const QString city = u"Ban Ko'h"_qs;
    const QString state = u"  Phang'nga  "_qs;
    const QString postoffice = u"ไปรษณีย์น้ำพุร้อน"_qs; // Thai with combining marks
    const QString note = u"line one\n  line two  \n\nบรรทัดที่สี่"_qs;

    QVERIFY(fx.trigger(u"tbrNew"_qs));
    typeKeys(code);
    clickField(w, 1);
    typeKeys(city);
    clickField(w, 2);
    typeKeys(state);
    clickField(w, 3);
    typeKeys(postoffice);
    // A note of several lines goes in by pasting: Enter moves on.
    QApplication::clipboard()->setText(note);
    clickField(w, 4);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(fieldText(w, 4), note);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(fx.platform.messages.isEmpty());

    const QStringList shown{code, city, state, postoffice, note};
    auto fields = [w] {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << fieldText(w, i);
        return texts;
    };
    QCOMPARE(fields(), shown);
    const QStringList expected = tableLines(editRows()) << shown.join(u'|');
    QCOMPARE(readTable(fx.dbPath, kTable), expected);

    // Away and back: shown as stored. A correction of one field keeps the rest.
    QVERIFY(fx.trigger(u"tbrFirst"_qs));
    QVERIFY(fx.trigger(u"tbrLast"_qs));
    QCOMPARE(fields(), shown);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    tabInto(w, 1);
    typeKeys(u"Ban Ko'h Yai"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QStringList corrected = shown;
    corrected[1] = u"Ban Ko'h Yai"_qs;
    QCOMPARE(readTable(fx.dbPath, kTable).last(), corrected.join(u'|'));

    // The stored multi-line note of another record survives a correction too.
    QVERIFY(fx.trigger(u"tbrFirst"_qs));
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QCOMPARE(fieldText(w, 4), u"Old town\nsecond line"_qs);
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 3);
    typeKeys(u"GPO"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(readTable(fx.dbPath, kTable).at(2), u"50000|Mueang Chiang Mai|Chiang Mai|GPO|Old town\nsecond line"_qs);
}

void TestFieldEntry::searchTable_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("code"); // shown afterwards
    QTest::addColumn<QString>("city");
    QTest::addColumn<bool>("found");

    // The window stands on 37000 before each search.
    QTest::newRow("code, first of two in code order") << 0 << u"50000"_qs << u"50000"_qs << u"Mueang Chiang Mai"_qs
                                                      << true;
    QTest::newRow("city, blanks around") << 1 << u"  San Sai  "_qs << u"50000"_qs << u"San Sai"_qs << true;
    QTest::newRow("city, other letter case") << 1 << u"mueang tak"_qs << u"63000"_qs << u"Mueang Tak"_qs << true;
    QTest::newRow("state, first by city") << 2 << u"Chiang Mai"_qs << u"50000"_qs << u"Mueang Chiang Mai"_qs << true;
    QTest::newRow("state with a quote") << 2 << u"Phang'nga"_qs << u"82000"_qs << u"Takua Pa"_qs << true;
    QTest::newRow("no match") << 1 << u"Nowhere"_qs << u"37000"_qs << u"Mueang Amnat"_qs << false;
    QTest::newRow("part of a value") << 0 << u"5000"_qs << u"37000"_qs << u"Mueang Amnat"_qs << false;
    QTest::newRow("empty box") << 0 << u"  "_qs << u"37000"_qs << u"Mueang Amnat"_qs << false;
}

void TestFieldEntry::searchTable()
{
    QFETCH(int, option);
    QFETCH(QString, value);
    QFETCH(QString, code);
    QFETCH(QString, city);
    QFETCH(bool, found);

    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QTest::mouseClick(w->recordForm()->Option1(option), Qt::LeftButton);
    QVERIFY(w->recordForm()->Option1(option)->isChecked());
    // Browse a state so the list has rows, then back to the record tab.
    w->SSTab1()->setCurrentIndex(0);
    QTreeWidgetItem *root = w->stateTree()->root();
    QVERIFY(root->childCount() > 0);
    QTreeWidget *tree = w->stateTree()->tvwDB();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root->child(0)).center());
    const int listRows = w->stateTree()->listModel()->rowCount();
    QVERIFY(listRows > 0);
    const int states = root->childCount();
    w->SSTab1()->setCurrentIndex(1);
    // Stand on 37000 in whatever order is chosen.
    QVERIFY(fx.trigger(u"tbrFirst"_qs));
    while (fieldText(w, 0) != u"37000")
        QVERIFY(fx.trigger(u"tbrNext"_qs));
    const QByteArray before = w->Data1().recordset()->Bookmark();

    search(w, value);

    QCOMPARE(fieldText(w, 0), code);
    QCOMPARE(fieldText(w, 1), city);
    if (found) {
        QVERIFY(fx.platform.messages.isEmpty());
    } else {
        QCOMPARE(fx.platform.messages.size(), 1);
        QCOMPARE(fx.platform.messages.first().prompt, u"No record!!"_qs);
        QCOMPARE(fx.platform.messages.first().style, 0);
        QCOMPARE(fx.platform.messages.first().title, QString()); // the program's own title
        QCOMPARE(w->Data1().recordset()->Bookmark(), before);
    }
    QCOMPARE(w->commands().mvBookmark, before);
    QCOMPARE(w->stateTree()->listModel()->rowCount(), listRows);
    QCOMPARE(w->stateTree()->root()->childCount(), states);
    QCOMPARE(editingState(w), u"Browsing"_qs);
    QCOMPARE(readTable(fx.dbPath, kTable), tableLines(editRows()));
}

void TestFieldEntry::searchOnAnEmptyTable()
{
    ZipFixture fx({}, {});
    FrmZipCode *w = fx.open();
    search(w, u"10110"_qs);
    QCOMPARE(fx.platform.prompts(), QStringList{u"No record!!"_qs});
    QCOMPARE(fieldText(w, 0), QString());
}

QTEST_MAIN(TestFieldEntry)
#include "tst_fieldentry.moc"
