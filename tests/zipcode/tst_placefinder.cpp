// The finder of places in the postal-code window, driven by keys as a user
// would: type, choose with the arrows, Enter shows the record through the
// window's own cursor; copy an address; check an address; both languages.
#include "ZipFixture.h"
#include "support/TestServer.h"

#include "places/PlaceFolding.h"
#include "places/PlaceIndex.h"
#include "places/PlacesFixture.h"
#include "zipcode/AddressCheckDialog.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/PlaceResultsModel.h"
#include "zipcode/RecordCommands.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

using namespace testsupport;

namespace {

// A few districts of the shipped tables, row for row in both languages.
QList<ZipRow> someRows(bool english)
{
    // Each row is chosen by its code in the Thai table and then taken from the same index of the
    // requested language, so both languages get the same districts in the same order; this needs
    // the two shipped lists to line up row for row, with the Thai list at least as long as the
    // other.
    const QSet<QString> codes{"10110", "10240", "10250", "10330", "50000", "50100", "50200", "50300"};
    const QList<ZipRow> thai = shippedRows(false);
    const QList<ZipRow> all = shippedRows(english);
    QList<ZipRow> rows;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (codes.contains(thai.at(i).zipCode.toString()))
            rows.append(all.at(i));
    return rows;
}

// The finder's own labels, as shipped, in the fixture's label table.
void addFinderLabels()
{
    // One prepared insert serves every label; FontSize is always stored as NULL.
    engine::Statement insert =
        goDatabase->prepare(QStringLiteral("INSERT INTO FormLabel (ID, English, Other, FontSize) VALUES (?, ?, ?, NULL)"));
    // Only labels whose key starts with FP are copied, which keeps the fixture's label table to
    // the finder's own captions plus whatever the fixture already holds.
    for (const LabelRow &row : shippedLabels()) {
        if (!row.id.startsWith(u"FP"))
            continue;
        // The statement is reset before each new binding so the same prepared insert can run again
        // for the next row.
        insert.reset();
        insert.bind(1, row.id).bind(2, row.english).bind(3, row.other);
        insert.run();
    }
}

// Linear search of the shipped labels: the English flag picks the English column, otherwise the
// Other column; an unknown key gives an empty string, so a comparison against a misspelt key
// compares with empty text.
QString shippedText(const QString &key, bool english)
{
    for (const LabelRow &row : shippedLabels())
        if (row.id == key)
            return english ? row.english : row.other;
    return {};
}

/// The postal-code window with a finder in it, wired as the window will be:
/// a chosen place is shown on the record tab through the window's cursor.
struct FinderWindow {
    // Declared first so it is built before the constructor body uses it: the fixture gets the Thai
    // rows, the English rows and the interface language ("E" or "O").
    ZipFixture fx;
    FrmZipCode *w = nullptr;
    PlaceFinder *finder = nullptr;
    // Every text the finder hands to its clipboard callback, in order, kept here instead of on the
    // system clipboard.
    QStringList copied;
    // One entry per placeChosen signal, holding the table name it carried.
    QStringList chosenTables;

    // The FP labels are inserted before the window is opened, so they are already in the label
    // table when the window and its finder are built.
    explicit FinderWindow(const QString &language) : fx(someRows(false), someRows(true), language)
    {
        addFinderLabels();
        w = fx.open();
        // The window's own finder, above its tabs.
        finder = w->placeFinder();
        // Both lambdas capture this, so a FinderWindow must stay where it was built; the
        // connection uses the window as context and ends when the window is destroyed.
        finder->setClipboard([this](const QString &text) { copied << text; });
        QObject::connect(finder, &PlaceFinder::placeChosen, w,
                         [this](const QString &table) { chosenTables << table; });
    }

    /// Waits until the places are read (they start after the first paint).
    bool ready()
    {
        // Polls for up to 30000 ms and returns false on timeout, which is why every caller wraps
        // it in QVERIFY.
        return QTest::qWaitFor([this] { return finder->index().isReady(); }, 30000);
    }

