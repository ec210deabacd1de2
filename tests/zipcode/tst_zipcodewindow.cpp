#include "zipcode/FrmZipCode.h"

#include "mainwindow/frmMain.h"
#include "resources/Resources.h"
#include "support/ScriptedPlatform.h"
#include "ZipFixture.h"
#include "support/TestServer.h"
#include "zipcode/BoundText.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QtTest>

using testsupport::ZipFixture;
using testsupport::ZipRow;

namespace {

// The Thai table: one null state, one state with blanks around it, one with a
// quote, notes null and not null, and code 50000 with city เมืองเชียงใหม่ in
// two states.
QList<ZipRow> thaiRows()
{
    return {
        {u"50000"_qs, u"เมืองเชียงใหม่"_qs, u"เชียงใหม่"_qs, u"ไปรษณีย์เชียงใหม่"_qs, u"หมายเหตุ"_qs},
        {u"50180"_qs, u"แม่ริม"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"50210"_qs, u"สันทราย"_qs, u"เชียงใหม่"_qs, {}, u"สาม\nบรรทัด"_qs},
        {u"50220"_qs, u"ดอยสะเก็ด"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"50160"_qs, u"จอมทอง"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"50110"_qs, u"ฝาง"_qs, u"เชียงใหม่"_qs, {}, u"เหนือสุด"_qs},
        {u"50000"_qs, u"เมืองเชียงใหม่"_qs, u"ตาก"_qs, u"สาขาตาก"_qs, {}},
        {u"63000"_qs, u"เมืองตาก"_qs, u"ตาก"_qs, {}, {}},
        {u"20000"_qs, u"เมืองชลบุรี"_qs, u"ชลบุรี"_qs, {}, {}},
        {u"10100"_qs, u"สัมพันธวงศ์"_qs, u"กรุงเทพมหานคร"_qs, {}, {}},
        {u"40000"_qs, u"เมืองขอนแก่น"_qs, u"ขอนแก่น"_qs, {}, {}},
        {u"55000"_qs, u"เมืองน่าน"_qs, u"น่าน"_qs, {}, {}},
        {u"55170"_qs, u"ปัว"_qs, u" น่าน "_qs, {}, {}},
        {u"82000"_qs, u"เมืองพังงา"_qs, u"Phang'nga"_qs, {}, {}},
        {u"99999"_qs, u"ไม่ทราบ"_qs, {}, {}, {}},
    };
}

QList<ZipRow> englishRows()
{
    return {
        {u"50000"_qs, u"Mueang Chiang Mai"_qs, u"Chiang Mai"_qs, {}, {}},
        {u"10100"_qs, u"Samphanthawong District With A Longer Name"_qs, u"Bangkok"_qs, u"Chakkrawat"_qs, {}},
        {u"37000"_qs, u"Mueang Amnat"_qs, u"amnat charoen"_qs, {}, {}},
    };
}

QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

QTreeWidgetItem *stateNode(FrmZipCode *w, const QString &key)
{
    QTreeWidgetItem *root = w->stateTree()->root();
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->data(0, StateTree::KeyRole).toString() == key)
            return root->child(i);
    }
    return nullptr;
}

// The list as "city|code|note" lines ("-" where the row has no note).
QStringList listLines(FrmZipCode *w)
{
    QStringList lines;
    const StateRowsModel *model = w->stateTree()->listModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariant note = model->index(r, 2).data(StateRowsModel::RawTextRole);
        lines << model->index(r, 0).data().toString() + u'|' + model->index(r, 1).data().toString() + u'|'
                     + (note.isNull() ? u"-"_qs : note.toString());
    }
    return lines;
}

void clickTab(FrmZipCode *w, int tab)
{
    QTabBar *bar = w->SSTab1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCOMPARE(w->SSTab1()->currentIndex(), tab);
}

void clickNode(FrmZipCode *w, QTreeWidgetItem *node)
{
    QTreeWidget *tree = w->stateTree()->tvwDB();
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

void clickListRow(FrmZipCode *w, int row)
{
    QTreeView *list = w->stateTree()->lvwDB();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

QString field(FrmZipCode *w, int index)
{
    return w->recordForm()->txtFields(index)->text();
}

QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(13, 13).toImage().convertToFormat(QImage::Format_ARGB32);
}

const QList<bool> kAllOff{false, false, false, false, false, false, false, false, false};
const QList<bool> kBrowsingInTheMiddle{true, true, true, true, true, false, false, true, true};

} // namespace

