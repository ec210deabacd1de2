// The Browse tab of the postal-code window: the tree of provinces, the list
// of a province's rows, and how they follow the record, the tabs and the keys.
#include "ZipFixture.h"
#include "ZipWindowCases.h"
#include "resources/Resources.h"
#include "support/ScriptedPlatform.h"
#include "support/TestServer.h"
#include "zipcode/FrmZipCode.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateTree.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using testsupport::ZipFixture;
using testsupport::ZipRow;
using namespace zipwindow;

class TestZipCodeBrowse : public QObject {
    Q_OBJECT
private slots:
    // The same cases run on the database server when the test asks for it.
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }
    void buildsTheTreeAndListsAState();
    void tabChangesFollowTheRememberedRow();
    void emptyTableOpensWithTheRootAlone();
    void restOfCursorReadOnceShown();
    void listRowIsChosenOnlyByTheUser();
    void treeKeysMoveTheList();
};

void TestZipCodeBrowse::buildsTheTreeAndListsAState()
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

void TestZipCodeBrowse::tabChangesFollowTheRememberedRow()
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

void TestZipCodeBrowse::emptyTableOpensWithTheRootAlone()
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

void TestZipCodeBrowse::restOfCursorReadOnceShown()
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

void TestZipCodeBrowse::listRowIsChosenOnlyByTheUser()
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

void TestZipCodeBrowse::treeKeysMoveTheList()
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

QTEST_MAIN(TestZipCodeBrowse)
#include "tst_zipcodebrowse.moc"