    // Each row of the finder's list becomes its cells joined by a bar, e.g. "10240|Hua Mak|Bang
    // Kapi|Bangkok"; an empty list means no rows.
    QStringList listed() const
    {
        QStringList lines;
        const QAbstractItemModel *m = finder->placeList()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            lines << cells.join(u'|');
        }
        return lines;
    }

    // Gives -1 when the list has no current index.
    int chosenRow() const { return finder->placeList()->currentIndex().row(); }
};

} // namespace

// Every test slot builds its own FinderWindow, so no state carries over from one case to the next.
class TestPlaceFinder : public QObject {
    Q_OBJECT

private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    // Each _data slot adds rows that Qt feeds, one run per row, to the slot of the same name
    // without the suffix.
    void captionsAndAccessibleNames_data();
    void captionsAndAccessibleNames();
    void typeArrowEnterShowsTheRecord_data();
    void typeArrowEnterShowsTheRecord();
    void usableWhileThePlacesAreRead();
    void ownSaveAndDeleteAreFoundAtOnce();
    void escapeClearsAndDoubleClickChooses();
    void leavingAChangedCorrectionAsks();
    void copyAddress_data();
    void copyAddress();
    void checkAnAddress_data();
    void checkAnAddress();
    void languageSwitch();
};

void TestPlaceFinder::captionsAndAccessibleNames_data()
{
    QTest::addColumn<QString>("language");
    // "E" selects the English column of every label and "O" the Other column, since english is
    // just language == "E".
    QTest::addRow("English") << "E";
    QTest::addRow("Thai") << "O";
}

void TestPlaceFinder::captionsAndAccessibleNames()
{
    QFETCH(QString, language);
    FinderWindow fw(language);
    const bool english = language == u"E";
    const QString caption = shippedText("FP001", english);
    QCOMPARE(caption, english ? QStringLiteral("Find a place") : QStringLiteral("ค้นหาสถานที่"));
    QCOMPARE(fw.finder->findBox()->accessibleName(), caption);
    // The list's accessible name is checked against a fixed English text in English and against
    // FP002 in Thai.
    QCOMPARE(fw.finder->placeList()->accessibleName(),
             english ? QStringLiteral("Places found") : shippedText("FP002", false));
    const auto labels = fw.finder->findChildren<QLabel *>();
    // The caption must also appear on a label whose buddy is the find box, not only as the box's
    // accessible name.
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](QLabel *l) { return l->text() == caption && l->buddy() == fw.finder->findBox(); }));
    QCOMPARE(fw.finder->copyButton()->text(), shippedText("FP007", english));
    // Column 1 of the results is the place name column whose header comes from FP041.
    QCOMPARE(fw.finder->placeList()->model()->headerData(1, Qt::Horizontal).toString(), shippedText("FP041", english));
}