class TestZipCodeWindow : public QObject {
    Q_OBJECT
private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void opensOnTheRecordTabWithItsControls();
    void typingLimitsHoldTheShippedNames();
    void buildsTheTreeAndListsAState();
    void optionsReopenTheCursorOnly();
    void tabChangesFollowTheRememberedRow();
    void activationSetsTheCommandStates();
    void loadLabelCaptionsAndFonts();
    void languageSwitchReloadsEverything();
    void emptyTableOpensWithTheRootAlone();
    void missingTableIsReportedAndLeavesNoCursor();
    void fieldLimitsApplyToTypingOnly();
    void longStoredValueIsShownWholeAndKept();
    void movesBeepAtEitherEnd();
    void restOfCursorReadOnceShown();
    void closeRestoresPointerAndRemovesToolbar();
    void searchAndLookUpRefreshTheCommands_data();
    void searchAndLookUpRefreshTheCommands();
    void listRowIsChosenOnlyByTheUser();
    void treeKeysMoveTheList();
    void positionIsShown();
    void windowMenuFollowsTheLanguage();
};

void TestZipCodeWindow::opensOnTheRecordTabWithItsControls()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    QVERIFY(w);
    QCOMPARE(w->SSTab1()->currentIndex(), 1);
    QVERIFY(w->recordForm()->Option1(0)->isChecked());
    QVERIFY(w->stateTree()->PrgLoad()->isHidden());
    QCOMPARE(fx.platform.pointer.last(), false);
    QVERIFY(fx.platform.messages.isEmpty());
    // The first record in code order, in the Thai table.
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(field(w, 1), u"สัมพันธวงศ์"_qs);
    QCOMPARE(fx.buttons(), kBrowsingInTheMiddle);

    for (const char *name : {"SSTab1", "PrgLoad", "tvwDB", "lvwDB", "Frame1", "Label1_0", "Label1_5", "txtFields_0",
                             "txtFields_4", "Option1_0", "Option1_2", "Text1", "Command1"}) {
        auto *control = w->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(control, name);
        QVERIFY2(!control->accessibleName().isEmpty(), name);
    }
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        QCOMPARE(w->recordForm()->Label1(i)->buddy(), w->recordForm()->txtFieldWidget(i));
    QCOMPARE(w->recordForm()->Label1(5)->buddy(), w->recordForm()->Text1());

    // Tab order: fields 0 to 4, the search box, its button, options 2 to 0.
    RecordForm *form = w->recordForm();
    const QList<QWidget *> order{form->txtFieldWidget(0), form->txtFieldWidget(1), form->txtFieldWidget(2),
                                 form->txtFieldWidget(3), form->txtFieldWidget(4), form->Text1(),
                                 form->Command1(),        form->Option1(2),        form->Option1(1),
                                 form->Option1(0)};
    QList<QWidget *> chain;
    for (QWidget *next = order.first(); chain.size() < order.size(); next = next->nextInFocusChain()) {
        if (order.contains(next) && !chain.contains(next))
            chain << next;
    }
    QCOMPARE(chain, order);
    QCOMPARE(form->noteField()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestZipCodeWindow::buildsTheTreeAndListsAState()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    clickTab(w, 0);
    StateTree *tree = w->stateTree();
    QTreeWidgetItem *root = tree->root();

    QCOMPARE(tree->tvwDB()->topLevelItemCount(), 1);
    QCOMPARE(root->text(0), u"จังหวัด"_qs);
    QCOMPARE(root->data(0, StateTree::TagRole).toString(), u"Velmora"_qs);
    QVERIFY(root->isExpanded());
    // No node for the null state; blanks kept in the key and text; Thai dictionary order.
    QCOMPARE(childTexts(root), (QStringList{u" น่าน "_qs, u"Phang'nga"_qs, u"กรุงเทพมหานคร"_qs, u"ขอนแก่น"_qs,
                                            u"ชลบุรี"_qs, u"เชียงใหม่"_qs, u"ตาก"_qs, u"น่าน"_qs}));
    for (int i = 0; i < root->childCount(); ++i) {
        QCOMPARE(root->child(i)->data(0, StateTree::TagRole).toString(), u"State"_qs);
        QCOMPARE(root->child(i)->data(0, StateTree::KeyRole).toString(), root->child(i)->text(0));
        QCOMPARE(imageOf(root->child(i)->icon(0)), treeImage(u"closed"_qs).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Nine distinct states counting the null one; the bar stopped one short.
    QCOMPARE(tree->PrgLoad()->maximum(), 9);
    QCOMPARE(tree->PrgLoad()->value(), 8);
    QCOMPARE(tree->listModel()->rowCount(), 0);
    QCOMPARE(tree->listModel()->columnCount(), 3);

    // Cities in Thai dictionary order; a note only where the record has one.
    clickNode(w, stateNode(w, u"เชียงใหม่"_qs));
    QCOMPARE(listLines(w), (QStringList{u"จอมทอง|50160|-"_qs, u"ดอยสะเก็ด|50220|-"_qs, u"ฝาง|50110|เหนือสุด"_qs,
                                        u"เมืองเชียงใหม่|50000|หมายเหตุ"_qs, u"แม่ริม|50180|-"_qs,
                                        u"สันทราย|50210|สาม\nบรรทัด"_qs}));
    QVERIFY(tree->PrgLoad()->isHidden());
    QVERIFY(tree->lvwDB()->model()->index(5, 2).data().toString().indexOf(u'\n') < 0);

    // A quote in the state, and a state with blanks: the query takes it trimmed.
    clickNode(w, stateNode(w, u"Phang'nga"_qs));
    QCOMPARE(listLines(w), QStringList{u"เมืองพังงา|82000|-"_qs});
    clickNode(w, stateNode(w, u" น่าน "_qs));
    QCOMPARE(listLines(w), QStringList{u"เมืองน่าน|55000|-"_qs});

    // The root only changes its picture; the list stays.
    const QImage open = treeImage(u"open"_qs).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage closed = treeImage(u"closed"_qs).toImage().convertToFormat(QImage::Format_ARGB32);
    clickNode(w, root);
    root->setExpanded(false);
    QCOMPARE(imageOf(root->icon(0)), closed);
    root->setExpanded(true);
    QCOMPARE(imageOf(root->icon(0)), open);
    QCOMPARE(listLines(w), QStringList{u"เมืองน่าน|55000|-"_qs});
    QVERIFY(fx.platform.messages.isEmpty());
    QAbstractItemModelTester(tree->listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestZipCodeWindow::optionsReopenTheCursorOnly()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QCOMPARE(field(w, 0), u"10100"_qs);
    clickTab(w, 0);
    clickNode(w, stateNode(w, u"Chiang Mai"_qs));
    const QStringList list = listLines(w);
    const QStringList states = childTexts(w->stateTree()->root());
    clickTab(w, 1);

    QTest::mouseClick(w->recordForm()->Option1(1), Qt::LeftButton);
    QCOMPARE(field(w, 1), u"Mueang Amnat"_qs); // first by city, then state
    QTest::mouseClick(w->recordForm()->Option1(2), Qt::LeftButton);
    QCOMPARE(field(w, 2), u"amnat charoen"_qs);
    QTest::mouseClick(w->recordForm()->Option1(0), Qt::LeftButton);
    QCOMPARE(field(w, 0), u"10100"_qs);

    QCOMPARE(listLines(w), list);
    QCOMPARE(childTexts(w->stateTree()->root()), states);
}

void TestZipCodeWindow::tabChangesFollowTheRememberedRow()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();

    // Before any row was clicked the cursor stays where it is.
    w->tbrNext();
    const QString second = field(w, 0);
    clickTab(w, 0);
    QCOMPARE(fx.buttons(), kAllOff);
    clickTab(w, 1);
    QCOMPARE(field(w, 0), second);
    QCOMPARE(fx.buttons(), kBrowsingInTheMiddle);

    // State order: of the two 50000 / เมืองเชียงใหม่ records, the one in ตาก comes first.
    QTest::mouseClick(w->recordForm()->Option1(2), Qt::LeftButton);
    clickTab(w, 0);
    clickNode(w, stateNode(w, u"ตาก"_qs));
    QCOMPARE(listLines(w), (QStringList{u"เมืองเชียงใหม่|50000|-"_qs, u"เมืองตาก|63000|-"_qs}));
    clickListRow(w, 1);
    QCOMPARE(w->msCity(), u"เมืองตาก"_qs);
    QTest::keyClick(w->stateTree()->lvwDB(), Qt::Key_Up);
    QCOMPARE(w->msCity(), u"เมืองเชียงใหม่"_qs);
    QCOMPARE(w->msZipCode(), u"50000"_qs);
    clickTab(w, 1);
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(field(w, 2), u"ตาก"_qs);
    QCOMPARE(field(w, 3), u"สาขาตาก"_qs);

    // The row stays remembered: in code order the first match is the other record.
    QTest::mouseClick(w->recordForm()->Option1(0), Qt::LeftButton);
    QCOMPARE(field(w, 0), u"10100"_qs);
    clickTab(w, 0);
    clickTab(w, 1);
    QCOMPARE(field(w, 2), u"เชียงใหม่"_qs);
    QCOMPARE(field(w, 4), u"หมายเหตุ"_qs);
    QVERIFY(fx.platform.messages.isEmpty());
}

void TestZipCodeWindow::activationSetsTheCommandStates()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QMdiArea *area = fx.frame->mdiArea();
    QMdiSubWindow *sub = area->subWindowList().first();
    auto reactivate = [&] {
        area->setActiveSubWindow(nullptr);
        area->setActiveSubWindow(sub);
        QCOMPARE(area->activeSubWindow(), sub);
    };

    clickTab(w, 0);
    fx.frame->TbrRefresh(QString(), false, false, false);
    reactivate();
    QCOMPARE(fx.buttons(), kAllOff);

    clickTab(w, 1);
    fx.frame->TbrRefresh(u"ALL"_qs, true, true, false);
    reactivate();
    QCOMPARE(fx.buttons(), kBrowsingInTheMiddle);
}

void TestZipCodeWindow::loadLabelCaptionsAndFonts()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs, u"Loma"_qs, 10);
    FrmZipCode *w = fx.open();
    RecordForm *form = w->recordForm();
    StateTree *tree = w->stateTree();

    fx.frame->mvFont = QFont(u"Norasi"_qs, 20, QFont::Bold);
    w->LoadLabel();
    w->LoadLabel();

    QCOMPARE(w->windowTitle(), u"en-T2900"_qs);
    const char *const labels[] = {"FZ001", "FZ002", "FZ003", "FZ004", "FZ005", "FZ006"};
    for (int i = 0; i < RecordForm::kLabelCount; ++i) {
        QCOMPARE(form->Label1(i)->text(), u"en-"_qs + QString::fromLatin1(labels[i]));
        QCOMPARE(form->Label1(i)->font().family(), u"Norasi"_qs);
        QCOMPARE(form->Label1(i)->font().pointSize(), 20);
    }
    QCOMPARE(form->Label1(4)->toolTip(), u"en-HZ002"_qs);
    QCOMPARE(form->Label1(5)->toolTip(), u"en-HZ006"_qs);
    QCOMPARE(w->SSTab1()->tabText(0), u"en-TZ001"_qs);
    QCOMPARE(w->SSTab1()->tabText(1), u"en-TZ002"_qs);
    QCOMPARE(form->title(), QString());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(form->Option1(i)->text(), u"en-TZ00"_qs + QString::number(3 + i));
        QCOMPARE(form->Option1(i)->toolTip(), u"en-HZ00"_qs + QString::number(3 + i));
    }
    QCOMPARE(form->Command1()->text(), u"en-TZ006"_qs);
    QCOMPARE(form->Command1()->toolTip(), u"en-HZ007"_qs);
    QCOMPARE(tree->tvwDB()->toolTip(), u"en-HZ001"_qs);

    // Exactly three columns, city first, at 2000 / 800 / 3500 twips, widened
    // as the font is beyond the shipped 10 points, or wider where the
    // caption would not fit; the city column at least as wide as the widest
    // shipped name.
    QHeaderView *header = tree->lvwDB()->header();
    QCOMPARE(tree->listModel()->columns(), (QStringList{u"en-FZ002"_qs, u"en-FZ001"_qs, u"en-FZ005"_qs}));
    QCOMPARE(header->count(), 3);
    const double dpi = tree->lvwDB()->logicalDpiX();
    const int twipWidths[] = {2000 * 2, 800 * 2, 3500 * 2};
    const int wholeName = RecordForm::widestName(tree->lvwDB()->font());
    for (int i = 0; i < 3; ++i) {
        const int designed = std::max(qRound(twipWidths[i] * dpi / 1440), header->sectionSizeHint(i));
        if (i == 0) {
            QVERIFY(header->sectionSize(i) >= std::max(designed, wholeName));
            QVERIFY(header->sectionSize(i) <= std::max(designed, wholeName + 40));
        } else {
            QCOMPARE(header->sectionSize(i), designed);
        }
        QVERIFY(header->sectionSize(i) >= header->sectionSizeHint(i));
    }

    // Face and size on every control: the fields, the tree and the list, the
    // options, the tab row, the search box and its button, the finder.
    const QList<QWidget *> controls{form->txtFieldWidget(0), form->txtFieldWidget(4), tree->tvwDB(),
                                    tree->lvwDB(),           form->Option1(0),        form->Option1(2),
                                    w->SSTab1()->tabBar(),   form->Text1(),           form->Command1(),
                                    w->placeFinder()->findBox(), w->placeFinder()->placeList()};
    for (QWidget *control : controls) {
        QCOMPARE(control->font().family(), u"Norasi"_qs);
        QCOMPARE(control->font().pointSize(), 20);
    }
    // The labels grew with the font instead of cutting their captions.
    for (int i = 0; i < RecordForm::kLabelCount; ++i)
        QVERIFY(form->Label1(i)->width() >= form->Label1(i)->sizeHint().width());
}

