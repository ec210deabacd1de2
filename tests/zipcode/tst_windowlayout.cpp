// The postal-code window's layout as the window and its font grow: at its
// smallest it keeps the design's places, room beyond goes to the tree, the
// list and the Note, and a larger font grows the rows so nothing is cut.
#include "ZipFixture.h"
#include "platform/Twips.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

QRect twipsRect(const QWidget *w, int left, int top, int width, int height)
{
    const double dx = w->logicalDpiX(), dy = w->logicalDpiY();
    return QRect(twips::toPixels(left, dx), twips::toPixels(top, dy), twips::toPixels(width, dx),
                 twips::toPixels(height, dy));
}

// A control's rectangle in the tab container's coordinates, as the design gives them.
QRect inTabs(FrmZipCode *w, QWidget *control)
{
    return QRect(control->mapTo(w->SSTab1(), QPoint(0, 0)), control->size());
}

QMdiSubWindow *subWindow(FrmZipCode *w)
{
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void smallestIsTheDesign();
    void roomGoesToTreeListAndNote();
    void largerFontsCutNothing_data();
    void largerFontsCutNothing();
};

void TestWindowLayout::smallestIsTheDesign()
{
    ZipFixture fx({}, editRows());
    storeFramePlacement();
    FrmZipCode *w = fx.open();
    subWindow(w)->resize(subWindow(w)->minimumSizeHint());
    QCOMPARE(w->size(), w->neededSize());
    // The design, grown only by what the record tab's font needs beyond it
    // (a third of the width to the tree, the rest to the list).
    const QSize grown = w->tabsNeededSize() - twipsRect(w, 0, 0, 8292, 4212).size();
    // The finder above the tabs: the rest is the tabs'.
    QCOMPARE(w->SSTab1()->size(), w->tabsNeededSize());
    QVERIFY(grown.width() >= 0 && grown.height() >= 0);
    // A tab row taller than the design's moves the pages' controls down, all alike.
    const QRect treeDesign = twipsRect(w, 240, 600, 2892, 3372);
    const int down = inTabs(w, w->stateTree()->tvwDB()).y() - treeDesign.y();
    QVERIFY(down >= 0 && down <= grown.height());
    QCOMPARE(inTabs(w, w->stateTree()->tvwDB()), treeDesign.adjusted(0, down, grown.width() / 3, grown.height()));
    QCOMPARE(inTabs(w, w->stateTree()->lvwDB()),
             twipsRect(w, 3240, 600, 4800, 3372).adjusted(grown.width() / 3, down, grown.width(), grown.height()));
    // The progress bar's design place lies under the tab row: it keeps its width.
    QCOMPARE(w->stateTree()->PrgLoad()->width(), twipsRect(w, 240, 360, 7812, 132).width() + grown.width());
    // The record tab's frame at its design place, grown only by what the font needs.
    const QRect frame = inTabs(w, w->recordForm());
    const QRect design = twipsRect(w, 480, 360, 7332, 3612);
    QCOMPARE(frame.topLeft(), design.topLeft() + QPoint(0, down));
    QCOMPARE(frame.size(), w->recordForm()->neededSize());
    QVERIFY(w->recordForm()->parentWidget()->rect().contains(w->recordForm()->geometry()));
}

void TestWindowLayout::roomGoesToTreeListAndNote()
{
    ZipFixture fx({}, editRows());
    storeFramePlacement();
    FrmZipCode *w = fx.open();
    subWindow(w)->resize(subWindow(w)->minimumSizeHint());
    RecordForm *form = w->recordForm();
    const QRect tree = inTabs(w, w->stateTree()->tvwDB());
    const QRect list = inTabs(w, w->stateTree()->lvwDB());
    const QRect note = form->noteField()->geometry();
    QList<QRect> fields;
    for (int i = 0; i < 4; ++i)
        fields << form->txtFieldWidget(i)->geometry();
    const QRect search = form->Text1()->geometry();

    const QSize finder = w->placeFinder()->size();
    subWindow(w)->resize(subWindow(w)->size() + QSize(300, 210));
    QCOMPARE(w->size(), w->neededSize() + QSize(300, 210));
    // The finder widens, and its list takes up to two thirds of the new height in whole rows.
    const int toList = w->placeFinder()->height() - finder.height();
    QCOMPARE(w->placeFinder()->width(), finder.width() + 300);
    QVERIFY2(toList > 0 && toList <= 140, qPrintable(QString::number(toList)));
    const int toTabs = 210 - toList;

    // (in the tabs, which start lower by what the finder took)
    QCOMPARE(inTabs(w, w->stateTree()->tvwDB()), tree.adjusted(0, 0, 100, toTabs));
    QCOMPARE(inTabs(w, w->stateTree()->lvwDB()), list.adjusted(100, 0, 300, toTabs));
    QCOMPARE(form->noteField()->geometry(), note.adjusted(0, 0, 300, toTabs));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(form->txtFieldWidget(i)->geometry(), fields[i]);
    QCOMPARE(form->Text1()->geometry(), search.translated(0, toTabs));

    // Maximized, the same; back to the smallest, the design again.
    subWindow(w)->showMaximized();
    QTRY_VERIFY(form->noteField()->height() > note.height());
    subWindow(w)->showNormal();
    subWindow(w)->resize(1, 1);
    QCOMPARE(w->size(), w->neededSize());
    QCOMPARE(form->noteField()->geometry(), note);
}

void TestWindowLayout::largerFontsCutNothing_data()
{
    QTest::addColumn<double>("points");
    for (const double points : {8.0, 10.0, 12.0, 14.0, 16.0, 20.0})
        QTest::addRow("%g points", points) << points;
}

void TestWindowLayout::largerFontsCutNothing()
{
    QFETCH(double, points);
    ZipFixture fx(editRows(), editRows(), u"O"_qs);
    FrmZipCode *w = fx.open();
    QFont chosen(u"Loma"_qs);
    chosen.setPointSizeF(points);
    fx.platform.fontChoices.enqueue(chosen);
    fx.frame->findChild<QAction *>(u"mnuDefaultFonts"_qs)->trigger();
    QCOMPARE(w->recordForm()->Label1(0)->font().pointSizeF(), points);

    RecordForm *form = w->recordForm();
    const QList<QWidget *> controls = formControls(form);
    for (QWidget *c : controls) {
        // Whole, inside the frame, and clear of every other control.
        QVERIFY2(c->height() >= c->sizeHint().height() || c == form->noteField(), qPrintable(c->objectName()));
        QVERIFY2(c->width() >= c->sizeHint().width() || qobject_cast<QLineEdit *>(c) || c == form->noteField(),
                 qPrintable(c->objectName()));
        QVERIFY2(form->rect().contains(c->geometry()), qPrintable(c->objectName()));
        for (QWidget *other : controls)
            QVERIFY2(other == c || !c->geometry().intersects(other->geometry()),
                     qPrintable(c->objectName() + u" over "_qs + other->objectName()));
    }
    // A whole postal code fits; the Note shows three lines.
    const QFontMetrics code(form->txtFieldWidget(0)->font());
    QVERIFY(form->txtFieldWidget(0)->width() >= code.horizontalAdvance(u"00000"_qs));
    QVERIFY(form->noteField()->viewport()->height() >= 3 * QFontMetrics(form->noteField()->font()).lineSpacing());
    // The window holds its controls; the frame's page holds the frame.
    QVERIFY(w->width() >= w->neededSize().width() && w->height() >= w->neededSize().height());
    QVERIFY(form->parentWidget()->rect().contains(form->geometry()));
}

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