void TestPlaceFinder::typeArrowEnterShowsTheRecord_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("marked"); // "column:text" of the first place
    // Number of arrow presses after typing: positive means Down, negative means Up, and the
    // expected row is qMax(0, downs), so one Up from the first row leaves it chosen.
    QTest::addColumn<int>("downs");
    QTest::addColumn<QStringList>("record"); // code, city, state
    // Two places share the name; one Down moves from 10240 to 10250, and the record shown must be
    // the second.
    QTest::addRow("English, Hua Mak, the second code")
        << "E" << "hua mak"
        << QStringList{"10240|Hua Mak|Bang Kapi|Bangkok", "10250|Hua Mak|Bang Kapi|Bangkok"} << "1:Hua Mak" << 1
        << QStringList{"10250", "Bang Kapi", "Bangkok"};
    // Typing in the other script still finds the place: the English row carries the Thai name in
    // parentheses and the mark sits on that part of column 1.
    QTest::addRow("English interface, Thai typed")
        << "E" << "ลุมพ" << QStringList{"10330|Lumphini (ลุมพินี)|Pathum Wan|Bangkok"} << "1:ลุมพ" << 0
        << QStringList{"10330", "Pathum Wan", "Bangkok"};
    QTest::addRow("Thai interface, English typed")
        << "O" << "Suthep" << QStringList{"50200|สุเทพ (Suthep)|เมืองเชียงใหม่|เชียงใหม่"} << "1:Suthep" << 0
        << QStringList{"50200", "เมืองเชียงใหม่", "เชียงใหม่"};
    // A district name matches column 2, so all sixteen places of that district are listed; two
    // Downs reach the third row, still code 50000.
    QTest::addRow("Thai interface, district")
        << "O" << "อ.เมืองเชียง"
        << QStringList{"50000|ท่าศาลา|เมืองเชียงใหม่|เชียงใหม่", "50000|ฟ้าฮ่าม|เมืองเชียงใหม่|เชียงใหม่",
                       "50000|วัดเกต|เมืองเชียงใหม่|เชียงใหม่", "50000|หนองป่าครั่ง|เมืองเชียงใหม่|เชียงใหม่",
                       "50000|หนองหอย|เมืองเชียงใหม่|เชียงใหม่", "50100|ช้างคลาน|เมืองเชียงใหม่|เชียงใหม่",
                       "50100|ป่าแดด|เมืองเชียงใหม่|เชียงใหม่", "50100|แม่เหียะ|เมืองเชียงใหม่|เชียงใหม่",
                       "50100|หายยา|เมืองเชียงใหม่|เชียงใหม่", "50200|พระสิงห์|เมืองเชียงใหม่|เชียงใหม่",
                       "50200|ศรีภูมิ|เมืองเชียงใหม่|เชียงใหม่", "50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่",
                       "50300|ช้างเผือก|เมืองเชียงใหม่|เชียงใหม่", "50300|ช้างม่อย|เมืองเชียงใหม่|เชียงใหม่",
                       "50300|ป่าตัน|เมืองเชียงใหม่|เชียงใหม่", "50300|สันผีเสื้อ|เมืองเชียงใหม่|เชียงใหม่"}
        << "2:เมืองเชียง" << 2 << QStringList{"50000", "เมืองเชียงใหม่", "เชียงใหม่"};
    // The code typed in the other script is matched and marked in column 0 as 50200.
    QTest::addRow("Thai code, Up past the first stays there")
        << "O" << "๕๐๒๐๐"
        << QStringList{"50200|พระสิงห์|เมืองเชียงใหม่|เชียงใหม่", "50200|ศรีภูมิ|เมืองเชียงใหม่|เชียงใหม่",
                       "50200|สุเทพ|เมืองเชียงใหม่|เชียงใหม่"}
        << "0:50200" << -1 << QStringList{"50200", "เมืองเชียงใหม่", "เชียงใหม่"};
}

void TestPlaceFinder::typeArrowEnterShowsTheRecord()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, marked);
    QFETCH(int, downs);
    QFETCH(QStringList, record);
    FinderWindow fw(language);
    QVERIFY(fw.ready());
    // From a field of the record, Ctrl+F goes to the box.
    tabInto(fw.w, 1);
    QVERIFY(fw.w->recordForm()->txtFieldWidget(1)->hasFocus());
    pressKey(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(fw.finder->findBox()->hasFocus());

    typeKeys(typed);
    QCOMPARE(fw.finder->findBox()->text(), typed);
    QCOMPARE(fw.listed(), listed);
    // The first place is chosen as soon as the list is filled, before any arrow key.
    QCOMPARE(fw.chosenRow(), 0);
    // The typed part is marked in the first place (and drawn in bold).
    const QModelIndex cell = fw.finder->placeList()->model()->index(0, marked.section(u':', 0, 0).toInt());
    const QPoint span = cell.data(PlaceResultsModel::MarkRole).toPoint();
    QCOMPARE(marked.section(u':', 0, 0) + u':' + cell.data().toString().mid(span.x(), span.y()), marked);
    // Grabbing the viewport makes the list paint its rows, bold marks included; only a non-null
    // image is checked.
    QVERIFY(!fw.finder->placeList()->viewport()->grab().isNull());
    for (int i = 0; i < qAbs(downs); ++i)
        pressKey(downs > 0 ? Qt::Key_Down : Qt::Key_Up);
    // For downs = -1 the row stays 0; for 2 it becomes 2.
    QCOMPARE(fw.chosenRow(), qMax(0, downs));
    QVERIFY(fw.finder->findBox()->hasFocus()); // typing goes on in the box
    // Return shows the chosen place on the record tab (index 1), with code, city and state in
    // fields 0 to 2.
    pressKey(Qt::Key_Return);

    QCOMPARE(fw.w->SSTab1()->currentIndex(), 1);
    QCOMPARE(fieldText(fw.w, 0), record[0]);
    QCOMPARE(fieldText(fw.w, 1), record[1]);
    QCOMPARE(fieldText(fw.w, 2), record[2]);
    // Exactly one placeChosen signal, naming ZipCodeE for the English interface and ZipCode
    // otherwise.
    QCOMPARE(fw.chosenTables, QStringList{language == u"E" ? "ZipCodeE" : "ZipCode"});
    QVERIFY(fw.fx.platform.messages.isEmpty());
}