void TestZipCodeWindow::languageSwitchReloadsEverything()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    QTest::mouseClick(w->recordForm()->Option1(2), Qt::LeftButton);
    clickTab(w, 0);
    clickNode(w, stateNode(w, u"เชียงใหม่"_qs));
    QVERIFY(w->stateTree()->listModel()->rowCount() > 0);

    gcLanguage = u"E"_qs; // as the frame's language switch does before LoadData
    w->LoadData();
    QTreeWidgetItem *root = w->stateTree()->root();
    QCOMPARE(root->text(0), u"Province"_qs);
    QCOMPARE(childTexts(root), (QStringList{u"amnat charoen"_qs, u"Bangkok"_qs, u"Chiang Mai"_qs}));
    QCOMPARE(w->stateTree()->listModel()->rowCount(), 0);
    QCOMPARE(w->stateTree()->listModel()->columnCount(), 3);
    QCOMPARE(w->SSTab1()->tabText(0), u"en-TZ001"_qs);
    // Code order of the other table, and the option says so.
    QVERIFY(w->recordForm()->Option1(0)->isChecked());
    QVERIFY(!w->recordForm()->Option1(2)->isChecked());
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(field(w, 1), u"Samphanthawong District With A Longer Name"_qs);
}

void TestZipCodeWindow::emptyTableOpensWithTheRootAlone()
{
    ZipFixture fx({}, {}, u"E"_qs);
    FrmZipCode *w = fx.open();
    QVERIFY(w);
    QTreeWidgetItem *root = w->stateTree()->root();
    QCOMPARE(root->text(0), u"Province"_qs);
    QCOMPARE(root->childCount(), 0);
    QCOMPARE(field(w, 0), QString());
    clickTab(w, 0);
    clickNode(w, root);
    clickTab(w, 1);
    w->tbrNext();
    w->tbrPrevious();
    w->tbrFirst();
    w->tbrLast();
    w->tbrCorrect();
    QCOMPARE(w->mbEditFlag(), false);
    QCOMPARE(fx.platform.beeps, 0);
    QVERIFY(fx.platform.messages.isEmpty());
}

