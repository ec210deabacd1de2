// Typing into the record fields, the look-up of a typed postal code, and the
// search box, all by keys and clicks in the active window.
#include "ZipFixture.h"
#include "support/TestServer.h"
#include "zipcode/BoundText.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/StateRowsModel.h"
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
    void pastedTextIsOneLine_data();
    void pastedTextIsOneLine();
    void noteOfAnyLength();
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
    typeKeys(u"Amnat"_qs);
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
    expected[1] = u"37000|New Amnat|Amnat|PO|a"_qs;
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
    QTest::addColumn<QString>("added"); // after typing "Typed City", "Typed State" and saving, when still adding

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
                                         << u"50000|Typed City|Typed State|<null>|<null>"_qs;
    QTest::newRow("adding, exists, no") << u"Adding"_qs << u"50000"_qs << int(MsgAnswer::No) << er051
                                        << u"Browsing"_qs << u"50000"_qs << u"Mueang Chiang Mai"_qs << 0 << QString();
    QTest::newRow("adding, missing") << u"Adding"_qs << u"99999"_qs << 0 << none << u"Adding"_qs << u"99999"_qs
                                     << QString() << 1 << u"99999|Typed City|Typed State|<null>|<null>"_qs;
    QTest::newRow("browsing, blank code") << u"Browsing"_qs << u"   "_qs << 0 << none << u"Browsing"_qs << u"   "_qs
                                          << u"Mueang Amnat"_qs << 0 << QString();
    QTest::newRow("adding, empty code") << u"Adding"_qs << QString() << 0 << none << u"Adding"_qs << QString()
                                        << QString() << 0 << QString();
    QTest::newRow("empty table, browsing") << u"EmptyBrowsing"_qs << u"12345"_qs << 0 << none << u"Browsing"_qs
                                           << u"12345"_qs << QString() << 1 << QString();
    QTest::newRow("empty table, adding") << u"EmptyAdding"_qs << u"12345"_qs << 0 << none << u"Adding"_qs
                                         << u"12345"_qs << QString() << 1
                                         << u"12345|Typed City|Typed State|Dropped|<null>"_qs;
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
        clickField(w, 2);
        typeKeys(u"Typed State"_qs);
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
    // A code that is not five digits is stored once the user says so.
    QCOMPARE(fx.platform.prompts(), QStringList{u"en-ER56 8'1"_qs});
    fx.platform.messages.clear();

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

void TestFieldEntry::pastedTextIsOneLine_data()
{
    QTest::addColumn<QString>("place"); // code (adding), city (correcting), search, find
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("cut"); // the paste did not fit, and the window says so

    const QString nuls = QString::fromUtf16(u"10\u0000 10110\u0000X", 11);
    const QString bidi = QString::fromUtf16(u"Bang\u202E Rak\u2066\u2069", 11);
    for (const char *place : {"code", "city", "search", "find"}) {
        const QString where = QString::fromLatin1(place);
        QTest::addRow("%s, NUL", place) << where << nuls << u"10 10110X"_qs << false;
        QTest::addRow("%s, line breaks", place) << where << u"10\r\n110\n1\r2"_qs << u"10 110 1 2"_qs << false;
        QTest::addRow("%s, tab and escape", place) << where << u"10\t11\u001b0"_qs << u"10 110"_qs << false;
        QTest::addRow("%s, direction overrides", place) << where << bidi << u"Bang Rak"_qs << false;
    }
    QTest::newRow("code, longer than it holds") << u"code"_qs << u"10110 10120 10130"_qs << u"10110 1012"_qs << true;
    QTest::newRow("city, Thai longer than it holds")
        << u"city"_qs << QString(45, QChar(u'ก')) << QString(40, QChar(u'ก')) << true;
}