void TestPlaceFinder::ownSaveAndDeleteAreFoundAtOnce()
{
    FinderWindow fw(u"E"_qs);
    QVERIFY(fw.ready());
    // Sets the text without key events and counts rows at once, so the list has to follow setText
    // synchronously.
    auto count = [&fw](const QString &typed) {
        fw.finder->findBox()->setText(typed);
        return fw.listed().size();
    };
    // The word is not in any place yet, so a later hit can only come from the saved note.
    QCOMPARE(count(u"Newplaceham"_qs), 0);
    // The list shown follows a save at once, without typing again.
    QVERIFY(fw.fx.trigger(u"tbrCorrect"_qs));
    tabInto(fw.w, 4);
    typeKeys(u"Newplaceham"_qs);
    QVERIFY(fw.fx.trigger(u"tbrSave"_qs));
    // The box still holds the same text; the list must grow to one row on the save alone.
    QCOMPARE(fw.listed().size(), 1);
    fw.finder->findBox()->clear();

    // A correction of the first record's note, saved through the window.
    QVERIFY(fw.fx.trigger(u"tbrCorrect"_qs));
    tabInto(fw.w, 4);
    typeKeys(u"Newplaceham"_qs);
    // A second correction of the same record adds the word again; the count stays at one because
    // it is one record.
    QVERIFY(fw.fx.trigger(u"tbrSave"_qs));
    QVERIFY(fw.fx.platform.messages.isEmpty());
    QCOMPARE(count(u"Newplaceham"_qs), 1);
    // The listed row must be the record now shown, matched by its code at the start of the row.
    QVERIFY(fw.listed().first().startsWith(fieldText(fw.w, 0)));

    // A new record, and then its deletion.
    QVERIFY(fw.fx.trigger(u"tbrNew"_qs));
    typeKeys(u"99990"_qs);
    tabInto(fw.w, 1);
    typeKeys(u"Amphoe Nowhereville"_qs);
    tabInto(fw.w, 2);
    typeKeys(u"Nowhere"_qs);
    QVERIFY(fw.fx.trigger(u"tbrSave"_qs));
    QCOMPARE(fieldText(fw.w, 0), u"99990"_qs);
    // A lower-case part of "Amphoe Nowhereville" still finds the new record.
    QCOMPARE(count(u"nowherevil"_qs), 1);
    // The queued Yes is the answer given to the delete's confirmation question.
    fw.fx.platform.answers.enqueue(MsgAnswer::Yes);
    QVERIFY(fw.fx.trigger(u"tbrDelete"_qs));
    QCOMPARE(count(u"nowherevil"_qs), 0);
}

void TestPlaceFinder::usableWhileThePlacesAreRead()
{
    FinderWindow fw(QStringLiteral("E"));
    // Not read yet while the window first shows: the box takes keys and says so.
    QVERIFY(!fw.finder->index().isReady());
    fw.finder->findBox()->setFocus();
    typeKeys(QStringLiteral("Suth"));
    QCOMPARE(fw.finder->findBox()->text(), QStringLiteral("Suth"));
    // A quick storage may have been read while the keys were typed.
    if (!fw.finder->index().isReady()) {
        QVERIFY(fw.listed().isEmpty());
        QCOMPARE(fw.finder->statusLabel()->text(), shippedText("FP003", true));
    }
    // Once read, what was typed is found without another key.
    QTRY_VERIFY_WITH_TIMEOUT(fw.finder->index().isReady(), 30000);
    QCOMPARE(fw.listed(), QStringList{"50200|Suthep|Mueang Chiang Mai|Chiang Mai"});
    QCOMPARE(fw.finder->statusLabel()->text(), shippedText("FP015", true));
    // Each key narrows or widens the list at once.
    pressKey(Qt::Key_Backspace);
    pressKey(Qt::Key_Backspace);
    QCOMPARE(fw.finder->findBox()->text(), QStringLiteral("Su"));
    QVERIFY(fw.listed().size() > 1);
    // FP005 carries a placeholder filled with the number of rows listed.
    QCOMPARE(fw.finder->statusLabel()->text(), shippedText("FP005", true).arg(fw.listed().size()));
}