void TestZipCodeWindow::missingTableIsReportedAndLeavesNoCursor()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    goDatabase->execute(u"DROP TABLE ZipCodeE"_qs);

    gcLanguage = u"E"_qs;
    w->LoadData();
    QCOMPARE(fx.platform.messages.size(), 1);
    QCOMPARE(fx.platform.messages.first().style, 0);
    // Nothing of the Thai table stays behind under the English captions.
    QCOMPARE(field(w, 0), QString());
    QCOMPARE(w->Data1().recordset(), nullptr);
    QCOMPARE(w->stateTree()->root()->text(0), u"Province"_qs);
    QCOMPARE(w->stateTree()->root()->childCount(), 0);
    QCOMPARE(w->SSTab1()->tabText(0), u"en-TZ001"_qs);
    // A command that needs the records tries to load them again and says
    // why it cannot; changing tabs needs none.
    w->tbrNext();
    w->tbrAddnew();
    clickTab(w, 0);
    clickTab(w, 1);
    QCOMPARE(fx.platform.messages.size(), 3);
    QCOMPARE(fx.platform.messages.at(1).prompt, fx.platform.messages.at(0).prompt);
    QCOMPARE(fx.platform.messages.at(2).prompt, fx.platform.messages.at(0).prompt);
    QCOMPARE(w->Data1().recordset(), nullptr);

    // Once the table is there again, the next command shows its records.
    goDatabase->execute(u"CREATE TABLE ZipCodeE AS SELECT * FROM ZipCode"_qs);
    w->tbrNext();
    QCOMPARE(fx.platform.messages.size(), 3);
    QVERIFY(w->Data1().recordset());
    QVERIFY(!field(w, 0).isEmpty());
}

