// Another copy of the program adds and deletes records while this window is
// open: F5 shows them, and so does the window coming back to the front; a
// correction under way is never read over. The other copy is a process of its
// own (the storage tests' lock holder).
#include "ZipFixture.h"
#include "engine/LockHolder.h"
#include "support/TestServer.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/StateTree.h"

#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

namespace {

/// The provinces of the Browse tree.
QStringList provinces(FrmZipCode *w)
{
    QStringList names;
    QTreeWidgetItem *root = w->stateTree()->root();
    for (int i = 0; root && i < root->childCount(); ++i)
        names << root->child(i)->data(0, StateTree::KeyRole).toString();
    return names;
}

/// The lines the finder lists for `text`, once it has read the places.
QStringList placesFound(FrmZipCode *w, const QString &text)
{
    PlaceFinder *finder = w->placeFinder();
    finder->findBox()->setText(text);
    if (!QTest::qWaitFor([finder] { return finder->index().isReady(); }, 20000))
        return {u"not ready"_qs};
    const QAbstractItemModel *model = finder->placeList()->model();
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        lines << cells.join(u'|');
    }
    return lines;
}

/// Another window of the program takes the front, then the frame again.
void leaveAndComeBack(ZipFixture &fx)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    fx.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fx.frame.get()));
    QCoreApplication::processEvents();
}

} // namespace

class TestRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { VELMORA_SKIP_WITHOUT_SERVER(); }

    void f5ShowsWhatAnotherCopyChanged()
    {
        ZipFixture fx(editRows(), editRows());
        FrmZipCode *w = fx.open();
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        QCOMPARE(fieldText(w, 0), u"37000"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w->placeFinder()->index().isReady(), 20000);

        LockHolder other(fx.dbPath);
        QCOMPARE(other.answer(), u"ready"_qs);
        QCOMPARE(other.command(u"add 99999 Newtown Nowhere"_qs), u"ok"_qs);
        QCOMPARE(other.command(u"delete 63000"_qs), u"ok"_qs);

        // F5 from the record form, where the user's focus is.
        clickField(w, 1);
        pressKey(Qt::Key_F5);
        QVERIFY2(fx.platform.messages.isEmpty(), qPrintable(fx.platform.prompts().join(u'\n')));
        QCOMPARE(fieldText(w, 0), u"37000"_qs); // the record shown stays
        QVERIFY(provinces(w).contains(u"Nowhere"_qs));
        QVERIFY(!provinces(w).contains(u"Tak"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(placesFound(w, u"Newtown"_qs).join(u'\n').contains(u"99999"_qs), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!placesFound(w, u"Tak"_qs).join(u'\n').contains(u"63000"_qs), 20000);
        QVERIFY(fx.trigger(u"tbrLast"_qs));
        QCOMPARE(fieldText(w, 0), u"99999"_qs);
        search(w, u"63000"_qs);
        QCOMPARE(fx.platform.prompts(), QStringList{u"No record!!"_qs});
    }

    void comingToTheFrontShowsIt()
    {
        ZipFixture fx(editRows(), editRows());
        FrmZipCode *w = fx.open();
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        // City order, with the province Tak listed on the Browse tab.
        QTest::mouseClick(w->recordForm()->Option1(1), Qt::LeftButton);
        QVERIFY(w->stateTree()->showState(u"Tak"_qs));
        QCOMPARE(w->stateTree()->listModel()->rowCount(), 1);
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        const QString shown = fieldText(w, 0);

        LockHolder other(fx.dbPath);
        QCOMPARE(other.answer(), u"ready"_qs);
        QCOMPARE(other.command(u"add 63999 Umphang Tak"_qs), u"ok"_qs);
        QCOMPARE(other.command(u"delete 82000"_qs), u"ok"_qs);
        leaveAndComeBack(fx);
        QTRY_COMPARE_WITH_TIMEOUT(w->stateTree()->listModel()->rowCount(), 2, 10000);
        QVERIFY(!provinces(w).contains(u"Phang'nga"_qs));
        QVERIFY(w->recordForm()->Option1(1)->isChecked()); // the order kept
        QCOMPARE(fieldText(w, 0), shown);

        // The record shown was deleted: the window goes to the first.
        QVERIFY(fx.trigger(u"tbrLast"_qs));
        const QString last = fieldText(w, 0);
        QCOMPARE(other.command(u"delete "_qs + last), u"ok"_qs);
        leaveAndComeBack(fx);
        QTRY_VERIFY_WITH_TIMEOUT(fieldText(w, 0) != last, 10000);
        QVERIFY(fx.platform.messages.isEmpty());
    }

    void neverUnderACorrection()
    {
        ZipFixture fx(editRows(), editRows());
        FrmZipCode *w = fx.open();
        QVERIFY(fx.trigger(u"tbrNext"_qs));
        QVERIFY(fx.trigger(u"tbrCorrect"_qs));
        clickField(w, 3);
        typeKeys(u"Amnat PO"_qs);

        LockHolder other(fx.dbPath);
        QCOMPARE(other.answer(), u"ready"_qs);
        QCOMPARE(other.command(u"add 99999 Newtown Nowhere"_qs), u"ok"_qs);
        leaveAndComeBack(fx);
        QTest::qWait(200);
        QCOMPARE(editingState(w), u"Correcting"_qs);
        QCOMPARE(fieldText(w, 3), u"Amnat PO"_qs);
        QVERIFY(!provinces(w).contains(u"Nowhere"_qs));

        // Saved, the window reads the other copy's record the next time it comes to the front.
        pressKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(editingState(w), u"Browsing"_qs);
        leaveAndComeBack(fx);
        QTRY_VERIFY_WITH_TIMEOUT(provinces(w).contains(u"Nowhere"_qs), 10000);
        QCOMPARE(fieldText(w, 3), u"Amnat PO"_qs);
    }
};

QTEST_MAIN(TestRefresh)
#include "tst_refresh.moc"