void TestPlaceFinder::escapeClearsAndDoubleClickChooses()
{
    FinderWindow fw(QStringLiteral("E"));
    QVERIFY(fw.ready());
    fw.finder->findBox()->setFocus();
    typeKeys(QStringLiteral("Chang"));
    QVERIFY(fw.listed().size() >= 3);
    // Escape empties the box and the list, disables copying and chooses no place.
    pressKey(Qt::Key_Escape);
    QVERIFY(fw.finder->findBox()->text().isEmpty());
    QVERIFY(fw.listed().isEmpty());
    QVERIFY(!fw.finder->copyButton()->isEnabled());
    QVERIFY(fw.chosenTables.isEmpty());

    typeKeys(QStringLiteral("Chang Phueak"));
    QTreeView *list = fw.finder->placeList();
    // Row 0, column 1 is where the first place's name is drawn; its centre is the click target.
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    // A real double-click: the first click, then the second one as a double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // Choosing by double-click shows the record just as Return does.
    QCOMPARE(fieldText(fw.w, 0), QStringLiteral("50300"));
    QCOMPARE(fieldText(fw.w, 1), QStringLiteral("Mueang Chiang Mai"));
}

void TestPlaceFinder::leavingAChangedCorrectionAsks()
{
    FinderWindow fw(QStringLiteral("E"));
    QVERIFY(fw.ready());
    // Kept to prove the record shown afterwards is a different one.
    const QString before = fieldText(fw.w, 0);
    QVERIFY(fw.fx.trigger(QStringLiteral("tbrCorrect")));
    clickField(fw.w, 3);
    typeKeys(QStringLiteral("Changed"));
    QCOMPARE(editingState(fw.w), QStringLiteral("Correcting"));

    // No is the answer to the question about leaving a changed correction: the change is dropped,
    // the window goes back to browsing and shows the chosen place.
    fw.fx.platform.answers.enqueue(MsgAnswer::No);
    pressKey(Qt::Key_F, Qt::ControlModifier);
    typeKeys(QStringLiteral("Suthep"));
    pressKey(Qt::Key_Return);
    // Exactly one question is asked, and it is the ER05 text.
    QCOMPARE(fw.fx.platform.prompts(), englishTexts({QStringLiteral("ER05")}));
    QCOMPARE(editingState(fw.w), QStringLiteral("Browsing"));
    QCOMPARE(fieldText(fw.w, 0), QStringLiteral("50200"));
    QVERIFY(before != QStringLiteral("50200"));
    // Nothing was stored.
    QVERIFY(!readTable(fw.fx.dbPath, QStringLiteral("ZipCodeE")).join(u'\n').contains(QStringLiteral("Changed")));
}

void TestPlaceFinder::copyAddress_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("otherLine");
    // Expected copied lines: each test copies in its own language first, then in the other.
    const QString lumphiniT = "แขวงลุมพินี เขตปทุมวัน กรุงเทพมหานคร 10330";
    const QString lumphiniE = "Khwaeng Lumphini, Khet Pathum Wan, Bangkok 10330";
    const QString suthepT = "ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    const QString suthepE = "Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200";
    QTest::addRow("Thai, Bangkok") << "O" << "ลุมพินี" << lumphiniT << lumphiniE;
    QTest::addRow("Thai, elsewhere") << "O" << "Suthep" << suthepT << suthepE;
    // The typed spelling differs from the stored name, yet the finder must still reach Lumphini.
    QTest::addRow("English, Bangkok") << "E" << "lumpini" << lumphiniE << lumphiniT;
    QTest::addRow("English, elsewhere") << "E" << "สุเทพ" << suthepE << suthepT;
}