void TestZipCodeWindow::fieldLimitsApplyToTypingOnly()
{
    // Typing stops at the limit; a longer value set by the program stays whole
    // and may shrink but never grow.
    BoundLineEdit city(u"City"_qs, 20);
    city.show();
    QTest::keyClicks(&city, u"abcdefghijklmnopqrstuvwxyz"_qs);
    QCOMPARE(city.text(), u"abcdefghijklmnopqrst"_qs);

    const QString stored = u"Samphanthawong District Long"_qs;
    city.setDataChanged(false);
    city.setText(stored);
    QCOMPARE(city.text(), stored);
    QVERIFY(!city.dataChanged());
    QTest::keyClick(&city, Qt::Key_End);
    QTest::keyClicks(&city, u"X"_qs);
    QCOMPARE(city.text(), stored);
    QTest::keyClick(&city, Qt::Key_Backspace);
    QTest::keyClicks(&city, u"Y"_qs);
    QCOMPARE(city.text(), stored.chopped(1));
    QVERIFY(city.dataChanged());
    // Undo brings back what was there, and the limit still holds afterwards.
    QTest::keyClick(&city, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(city.text(), stored);
    QTest::keyClicks(&city, u"Z"_qs);
    QCOMPARE(city.text(), stored);

    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrAddnew();
    QTest::keyClicks(w->recordForm()->txtFieldWidget(0), u"123456789012345"_qs);
    QCOMPARE(field(w, 0), u"1234567890"_qs);
    QTest::keyClicks(w->recordForm()->txtFieldWidget(3), QString(60, u'p'));
    QCOMPARE(field(w, 3), QString(50, u'p'));
    w->tbrRestore();
    QCOMPARE(testsupport::readTable(fx.dbPath, u"ZipCodeE"_qs).size(), 3);
}

void TestZipCodeWindow::typingLimitsHoldTheShippedNames()
{
    // Every value of the shipped data, in either language, can be typed in full.
    for (const char *file : {"/data/zipcode_en.tsv", "/data/zipcode_th.tsv"}) {
        QFile tsv(QStringLiteral(VELMORA_SOURCE_DIR) + QString::fromLatin1(file));
        QVERIFY(tsv.open(QIODevice::ReadOnly | QIODevice::Text));
        tsv.readLine(); // header
        while (!tsv.atEnd()) {
            const QStringList cells = QString::fromUtf8(tsv.readLine()).chopped(1).split(u'\t');
            for (int i = 0; i < 4; ++i)
                QVERIFY2(cells.value(i).size() <= RecordForm::kLimits[i], qPrintable(cells.value(i)));
        }
    }

    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrAddnew();
    const QStringList typed{u"30000"_qs, u"Mueang Prachuap Khiri Khan"_qs, u"Phra Nakhon Si Ayutthaya"_qs};
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(w->recordForm()->txtFieldWidget(i), typed.at(i));
        QCOMPARE(field(w, i), typed.at(i));
    }
    w->tbrSave();
    QVERIFY(fx.platform.messages.isEmpty());
    QVERIFY(testsupport::readTable(fx.dbPath, u"ZipCodeE"_qs)
                .contains(u"30000|Mueang Prachuap Khiri Khan|Phra Nakhon Si Ayutthaya|<null>|<null>"_qs));
}