void TestFieldEntry::pastedTextIsOneLine()
{
    QFETCH(QString, place);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(bool, cut);
    ZipFixture fx({}, editRows());
    FrmZipCode *w = fx.open();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QLineEdit *box = nullptr;
    if (place == u"code") {
        QVERIFY(fx.trigger(u"tbrNew"_qs));
        box = w->recordForm()->lineField(0);
    } else if (place == u"city") {
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        box = w->recordForm()->lineField(1);
    } else {
        box = place == u"search" ? w->recordForm()->Text1() : w->placeFinder()->findBox();
    }
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QApplication::clipboard()->setText(pasted);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents(); // the notice comes once the paste is over

    QCOMPARE(box->text(), shown);
    QCOMPARE(fx.platform.prompts(), cut ? QStringList{u"en-ER57 %1"_qs.arg(shown.size())} : QStringList{});
    if (place == u"code" || place == u"city") {
        // What is stored is what is shown.
        if (place == u"code") {
            clickField(w, 1);
            typeKeys(u"Khlong Toei"_qs);
            clickField(w, 2);
            typeKeys(u"Bangkok"_qs);
        }
        fx.platform.answers.enqueue(MsgAnswer::Yes); // a code that is not five digits
        QVERIFY(fx.trigger(u"tbrSave"_qs));
        QCOMPARE(editingState(w), u"Browsing"_qs);
        const QStringList table = readTable(fx.dbPath, u"ZipCodeE"_qs);
        const QString row = place == u"code" ? table.last() : table.at(1);
        QCOMPARE(row.split(u'|').at(place == u"code" ? 0 : 1), shown);
    }
}

void TestFieldEntry::noteOfAnyLength()
{
    // A note of a million unbroken characters, stored by another program.
    const QString huge(1'000'000, QChar(u'ก'));
    QList<ZipRow> rows = editRows();
    rows[1].note = huge;
    ZipFixture fx({}, rows);
    FrmZipCode *w = fx.open();
    BoundNoteEdit *note = w->recordForm()->noteField();
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    // Shown by its beginning, kept whole, and not to be changed here.
    QVERIFY(note->shownInPart());
    QCOMPARE(note->toPlainText().size(), BoundNoteEdit::kLimit + 1);
    QCOMPARE(note->text(), huge);
    QVERIFY(note->isReadOnly());
    QCOMPARE(note->toolTip(), u"en-ER58 %1"_qs.arg(BoundNoteEdit::kLimit));

    // A correction of another field keeps the note whole.
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 3);
    typeKeys(u"Amnat PO"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(readTable(fx.dbPath, u"ZipCodeE"_qs).at(1), u"37000|Mueang Amnat|Amnat Charoen|Amnat PO|"_qs + huge);

    // The next record's note is a note like any other again.
    QVERIFY(fx.trigger(u"tbrNext"_qs));
    QVERIFY(!note->shownInPart());
    QVERIFY(!note->isReadOnly());

    // A paste stops at the limit and says so; typing at the limit adds nothing.
    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    clickField(w, 4);
    note->selectAll();
    QApplication::clipboard()->setText(huge);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(note->toPlainText().size(), BoundNoteEdit::kLimit);
    QCOMPARE(fx.platform.prompts(), QStringList{u"en-ER57 %1"_qs.arg(BoundNoteEdit::kLimit)});
    typeKeys(u"x"_qs);
    QCOMPARE(note->toPlainText().size(), BoundNoteEdit::kLimit);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QCOMPARE(readTable(fx.dbPath, u"ZipCodeE"_qs).at(2).split(u'|').at(4).size(), BoundNoteEdit::kLimit);

    // The Browse list shows a short cell for the long note.
    w->stateTree()->LoadStateRows(nullptr, u"Amnat Charoen"_qs);
    const QString cell = w->stateTree()->listModel()->index(0, 2).data().toString();
    QVERIFY(cell.size() < 1000);
    QVERIFY(cell.endsWith(QChar(0x2026)));
}

QTEST_MAIN(TestFieldEntry)
#include "tst_fieldentry.moc"