void TestPlaceFinder::copyAddress()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QString, line);
    QFETCH(QString, otherLine);
    FinderWindow fw(language);
    QVERIFY(fw.ready());
    // Without a place chosen there is nothing to copy.
    QVERIFY(!fw.finder->copyButton()->isEnabled());
    // With no place chosen the copy shortcut does nothing, so nothing reaches the clipboard
    // callback.
    pressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(fw.copied.isEmpty());

    pressKey(Qt::Key_F, Qt::ControlModifier);
    typeKeys(typed);
    // Focus leaves the finder for field 0; the first place, chosen automatically by typing, is
    // what gets copied.
    tabInto(fw.w, 0); // the command works from anywhere in the window
    pressKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fw.copied, QStringList{line});
    // FP010 has a placeholder that gets the copied line.
    QCOMPARE(fw.finder->statusLabel()->text(), shippedText("FP010", language == u"E").arg(line));
    QTest::mouseClick(fw.finder->copyButton(), Qt::LeftButton);
    QCOMPARE(fw.copied, (QStringList{line, line}));
    // The button beside it copies the same place in the other language.
    QCOMPARE(fw.finder->copyOtherButton()->text(), shippedText(language == u"E" ? "FP053" : "FP054", language == u"E"));
    QTest::mouseClick(fw.finder->copyOtherButton(), Qt::LeftButton);
    QCOMPARE(fw.copied.size(), 3);
    QCOMPARE(fw.copied.back(), otherLine);
}

// The names of a list of places that its columns cut short, even where they are
// drawn in bold (the parts the user typed or the address gives).
static QStringList namesCutShort(QTreeView *view)
{
    // Lays the rows out first so the header's section sizes are current before they are measured.
    view->doItemsLayout();
    QFont bold = view->font();
    bold.setBold(true);
    const QFontMetrics plain(view->font()), marked(bold);
    QStringList cut;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column + 1 < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString name = index.data().toString();
            const QPoint mark = index.data(PlaceResultsModel::MarkRole).toPoint();
            // Width is the plain text before the mark, the bold marked part and the plain text
            // after it; e.g. "Suthep" with mark (0, 3) measures "Sut" in bold and "hep" plain; a
            // mark of (0, 0) measures the whole name plain.
            const int width = plain.horizontalAdvance(name.left(mark.x())) + marked.horizontalAdvance(name.mid(mark.x(), mark.y()))
                            + plain.horizontalAdvance(name.mid(mark.x() + mark.y()));
            // A column narrower than the text plus 4 pixels counts as cutting the name short; the
            // last column is never checked.
            if (view->header()->sectionSize(column) < width + 4)
                cut << name;
        }
    return cut;
}