void TestZipCodeWindow::longStoredValueIsShownWholeAndKept()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QCOMPARE(field(w, 1), u"Samphanthawong District With A Longer Name"_qs);
    QVERIFY(!w->recordForm()->txtFields(1)->dataChanged());
    // Wider than its field and longer than the typing limit: shown from its start.
    QVERIFY(field(w, 1).size() > RecordForm::kLimits[1]);
    QCOMPARE(w->recordForm()->lineField(1)->cursorPosition(), 0);

    QVERIFY(fx.trigger(u"tbrCorrect"_qs));
    QVERIFY(w->mbEditFlag());
    // The first key typed after the focus arrives replaces the post office; the city is not touched.
    testsupport::tabInto(w, 3);
    testsupport::typeKeys(u"Chakkrawat Office"_qs);
    QVERIFY(fx.trigger(u"tbrSave"_qs));
    QVERIFY(!w->mbEditFlag());
    QVERIFY(fx.platform.messages.isEmpty());

    const QStringList rows = testsupport::readTable(fx.dbPath, u"ZipCodeE"_qs);
    QVERIFY2(rows.contains(u"10100|Samphanthawong District With A Longer Name|Bangkok|Chakkrawat Office|<null>"_qs),
             qPrintable(rows.join(u'\n')));
}

