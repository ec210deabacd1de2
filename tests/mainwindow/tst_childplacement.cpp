// Where the frame's child stands: filling the maximized frame and back to its
// place after, following the frame's size on a first start, and maximized
// again after a restart when it was so at the close.
#include "FrameFixture.h"
#include "platform/Settings.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace testsupport;

namespace {

QMdiSubWindow *childOf(const frmMain &frame)
{
    const QList<QMdiSubWindow *> subs = frame.mdiArea()->subWindowList();
    return subs.isEmpty() ? nullptr : subs.first();
}

QRect area(const frmMain &frame)
{
    return frame.mdiArea()->viewport()->rect();
}

// A frame placement as a later start finds it: not a first start.
void storePlacement()
{
    SaveSetting(u"MainLeft"_qs, u"1500"_qs);
    SaveSetting(u"MainTop"_qs, u"1500"_qs);
    SaveSetting(u"MainWidth"_qs, u"10000"_qs);
    SaveSetting(u"MainHeight"_qs, u"8000"_qs);
}

// The frame of a later start, shown, with fake children.
frmMain &showLaterStart(FrameFixture &f)
{
    f.useFakeChildren();
    storePlacement();
    frmMain &frame = f.show();
    if (!QTest::qWaitForWindowExposed(&frame))
        qWarning("the frame was not shown");
    return frame;
}

} // namespace

class TestChildPlacement : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void fillsTheMaximizedFrame();
    void maximizedFrameAtStart();
    void followsTheFrameOnAFirstStart();
    void growsPastTheAreaOnlyAsItMust();
    void ownMaximizedKeptAcrossRestarts();
};

void TestChildPlacement::fillsTheMaximizedFrame()
{
    FrameFixture f;
    frmMain &frame = showLaterStart(f);
    QMdiSubWindow *sub = childOf(frame);
    sub->setGeometry(20, 10, 300, 200);
    const QRect placed = sub->geometry();

    frame.showMaximized();
    QTRY_VERIFY(frame.isMaximized());
    QTRY_COMPARE(sub->geometry(), area(frame));
    QVERIFY(!sub->isMaximized());
    // Back to the frame's own size: the child where it was.
    frame.showNormal();
    QTRY_VERIFY(!frame.isMaximized());
    QTRY_COMPARE(sub->geometry(), placed);
    QCOMPARE(GetSetting(u"ChildMaximized"_qs), QString());
}

void TestChildPlacement::maximizedFrameAtStart()
{
    FrameFixture f;
    f.useFakeChildren();
    storePlacement();
    SaveSetting(u"MainMaximized"_qs, u"1"_qs);
    frmMain &frame = f.show();
    QTRY_VERIFY(frame.isMaximized());
    QTRY_COMPARE(childOf(frame)->geometry(), area(frame));
}

void TestChildPlacement::followsTheFrameOnAFirstStart()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QMdiSubWindow *sub = childOf(frame);
    QTRY_COMPARE(sub->geometry(), area(frame));
    frame.resize(frame.size() + QSize(120, 80));
    QTRY_COMPARE(sub->geometry(), area(frame));
}

void TestChildPlacement::growsPastTheAreaOnlyAsItMust()
{
    // A child that needs more room than the maximized frame's area (a larger
    // font) grows past it, the area scrolling to the rest, and fills the area
    // again once it needs less; back to its own size, the frame grows to hold it.
    FrameFixture f;
    frmMain &frame = showLaterStart(f);
    QMdiSubWindow *sub = childOf(frame);
    FakeChild *child = f.children.last();
    frame.showMaximized();
    QTRY_COMPARE(sub->geometry(), area(frame));

    const QSize larger = area(frame).size() + QSize(40, 60);
    child->setMinimumSize(larger);
    QTRY_VERIFY(sub->width() > larger.width() && sub->height() > larger.height());
    QTRY_VERIFY(sub->width() - area(frame).width() < 60 && sub->height() - area(frame).height() < 100);
    child->setMinimumSize(QSize(50, 50));
    QTRY_COMPARE(sub->geometry(), area(frame));

    child->setMinimumSize(QSize(frame.normalGeometry().width() + 80, 200));
    frame.showNormal();
    QTRY_VERIFY(!frame.isMaximized());
    QTRY_VERIFY(frame.mdiArea()->viewport()->width() >= sub->x() + sub->width());
}

void TestChildPlacement::ownMaximizedKeptAcrossRestarts()
{
    FrameFixture f;
    f.useFakeChildren();
    storePlacement();
    frmMain &frame = f.show();
    childOf(frame)->showMaximized();
    QTRY_VERIFY(childOf(frame)->isMaximized());
    QVERIFY(frame.close());
    QCOMPARE(GetSetting(u"ChildMaximized"_qs), u"1"_qs);

    // The next start: maximized again, in a frame that is not.
    goDatabase = engine::Database::open(f.dbPath, password());
    frmMain &again = f.show();
    QMdiSubWindow *sub = childOf(again);
    QTRY_VERIFY(sub->isMaximized());
    QVERIFY(!again.isMaximized());
    sub->showNormal();
    QTRY_VERIFY(!sub->isMaximized());
    QVERIFY(again.close());
    QCOMPARE(GetSetting(u"ChildMaximized"_qs), u"0"_qs);

    goDatabase = engine::Database::open(f.dbPath, password());
    QVERIFY(!childOf(f.show())->isMaximized());
}

QTEST_MAIN(TestChildPlacement)
#include "tst_childplacement.moc"