void TestPlaceFinder::checkAnAddress_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("address");
    // Each entry is a label key followed by colon-separated arguments; an argument starting with
    // FP stands for that label's shipped text.
    QTest::addColumn<QStringList>("verdict"); // label keys, then the texts they are given
    // Number of rows the dialog lists as fitting the address.
    QTest::addColumn<int>("fits");
    QTest::addColumn<QString>("own");   // the address as it should be written, in its own language
    QTest::addColumn<QString>("other"); // with the places' names in the other language
    const QString wrongCode = "ต.สุเทพ อ.เมืองเชียงใหม่\nจ.เชียงใหม่ 50100";
    const QString suthepT = "ต.สุเทพ อ.เมืองเชียงใหม่\nจ.เชียงใหม่ 50200";
    const QString suthepE = "Tambon Suthep, Amphoe Mueang Chiang Mai, Chiang Mai 50200";
    QTest::addRow("Thai interface, wrong code")
        << "O" << wrongCode << QStringList{"FP032", "FP033:FP040:50100:50200"} << 5 << suthepT << suthepE;
    QTest::addRow("English interface, wrong code")
        << "E" << wrongCode << QStringList{"FP032", "FP033:FP040:50100:50200"} << 5 << suthepT << suthepE;
    QTest::addRow("English, wrong code, long names")
        << "E" << "99/1 Huay Kaew Road, Suthep, Mueang Chiang Mai, Chiang Mai 50300"
        << QStringList{"FP032", "FP033:FP040:50300:50200"} << 5
        << "99/1 Huay Kaew Road, Suthep, Mueang Chiang Mai, Chiang Mai 50200"
        << "99/1 Huay Kaew Road ตำบลสุเทพ อำเภอเมืองเชียงใหม่ จังหวัดเชียงใหม่ 50200";
    QTest::addRow("English, agrees") << "E" << "99 Soi 3, Lumphini, Pathum Wan, Bangkok 10330" << QStringList{"FP030"} << 1
                                     << "99 Soi 3, Lumphini, Pathum Wan, Bangkok 10330"
                                     << "99 Soi 3 แขวงลุมพินี เขตปทุมวัน กรุงเทพมหานคร 10330";
    // A misspelt name is reported with a guess and the written address is corrected to the guessed
    // name.
    QTest::addRow("Thai, misspelt, a guess") << "O" << "ต.สุเทพพ อ.เมือง จ.เชียงใหม่ 50200"
                                             << QStringList{"FP032", "FP055:FP041:สุเทพพ:สุเทพ"} << 3
                                             << "ต.สุเทพ อ.เมือง จ.เชียงใหม่ 50200" << suthepE;
    // Where the verdict begins with FP051 the dialog chooses nothing, and the user picks one fit.
    QTest::addRow("English, no code: choose") << "E" << "Hua Mak, Bang Kapi, Bangkok" << QStringList{"FP051"} << 2
                                              << "Hua Mak, Bang Kapi, Bangkok 10250"
                                              << "แขวงหัวหมาก เขตบางกะปิ กรุงเทพมหานคร 10250";
    QTest::addRow("Thai, unknown name: choose") << "O" << "แขวงไม่มีจริง เขตปทุมวัน กรุงเทพมหานคร 10330"
                                                << QStringList{"FP051", "FP032", "FP034:FP041:ไม่มีจริง"} << 4
                                                << "แขวงรองเมือง เขตปทุมวัน กรุงเทพมหานคร 10330"
                                                << "Khwaeng Rong Mueang, Khet Pathum Wan, Bangkok 10330";
}