void TestZipCodeWindow::movesBeepAtEitherEnd()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    auto navigation = [&] { return fx.buttons().mid(0, 4); };

    w->tbrPrevious();
    QCOMPARE(fx.platform.beeps, 1);
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(navigation(), (QList<bool>{false, false, true, true}));

    w->tbrNext();
    w->tbrNext();
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(navigation(), (QList<bool>{true, true, true, true})); // only a further Next finds the end
    w->tbrNext();
    QCOMPARE(fx.platform.beeps, 2);
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(navigation(), (QList<bool>{true, true, false, false}));

    w->tbrFirst();
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(navigation(), (QList<bool>{false, false, true, true}));
    w->tbrLast();
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(navigation(), (QList<bool>{true, true, false, false}));
}

void TestZipCodeWindow::closeRestoresPointerAndRemovesToolbar()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    QPointer<FrmZipCode> w = fx.open();
    QCOMPARE(giToolbarCount, 1);
    fx.platform.pointer.clear();
    fx.frame->mnuRecordClose_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QCOMPARE(giToolbarCount, 0);
    QVERIFY(!fx.platform.pointer.isEmpty());
    QCOMPARE(fx.platform.pointer.last(), false);
    QVERIFY(!fx.action(u"tbrFirst"_qs)->isEnabled());
    QVERIFY(!fx.action(u"tbrClose"_qs)->isEnabled());
}

// The window shows its first record from the first rows of the cursor; the
// rest is read once the window has been painted, and again after an option.
void TestZipCodeWindow::restOfCursorReadOnceShown()
{
    QList<ZipRow> rows;
    for (int i = 0; i < 600; ++i)
        rows.append({QString::number(10000 + i), u"City %1"_qs.arg(i), u"State %1"_qs.arg(i % 7), {}, {}});
    ZipFixture fx({}, rows, u"E"_qs);
    FrmZipCode *w = fx.open();
    QCOMPARE(field(w, 0), u"10000"_qs);
    QTRY_VERIFY(w->Data1().recordset()->keysetComplete());
    QTest::mouseClick(w->recordForm()->Option1(1), Qt::LeftButton);
    QVERIFY(!w->Data1().recordset()->keysetComplete());
    QTRY_VERIFY(w->Data1().recordset()->keysetComplete());
    QCOMPARE(w->Data1().recordset()->RecordCount(), 600);
    QCOMPARE(fx.platform.messages.size(), 0);
}

void TestZipCodeWindow::searchAndLookUpRefreshTheCommands_data()
{
    QTest::addColumn<QString>("how"); // "search" or "look-up" (Enter in the code field)
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<bool>>("navigation"); // First, Previous, Next, Last afterwards

    // English rows in code order: 10100, 37000, 50000.
    for (const QString &how : {u"search"_qs, u"look-up"_qs}) {
        QTest::addRow("%s, middle", qPrintable(how)) << how << u"37000"_qs << QList<bool>{true, true, true, true};
        QTest::addRow("%s, first", qPrintable(how)) << how << u"10100"_qs << QList<bool>{false, false, true, true};
        QTest::addRow("%s, last", qPrintable(how)) << how << u"50000"_qs << QList<bool>{true, true, false, false};
        QTest::addRow("%s, none", qPrintable(how)) << how << u"99999"_qs << QList<bool>{true, true, true, true};
    }
}

void TestZipCodeWindow::searchAndLookUpRefreshTheCommands()
{
    QFETCH(QString, how);
    QFETCH(QString, code);
    QFETCH(QList<bool>, navigation);
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    w->tbrNext(); // on 37000; a failed search or look-up comes back here
    if (how == u"search") {
        testsupport::search(w, code);
    } else {
        testsupport::clickField(w, 0);
        testsupport::typeOver(code);
        testsupport::pressKey(Qt::Key_Return);
    }
    QCOMPARE(field(w, 0), code == u"99999" ? u"37000"_qs : code);
    QCOMPARE(fx.buttons().mid(0, 4), navigation);
}

void TestZipCodeWindow::listRowIsChosenOnlyByTheUser()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    clickTab(w, 0);
    clickNode(w, stateNode(w, u"ตาก"_qs));
    QCOMPARE(listLines(w).size(), 2);

    // The list taking the focus, or growing, chooses nothing.
    QTreeView *list = w->stateTree()->lvwDB();
    list->setFocus(Qt::TabFocusReason);
    w->parentWidget()->resize(w->parentWidget()->size() + QSize(200, 150));
    QCoreApplication::processEvents();
    QVERIFY(w->msZipCode().isEmpty());
    clickTab(w, 1);
    QCOMPARE(field(w, 0), u"10100"_qs);

    // A move with the keys chooses.
    clickTab(w, 0);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    QVERIFY(w->msZipCode().isEmpty());
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(w->msZipCode(), u"63000"_qs);

    // Enter opens the chosen row on the record tab; so does a double-click.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w->SSTab1()->currentIndex(), 1);
    QCOMPARE(field(w, 1), u"เมืองตาก"_qs);
    clickTab(w, 0);
    const QModelIndex first = list->model()->index(0, 0);
    const QPoint at = list->visualRect(first).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w->SSTab1()->currentIndex(), 1);
    // The first record with that code and city, as the tab change finds it.
    QCOMPARE(field(w, 0), u"50000"_qs);
    QCOMPARE(field(w, 1), u"เมืองเชียงใหม่"_qs);
}