void TestPlaceFinder::checkAnAddress()
{
    QFETCH(QString, language);
    QFETCH(QString, address);
    QFETCH(QStringList, verdict);
    QFETCH(int, fits);
    QFETCH(QString, own);
    QFETCH(QString, other);
    const bool english = language == u"E";
    QStringList verdictLines;
    // "FP033:FP040:50100:50200" becomes FP033's text with arg() applied three times, FP040's text,
    // then 50100, then 50200, each filling the lowest placeholder left.
    for (const QString &line : verdict) {
        const QStringList parts = line.split(u':');
        QString text = shippedText(parts.front(), english);
        for (qsizetype i = 1; i < parts.size(); ++i)
            text = text.arg(parts.at(i).startsWith(u"FP") ? shippedText(parts.at(i), english) : parts.at(i));
        verdictLines << text;
    }
    FinderWindow fw(language);
    QVERIFY(fw.ready());
    // The dialog is modal: it is driven while it is open, and closed whatever happens.
    QString shownVerdict, shownOwn, afterEdit;
    // Starting values fail the final checks on purpose, so a dialog that never showed or never
    // checked cannot pass.
    QStringList cutNames{u"not shown"_qs};
    int shownFits = -1;
    bool chosenForTheUser = true, copyBeforeChoice = true, copyAfterEdit = true;
    // The click below opens a modal dialog and blocks in its event loop; this zero-delay timer,
    // queued first, fires inside that loop and drives the dialog.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<AddressCheckDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Keys go to the window that has the focus: the dialog, once it has it.
        const bool focused = QTest::qWaitFor([dialog] { return QGuiApplication::focusWindow() == dialog->windowHandle(); });
        if (focused && dialog->windowTitle() == shippedText("FP020", english)) {
            dialog->addressBox()->setFocus();
            const QStringList lines = address.split(u'\n');
            // Lines after the first are preceded by Return so the newline goes into the plain text
            // box exactly as in the data.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    pressKey(Qt::Key_Return);
                typeKeys(lines.at(i));
            }
            if (dialog->addressBox()->toPlainText() == address) {
                QTest::mouseClick(dialog->checkButton(), Qt::LeftButton);
                shownVerdict = dialog->verdictLabel()->text();
                shownFits = dialog->fitList()->model()->rowCount();
                cutNames = namesCutShort(dialog->fitList());
                // True when the dialog already chose a fit; the test expects that except where the
                // verdict starts with FP051.
                chosenForTheUser = dialog->fitList()->currentIndex().isValid();
                copyBeforeChoice = dialog->copyButton(places::Table::Thai)->isEnabled();
                if (!chosenForTheUser) {
                    // Where several fit, the user chooses: going into the list
                    // puts the first in front, Down chooses the second.
                    dialog->fitList()->setFocus();
                    pressKey(Qt::Key_Down);
                }
                shownOwn = dialog->correctedText()->toPlainText();
                // The address's own script decides which copy button is pressed first, so copied
                // ends as own then other.
                const bool englishAddress = !places::PlaceFolding::isThai(address);
                QTest::mouseClick(dialog->copyButton(englishAddress ? places::Table::English : places::Table::Thai),
                                  Qt::LeftButton);
                QTest::mouseClick(dialog->copyButton(englishAddress ? places::Table::Thai : places::Table::English),
                                  Qt::LeftButton);
                // A change of the text puts the result away: nothing old is copied.
                dialog->addressBox()->setFocus();
                // One extra character must clear the result: verdict becomes FP064, both copy
                // buttons disabled, and the fit list empty.
                typeKeys(u" "_qs);
                afterEdit = dialog->verdictLabel()->text();
                copyAfterEdit = dialog->copyButton(places::Table::Thai)->isEnabled()
                                || dialog->copyButton(places::Table::English)->isEnabled();
                QCOMPARE(dialog->fitList()->model()->rowCount(), 0);
            }
        }
        // Accepting ends the modal loop so the click in the test body returns.
        dialog->accept();
    });
    QTest::mouseClick(fw.finder->checkButton(), Qt::LeftButton);
    QCOMPARE(shownVerdict, verdictLines.join(u'\n'));
    QCOMPARE(shownFits, fits);
    QCOMPARE(chosenForTheUser, verdict.front() != u"FP051");
    // Copying is possible before the user chooses only when the dialog chose a fit itself.
    QCOMPARE(copyBeforeChoice, chosenForTheUser);
    QCOMPARE(shownOwn, own);
    QCOMPARE(fw.copied, (QStringList{own, other}));
    // Fails with the names that do not fit their column, bold marks included.
    QVERIFY2(cutNames.isEmpty(), qPrintable(cutNames.join(u"|"_qs)));
    QCOMPARE(afterEdit, shippedText("FP064", english));
    QVERIFY(!copyAfterEdit);
}

void TestPlaceFinder::languageSwitch()
{
    FinderWindow fw(QStringLiteral("E"));
    QVERIFY(fw.ready());
    fw.finder->findBox()->setFocus();
    typeKeys(QStringLiteral("hua mak"));
    QCOMPARE(fw.listed().front(), QStringLiteral("10240|Hua Mak|Bang Kapi|Bangkok"));
    // The main form's menu handler switches the global language to "O"; the finder is told through
    // setLanguage and must relist the same row with Thai names and the English one in parentheses.
    goMainForm->mnuFileLanguageOther_Click();
    QCOMPARE(gcLanguage, QStringLiteral("O"));
    fw.finder->setLanguage(gcLanguage);
    QCOMPARE(fw.listed().front(), QStringLiteral("10240|หัวหมาก (Hua Mak)|บางกะปิ|กรุงเทพมหานคร"));
    QCOMPARE(fw.finder->findBox()->accessibleName(), shippedText("FP001", false));
    // The status keeps the same count, 2, now in the Thai text of FP005.
    QCOMPARE(fw.finder->statusLabel()->text(), shippedText("FP005", false).arg(2));
}

// Generates main, which runs every private slot in order, each _data slot feeding its test.
QTEST_MAIN(TestPlaceFinder)
#include "tst_placefinder.moc"