void TestZipCodeWindow::treeKeysMoveTheList()
{
    ZipFixture fx(thaiRows(), englishRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    clickTab(w, 0);
    QTreeWidget *tree = w->stateTree()->tvwDB();
    clickNode(w, stateNode(w, u"ตาก"_qs));
    const QStringList tak = listLines(w);
    QCOMPARE(tak.size(), 2);

    // Down moves the highlight; the list follows once the keys rest.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Up);
    QTreeWidgetItem *above = tree->currentItem();
    QVERIFY(above && above != stateNode(w, u"ตาก"_qs));
    QCOMPARE(listLines(w), tak);
    QTRY_VERIFY(listLines(w) != tak);
    QVERIFY(listLines(w).first().contains(u'|'));

    // Keys resting while the tree or the list is being filled: the list
    // follows once the fill is over, never in the middle of it.
    const QStringList aboveLines = listLines(w);
    QTest::keyClick(tree, Qt::Key_Down);
    {
        const StateTree::Filling filling(*w->stateTree());
        QTest::qWait(700);
        QCOMPARE(listLines(w), aboveLines);
    }
    QTRY_COMPARE(listLines(w), tak);

    // A second click on a province opens no box to rename it.
    clickNode(w, above);
    clickNode(w, above);
    QVERIFY(!tree->findChild<QLineEdit *>());
    QVERIFY(!(above->flags() & Qt::ItemIsEditable));
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestZipCodeWindow::positionIsShown()
{
    ZipFixture fx({}, englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    QLabel *position = w->recordForm()->positionLabel();
    QTRY_COMPARE(position->text(), u"en 1 of 3"_qs);
    w->tbrLast();
    QCOMPARE(position->text(), u"en 3 of 3"_qs);
    QCOMPARE(position->accessibleName(), u"en 3 of 3"_qs);
    // Enter in the search box searches.
    testsupport::clickField(w, 1);
    QTest::mouseClick(w->recordForm()->Text1(), Qt::LeftButton);
    testsupport::typeOver(u"10100"_qs);
    testsupport::pressKey(Qt::Key_Return);
    QCOMPARE(field(w, 0), u"10100"_qs);
    QCOMPARE(position->text(), u"en 1 of 3"_qs);
    w->tbrAddnew();
    QCOMPARE(position->text(), u"en-TZ009"_qs);
    w->tbrRestore();
    // The other language's table is empty here.
    fx.frame->findChild<QAction *>(u"mnuFileLanguageOther"_qs)->trigger();
    QTRY_COMPARE(position->text(), u"th-TZ010"_qs);
}

void TestZipCodeWindow::windowMenuFollowsTheLanguage()
{
    ZipFixture fx(thaiRows(), englishRows(), u"E"_qs);
    FrmZipCode *w = fx.open();
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(sub && sub->systemMenu());
    auto items = [sub] {
        QStringList texts;
        for (const QAction *item : sub->systemMenu()->actions()) {
            if (!item->isSeparator())
                texts << item->text();
        }
        return texts;
    };
    const QStringList english = items();
    QVERIFY(english.contains(u"&Restore"_qs));
    QVERIFY(english.contains(u"&Close"_qs));

    fx.frame->findChild<QAction *>(u"mnuFileLanguageOther"_qs)->trigger();
    const QStringList thai = items();
    QCOMPARE(thai.size(), english.size());
    QVERIFY2(thai.contains(u"คืนขนาดเดิม (&R)"_qs), qPrintable(thai.join(u'|')));
    QVERIFY2(thai.contains(u"ปิด (&C)"_qs), qPrintable(thai.join(u'|')));
    QVERIFY2(thai.contains(u"ย้าย (&M)"_qs), qPrintable(thai.join(u'|')));

    fx.frame->findChild<QAction *>(u"mnuFileLanguageEnglish"_qs)->trigger();
    QCOMPARE(items(), english);
}

QTEST_MAIN(TestZipCodeWindow)
#include "tst_zipcodewindow.moc"
