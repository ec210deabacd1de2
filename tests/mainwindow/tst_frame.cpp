/*
 * Drives the main window frmMain through FrameFixture, mostly with fake record children, and
 * checks its behaviour against settings, its actions and a fake platform layer. Placement is
 * stored in twips under four setting keys and read back at load, with fallback sizing when the
 * stored values are unusable. Closing asks the record child and any list window first, and only a
 * successful close saves the settings and closes the database. Record commands from menus and
 * toolbar buttons are routed to the active child, and giToolbarCount decides whether the record
 * menu and buttons are shown. Every case resets the program-wide state before and after it runs,
 * because the frame works through globals such as goDatabase, goMainForm and giToolbarCount.
 */
#include "platform/ProgramState.h"
#include "platform/Settings.h"
#include "platform/Twips.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/FrameFixture.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/Placement.h"
#include "resources/Resources.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "mainwindow/BannerPicture.h"

using namespace testsupport;

namespace {

// The order is left, top, width and height, matching placementOf and the "stored" column.
const QStringList kPlacementKeys{QStringLiteral("MainLeft"), QStringLiteral("MainTop"), QStringLiteral("MainWidth"),
                                 QStringLiteral("MainHeight")};
// String positions in buttonStates follow this list. For example, position 9 (counting from 1) is
// Delete, so "111111110111" means only tbrDelete is off.
const QStringList kAllButtons{QStringLiteral("First"),         QStringLiteral("Previous"), QStringLiteral("Next"),
                              QStringLiteral("Last"),          QStringLiteral("Save"),     QStringLiteral("Restore"),
                              QStringLiteral("New"),           QStringLiteral("Correct"),  QStringLiteral("Delete"),
                              QStringLiteral("Close"),         QStringLiteral("SaveRecurring"),
                              QStringLiteral("UseRecurring")};

// Checks whether the key exists at all, under the "Settings/" group, so a value that was never
// saved is not mistaken for an empty one.
bool hasSetting(const QString &key)
{
    QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Velmora"));
    return settings.contains(QStringLiteral("Settings/") + key);
}

QAction *action(const frmMain &frame, const QString &name)
{
    // qFatal ends the whole test run, so a renamed action fails loudly here instead of causing a
    // null dereference later.
    auto *a = frame.findChild<QAction *>(name);
    if (!a)
        qFatal("no action %s", qPrintable(name));
    return a;
}

/// Enabled state of the twelve record buttons, as a string of 1 and 0.
QString buttonStates(const frmMain &frame)
{
    QString states;
    for (const QString &key : kAllButtons)
        states += action(frame, QStringLiteral("tbr") + key)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

bool recordMenuShown(const frmMain &frame)
{
    return action(frame, QStringLiteral("mnuRecord"))->isVisible();
}

/// The frame's geometry in twips, as the unload stores it.
QList<float> placementOf(const frmMain &frame)
{
    // Each axis is converted with its own logical DPI, the same way the unload stores the
    // geometry, so the two lists can be compared value for value.
    const QScreen *s = frame.screen();
    const double dx = s->logicalDotsPerInchX(), dy = s->logicalDotsPerInchY();
    return {float(twips::fromPixels(frame.x(), dx)), float(twips::fromPixels(frame.y(), dy)),
            float(twips::fromPixels(frame.width(), dx)), float(twips::fromPixels(frame.height(), dy))};
}

QList<float> savedPlacement()
{
    QList<float> values;
    for (const QString &key : kPlacementKeys)
        values.append(GetSetting(key).toFloat());
    return values;
}

} // namespace

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    // Every case starts and ends with the program-wide state of a fresh start.
    void init() { resetProgramState(); }
    void cleanup() { resetProgramState(); }
    void placementAtLoad_data();
    void placementAtLoad();
    void placementMovedOntoAScreen_data();
    void placementMovedOntoAScreen();
    void maximizedComesBackMaximized();
    void reopenCommandBringsTheChildBack();
    void placementSavedAndRestored();
    void minimizedKeepsSavedPlacement();
    void maximizedSavesItsPlacement();
    void loadOpensChildAndStartsBanner();
    void menuItemsAtLoad();

    void closeRefusedWhileChildStaysOpen();
    void closeAsksChildFirst();
    void closeAfterChildWasClosed();
    void listWindowOfItsOwn();

    void bannerRunsAndWraps_data();
    void bannerRunsAndWraps();
    void bannerClickOpensDownloadPage_data();
    void bannerClickOpensDownloadPage();

    void commandsReachActiveChild_data();
    void commandsReachActiveChild();
    void commandsBlocked_data();
    void commandsBlocked();
    void keysWithoutCommandDoNothing();
    void failedCommandIsSaidNeverThrown();
    void toolbarCountShowsAndHidesCommands();
    void activationDisablesButtonsWithoutChild();

    void refreshAppliesInOrder();
    void refreshFollowsActiveChild();
};

void FrameTest::placementAtLoad_data()
{
    // A "-" entry is never written, which leaves that key absent.
    QTest::addColumn<QStringList>("stored"); // MainLeft, MainTop, MainWidth, MainHeight; "-" = absent
    QTest::addColumn<QList<float>>("expected"); // empty: sized to its contents and centred

    // An empty expected list selects the fitted-and-centred checks instead of exact positions.
    const QList<float> fitted;
    QTest::addRow("first start") << QStringList{"-", "-", "-", "-"} << fitted;
    QTest::addRow("stored") << QStringList{"1500", "3000", "9000", "7500"} << QList<float>{1500, 3000, 9000, 7500};
    QTest::addRow("fractional") << QStringList{"1500.5", "3000", "9000", "7500"}
                                << QList<float>{1500.5, 3000, 9000, 7500};
    // A screen left of or above the main one has negative positions.
    QTest::addRow("negative position") << QStringList{"-15", "-1", "9000", "7500"}
                                       << QList<float>{-15, -1, 9000, 7500};
    // If any of the four values is unusable the stored placement is dropped as a whole, as the
    // rows below also show.
    QTest::addRow("not numbers") << QStringList{"abc", "", "12x", "nan"} << fitted;
    QTest::addRow("negative size") << QStringList{"100", "100", "-9000", "-7500"} << fitted;
    QTest::addRow("absurd") << QStringList{"1e9", "inf", "0", "3"} << fitted;
    // Three valid values are not enough; all four keys must be present.
    QTest::addRow("one value missing") << QStringList{"1500", "3000", "9000", "-"} << fitted;
}

void FrameTest::placementAtLoad()
{
    QFETCH(QStringList, stored);
    QFETCH(QList<float>, expected);
    FrameFixture f;
    f.useFakeChildren();
    for (int i = 0; i < 4; ++i)
        if (stored[i] != QLatin1String("-"))
            SaveSetting(kPlacementKeys[i], stored[i]);

    frmMain &frame = f.show();
    const QScreen *s = frame.screen();
    const double dx = s->logicalDotsPerInchX(), dy = s->logicalDotsPerInchY();
    // A stored placement is applied exactly, converted from twips to pixels with the screen's DPI.
    if (!expected.isEmpty()) {
        QCOMPARE(frame.x(), twips::toPixels(expected[0], dx));
        QCOMPARE(frame.y(), twips::toPixels(expected[1], dy));
        QCOMPARE(frame.width(), twips::toPixels(expected[2], dx));
        QCOMPARE(frame.height(), twips::toPixels(expected[3], dy));
        return;
    }
    // Big enough for the banner, the toolbar and the whole child, within the
    // screen, and centred on it.
    const QRect area = QGuiApplication::screenAt(QCursor::pos()) ? QGuiApplication::screenAt(QCursor::pos())->availableGeometry()
                                                                 : s->availableGeometry();
    QMdiSubWindow *sub = frame.mdiArea()->subWindowList().first();
    QVERIFY(frame.width() >= sub->sizeHint().width());
    // The height must also leave room for the menu bar above the child.
    QVERIFY(frame.height() >= sub->sizeHint().height() + frame.menuBar()->height());
    QVERIFY(frame.width() >= frame.findChild<BannerPicture *>(u"Picture1"_qs)->sizeHint().width());
    QVERIFY(area.contains(frame.frameGeometry()));
    // The tolerances allow for rounding and for window decorations, more of which sit vertically.
    QVERIFY(qAbs(frame.frameGeometry().center().x() - area.center().x()) <= 10);
    QVERIFY(qAbs(frame.frameGeometry().center().y() - area.center().y()) <= 30);
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Neither scroll bar is visible, so the child fits inside the area without scrolling.
    QCOMPARE(frame.mdiArea()->horizontalScrollBar()->isVisible(), false);
    QCOMPARE(frame.mdiArea()->verticalScrollBar()->isVisible(), false);
}

void FrameTest::placementMovedOntoAScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    // A main screen and one to its left.
    // (main 0, 0, 1920 x 1080; left -1280, 56, 1280 x 1024)
    QTest::addRow("on the main screen") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    QTest::addRow("on the left screen") << QRect(-1200, 300, 800, 600) << QRect(-1200, 300, 800, 600);
    QTest::addRow("across both") << QRect(-400, 300, 800, 600) << QRect(-400, 300, 800, 600);
    // Worked example: a frame at x 2500 is past every screen and is pulled back to 1920 - 800 =
    // 1120, so it ends at the main screen's right edge.
    QTest::addRow("right of every screen") << QRect(2500, 100, 800, 600) << QRect(1120, 100, 800, 600);
    // Pulled right to the left screen's edge at -1280; y stays 400 because it already fits.
    QTest::addRow("far left") << QRect(-5000, 400, 800, 600) << QRect(-1280, 400, 800, 600);
    // Pulled up to 1080 - 600 = 480, so its bottom meets the main screen's bottom.
    QTest::addRow("below every screen") << QRect(100, 3000, 800, 600) << QRect(100, 480, 800, 600);
    // Moved down to 0 so the title bar can be reached.
    QTest::addRow("title bar above the screens") << QRect(100, -590, 800, 600) << QRect(100, 0, 800, 600);
    // A frame too big for its screen is shrunk to that screen and placed at the screen's origin.
    QTest::addRow("bigger than the screen it lands on") << QRect(3000, 0, 2500, 1500) << QRect(0, 0, 1920, 1080);
}

void FrameTest::placementMovedOntoAScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(-1280, 56, 1280, 1024)};
    QCOMPARE(Placement::ontoScreens(frame, screens), expected);
}

void FrameTest::maximizedComesBackMaximized()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    frame.setGeometry(120, 90, 640, 480);
    const QRect normal = frame.geometry();
    // Captured before maximizing, so the check below shows that the normal geometry is the one
    // saved.
    const QList<float> normalTwips = placementOf(frame);
    frame.showMaximized();
    QTRY_VERIFY(frame.isMaximized());
    QVERIFY(frame.close());
    // The twips are the normal placement; the maximized state is its own setting.
    QCOMPARE(savedPlacement(), normalTwips);
    QCOMPARE(GetSetting(u"MainMaximized"_qs), u"1"_qs);

    // The close above leaves the database closed, so it is opened again before the second start.
    goDatabase = engine::Database::open(f.dbPath, password());
    frmMain &again = f.show();
    QTRY_VERIFY(again.isMaximized());
    again.showNormal();
    QTRY_COMPARE(again.geometry(), normal);
    QVERIFY(again.close());
    QCOMPARE(GetSetting(u"MainMaximized"_qs), u"0"_qs);
}

void FrameTest::reopenCommandBringsTheChildBack()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    QCOMPARE(action(frame, u"mnuFileZipCode"_qs)->shortcut(), QKeySequence(u"Ctrl+O"_qs));
    QCOMPARE(action(frame, u"mnuFileZipCode"_qs)->text(), u"en-MF100"_qs);
    // Open: the command only brings it to the front.
    action(frame, u"mnuFileZipCode"_qs)->trigger();
    QCOMPARE(f.children.size(), 1);

    frame.mdiArea()->subWindowList().first()->close();
    // Sub-window deletion is deferred, so the posted deletes are handled before the list is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frame.mdiArea()->subWindowList().isEmpty());
    QCOMPARE(giToolbarCount, qint16(0));
    QVERIFY(!recordMenuShown(frame));

    action(frame, u"mnuFileZipCode"_qs)->trigger();
    QCOMPARE(f.children.size(), 2);
    QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
    // The reopened child becomes the active record child, and the count goes back to 1.
    QCOMPARE(frame.activeRecordChild(), static_cast<RecordChild *>(f.children.last().data()));
    QCOMPARE(giToolbarCount, qint16(1));
    QVERIFY(recordMenuShown(frame));
    QCOMPARE(f.children.last()->windowTitle(), u"en-T2900"_qs);
}

void FrameTest::placementSavedAndRestored()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    // The frame is moved and resized, so the restored geometry cannot match merely because both
    // starts used the defaults.
    frame.setGeometry(frame.x() + 40, frame.y() + 25, 700, 510);
    const QRect before = frame.geometry();
    const QList<float> expected = placementOf(frame);

    QVERIFY(frame.close());
    QVERIFY(f.platform.messages.isEmpty());
    QCOMPARE(savedPlacement(), expected);
    // DataBaseZ holds the path of the database in use at close.
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), f.dbPath);
    QVERIFY(!goDatabase->isOpen());

    // The next start comes up where this one ended.
    goDatabase = engine::Database::open(f.dbPath, password());
    frmMain &again = f.show();
    QCOMPARE(again.geometry(), before);
}

// Geometry is not saved while the frame is minimized, so the stored twips survive; the database
// path is still updated.
void FrameTest::minimizedKeepsSavedPlacement()
{
    FrameFixture f;
    f.useFakeChildren();
    const QStringList stored{"1500", "3000", "9000", "7500"};
    for (int i = 0; i < 4; ++i)
        SaveSetting(kPlacementKeys[i], stored[i]);
    SaveSetting(QStringLiteral("DataBaseZ"), QStringLiteral("/elsewhere/old.mdb"));

    frmMain &frame = f.show();
    frame.setGeometry(10, 10, 300, 300);
    frame.showMinimized();
    QVERIFY(frame.isMinimized());
    QVERIFY(frame.close());

    for (int i = 0; i < 4; ++i)
        QCOMPARE(GetSetting(kPlacementKeys[i]), stored[i]);
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), f.dbPath);
}

void FrameTest::maximizedSavesItsPlacement()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    frame.showMaximized();
    QTRY_VERIFY(frame.isMaximized());
    // The placement is read while the frame is maximized.
    const QList<float> expected = placementOf(frame);
    QVERIFY(frame.close());
    QCOMPARE(savedPlacement(), expected);
}

void FrameTest::loadOpensChildAndStartsBanner()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();

    QCOMPARE(frame.windowTitle(), QStringLiteral("Velmora provided to you by Kestrin Accounting"));
    QVERIFY(frame.statusBar()->isHidden());
    QCOMPARE(f.platform.pointer, QList<bool>{true});

    QCOMPARE(f.children.size(), 1);
    FakeChild *child = f.children[0];
    QCOMPARE(child->windowTitle(), QStringLiteral("en-T2900"));
    QCOMPARE(frame.activeRecordChild(), static_cast<RecordChild *>(child));
    QCOMPARE(giToolbarCount, qint16(1));
    QVERIFY(recordMenuShown(frame));
    // With one record child open, all twelve buttons start enabled.
    QCOMPARE(buttonStates(frame), QStringLiteral("111111111111"));

    auto *timer = frame.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer->isActive());
    // The banner timer ticks every 3000 ms and starts at index 1.
    QCOMPARE(timer->interval(), 3000);
    QCOMPARE(frame.bannerIndex(), 1);
    auto *picture1 = frame.findChild<BannerPicture *>(QStringLiteral("Picture1"));
    auto *picture2 = frame.findChild<BannerPicture *>(QStringLiteral("Picture2"));
    QVERIFY(picture1->isVisible());
    QVERIFY(picture2->isHidden());
    QCOMPARE(picture1->toolTip(), QStringLiteral("en-HZ008"));
    QCOMPARE(picture2->toolTip(), QStringLiteral("en-HZ008"));
    // The strip is as high as its pictures, which keep their size.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The strip is 88 pixels high, as tall as the pictures, and it is stretched to the frame's
    // width.
    QCOMPARE(picture1->height(), 88);
    QCOMPARE(picture1->sizeHint(), QSize(629, 88));
    QCOMPARE(picture1->width(), frame.width());
}

// This case uses the fixture's real children rather than fakes.
void FrameTest::menuItemsAtLoad()
{
    FrameFixture f;
    frmMain &frame = f.show();
    const struct {
        const char *name;
        const char *shortcut;
        bool visible;
    } items[] = {
        {"mnuFile", "", true},           {"mnuFileLanguage", "", true},    {"mnuFileLanguageEnglish", "", true},
        {"mnuFileLanguageOther", "", true}, {"mnuDefaultFonts", "", true}, {"mnuFileExit", "", true},
        {"mnuFileCheckList", "Ctrl+L", true},
        {"mnuRecordFirst", "Ctrl+W", true}, {"mnuRecordPrevious", "Ctrl+E", true},
        {"mnuRecordNext", "Ctrl+R", true},  {"mnuRecordLast", "Ctrl+T", true},
        {"mnuRecordNew", "Ctrl+N", true},   {"mnuRecordRestore", "Ctrl+U", true},
        {"mnuRecordSave", "Ctrl+S", true},  {"mnuRecordCorrect", "Ctrl+A", true},
        {"mnuRecordDelete", "", true},      {"mnuRecordRefresh", "F5", true},
        {"mnuRecord2", "", false},
        {"mnuRecordClose", "Ctrl+F4", false}, {"mnuHelp", "", true},
        {"mnuHelpContents", "F1", true},    {"mnuHelpSearchForHelpOn", "", false},
        {"mnuHelpAbout", "", true},
    };
    for (const auto &item : items) {
        QAction *a = action(frame, QString::fromLatin1(item.name));
        QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
        QVERIFY2(a->isVisible() == item.visible, item.name);
        // Each item that is not a separator must carry some text.
        QVERIFY2(a->isSeparator() || !a->text().isEmpty(), item.name);
    }
}

void FrameTest::closeRefusedWhileChildStaysOpen()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    // The child refuses to close, so the frame's close must fail.
    f.children[0]->refuseClose = true;

    QVERIFY(!frame.close());
    QVERIFY(frame.isVisible());
    // The frame first sends the child the Close command.
    QCOMPARE(f.children[0]->calls, QStringList{"tbrClose"});
    QCOMPARE(f.platform.messages.size(), 1);
    QCOMPARE(f.platform.messages[0].prompt, QStringLiteral("en-ER17"));
    QCOMPARE(f.platform.messages[0].style, 16);
    QCOMPARE(f.platform.messages[0].title, QString());
    // Nothing is saved and the database stays open.
    QVERIFY(!hasSetting(QStringLiteral("DataBaseZ")));
    QVERIFY(!hasSetting(QStringLiteral("MainLeft")));
    QVERIFY(goDatabase->isOpen());

    // File > Exit takes the same road.
    action(frame, QStringLiteral("mnuFileExit"))->trigger();
    QVERIFY(frame.isVisible());
    QCOMPARE(f.platform.messages.size(), 2);
}

namespace {

// A window of the frame's own that may refuse to close (what was checked there is not saved).
class OwnWindow : public QWidget {
public:
    using QWidget::QWidget;
    // Decides whether closeEvent accepts the close.
    bool mayClose = true;

protected:
    void closeEvent(QCloseEvent *event) override { event->setAccepted(mayClose); }
};

} // namespace

// File > Check a list of addresses: a window of the frame's own, made once
// by the factory app sets, brought to the front after; it follows the
// frame's captions and may keep the frame from closing.
void FrameTest::listWindowOfItsOwn()
{
    FrameFixture f;
    f.useFakeChildren();
    // QPointer entries become null if a window is deleted, so a stale window cannot be reached.
    QList<QPointer<OwnWindow>> made;
    // The factory is set before show so the frame uses it for the list window.
    frmMain::setListWindowFactory([&made](QWidget *frame) {
        auto *window = new OwnWindow(frame, Qt::Window);
        made.append(window);
        return window;
    });
    frmMain &frame = f.show();
    QAction *item = action(frame, u"mnuFileCheckList"_qs);
    QCOMPARE(item->text(), u"en-MF200"_qs);
    item->trigger();
    QCOMPARE(made.size(), 1);
    QVERIFY(made.front()->isVisible());
    QVERIFY(made.front()->isWindow());
    // The list window is a top-level window, but its parent is the frame.
    QCOMPARE(made.front()->parentWidget(), &frame);
    // It is no child of the record commands.
    QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
    // Hiding and then triggering again reuses the same window, and the factory is not called a
    // second time.
    made.front()->hide();
    item->trigger();
    QCOMPARE(made.size(), 1);
    QVERIFY(made.front()->isVisible());

    // Switching language emits labelsChanged once and updates the item's caption.
    QSignalSpy captioned(&frame, &frmMain::labelsChanged);
    frame.mnuFileLanguageOther_Click();
    QCOMPARE(captioned.size(), 1);
    QCOMPARE(item->text(), u"th-MF200"_qs);

    // A list window that refuses to close keeps the frame open; once it accepts, the frame closes.
    made.front()->mayClose = false;
    QVERIFY(!frame.close());
    QVERIFY(frame.isVisible());
    made.front()->mayClose = true;
    QVERIFY(frame.close());
}

void FrameTest::closeAsksChildFirst()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    QPointer<FakeChild> child = f.children[0];

    // The close asks the child first; the child accepts, and the settings are saved with no
    // message.
    action(frame, QStringLiteral("mnuFileExit"))->trigger();
    QVERIFY(!frame.isVisible());
    QVERIFY(f.platform.messages.isEmpty());
    QCOMPARE(giToolbarCount, qint16(0));
    QVERIFY(hasSetting(QStringLiteral("MainLeft")));
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), f.dbPath);
}

void FrameTest::closeAfterChildWasClosed()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    // Closing the child hides the record menu and disables all buttons at once; deletion is
    // deferred, hence the QTRY wait.
    frame.mnuRecordClose_Click();
    QCOMPARE(giToolbarCount, qint16(0));
    QVERIFY(!recordMenuShown(frame));
    QCOMPARE(buttonStates(frame), QStringLiteral("000000000000"));
    QTRY_VERIFY(f.children[0].isNull());
    QCOMPARE(frame.activeRecordChild(), nullptr);

    QVERIFY(frame.close());
    QVERIFY(f.platform.messages.isEmpty());
    QVERIFY(hasSetting(QStringLiteral("MainWidth")));
    QCOMPARE(GetSetting(QStringLiteral("DataBaseZ")), f.dbPath);
}

void FrameTest::bannerRunsAndWraps_data()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("english") << QStringLiteral("E");
    QTest::addRow("thai") << QStringLiteral("O");
    // The language code is compared case-sensitively, so "e" acts like the other language.
    QTest::addRow("lower-case e is not English") << QStringLiteral("e");
}

void FrameTest::bannerRunsAndWraps()
{
    QFETCH(QString, language);
    FrameFixture f(language);
    frmMain &frame = f.show();
    const bool english = language == QLatin1String("E");
    auto *picture1 = frame.findChild<BannerPicture *>(QStringLiteral("Picture1"));
    auto *picture2 = frame.findChild<BannerPicture *>(QStringLiteral("Picture2"));
    // Once the timer ticks, the English banner uses Picture2 and every other language uses
    // Picture1.
    BannerPicture *shown = english ? picture2 : picture1;
    BannerPicture *other = english ? picture1 : picture2;

    // Until the first tick the other-language banner shows its own picture.
    QVERIFY(picture1->isVisible());
    // Before the first tick, Picture1 shows the first picture of the non-English set.
    QCOMPARE(picture1->pixmap().toImage(), bannerPicture(false, 0).toImage());

    // Each tick adds one to the index, and after 13 it wraps to 0. Fifteen ticks go from 1 through
    // 13, then 0, 1 and 2.
    const QList<int> expected{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 1, 2};
    for (int index : expected) {
        frame.Timer1_Timer();
        QCOMPARE(frame.bannerIndex(), index);
        QVERIFY(shown->isVisible());
        QVERIFY(other->isHidden());
        // The picture shown is the one numbered index + 1; for example, index 13 shows picture 14.
        QCOMPARE(shown->pixmap().toImage(), bannerPicture(english, index + 1).toImage());
    }
}

void FrameTest::bannerClickOpensDownloadPage_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    // Without a WebHost setting a default address is used; with one, the page name is appended to
    // that host.
    QTest::addRow("default host") << QString() << QStringLiteral("https://www.kestrinaccounting.co.th/tdownload.htm");
    QTest::addRow("host setting") << QStringLiteral("http://mirror.example") << QStringLiteral("http://mirror.example/tdownload.htm");
}

void FrameTest::bannerClickOpensDownloadPage()
{
    QFETCH(QString, host);
    QFETCH(QString, address);
    FrameFixture f;
    // An empty host means the setting is never written.
    if (!host.isEmpty())
        SaveSetting(QStringLiteral("WebHost"), host);
    frmMain &frame = f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto *picture1 = frame.findChild<BannerPicture *>(QStringLiteral("Picture1"));
    QTest::mouseClick(picture1, Qt::LeftButton);
    QCOMPARE(f.platform.started.size(), 1);
    // The click starts exactly one external program, with the page address as its only argument.
    QCOMPARE(f.platform.started[0].first, QStringLiteral("xdg-open"));
    QCOMPARE(f.platform.started[0].second, QStringList{address});
}

void FrameTest::commandsReachActiveChild_data()
{
    QTest::addColumn<QString>("source"); // a menu item, or "tbr" + a button key
    QTest::addColumn<QString>("call");
    // Each row lists the menu item, the call the child receives and a label. Correct reaches the
    // child as "tbrCorrect" and New as "tbrAddnew".
    const char *rows[][3] = {
        {"mnuRecordFirst", "tbrFirst", "First"},       {"mnuRecordPrevious", "tbrPrevious", "Previous"},
        {"mnuRecordNext", "tbrNext", "Next"},          {"mnuRecordLast", "tbrLast", "Last"},
        {"mnuRecordNew", "tbrAddnew", "New"},          {"mnuRecordRestore", "tbrRestore", "Restore"},
        {"mnuRecordSave", "tbrSave", "Save"},          {"mnuRecordCorrect", "tbrCorrect", "Edit"},
        {"mnuRecordDelete", "tbrDelete", "Delete"},
    };
    for (const auto &row : rows)
        QTest::addRow("%s", row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    for (const auto &row : rows) {
        // mid(3) drops the "tbr" prefix. The New button's action is named tbrNew, though the child
        // receives "tbrAddnew".
        QString key = QString::fromLatin1(row[1]).mid(3);
        if (key == QLatin1String("Addnew"))
            key = QStringLiteral("New");
        QTest::addRow("button %s", qPrintable(key)) << QStringLiteral("tbr") + key << QString::fromLatin1(row[1]);
    }
    QTest::addRow("button Close") << QStringLiteral("tbrClose") << QStringLiteral("tbrClose");
}

void FrameTest::commandsReachActiveChild()
{
    QFETCH(QString, source);
    QFETCH(QString, call);
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    FakeChild *child = f.children[0];
    // The child refuses to close, so the Close row leaves it open and records just the one call.
    child->refuseClose = true;

    QAction *a = action(frame, source);
    QVERIFY(a->isEnabled());
    a->trigger();
    QCOMPARE(child->calls, QStringList{call});
}

void FrameTest::commandsBlocked_data()
{
    QTest::addColumn<bool>("toolbarHidden");
    QTest::addColumn<bool>("childTakesCommands");
    QTest::addColumn<QStringList>("expected");
    // Two Close calls arrive, one from the Close button and one from mnuRecordClose_Click; every
    // other command is blocked.
    QTest::addRow("toolbar hidden: only Close gets through")
        << true << true << QStringList{"tbrClose", "tbrClose"};
    // A child that takes no record commands receives nothing, not even Close.
    QTest::addRow("child takes no record commands") << false << false << QStringList{};
}

void FrameTest::commandsBlocked()
{
    QFETCH(bool, toolbarHidden);
    QFETCH(bool, childTakesCommands);
    QFETCH(QStringList, expected);
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    FakeChild *child = f.children[0];
    child->refuseClose = true;
    child->toolbar = childTakesCommands;
    frame.findChild<QToolBar *>(QStringLiteral("tbToolBar"))->setVisible(!toolbarHidden);

    for (const char *item : {"mnuRecordFirst", "mnuRecordPrevious", "mnuRecordNext", "mnuRecordLast", "mnuRecordNew",
                             "mnuRecordRestore", "mnuRecordSave", "mnuRecordCorrect", "mnuRecordDelete"})
        action(frame, QString::fromLatin1(item))->trigger();
    // This loop also clicks the recurring keys, which have no command.
    for (const QString &key : kAllButtons)
        frame.tbToolBar_ButtonClick(key);
    frame.mnuRecordClose_Click();
    QCOMPARE(child->calls, expected);
}

void FrameTest::keysWithoutCommandDoNothing()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    // Keys are matched exactly: lower-case "first" and "Addnew" are not button keys, and the
    // recurring keys have no command.
    for (const char *key : {"SaveRecurring", "UseRecurring", "Bogus", "", "first", "Addnew"})
        frame.tbToolBar_ButtonClick(QString::fromLatin1(key));
    action(frame, QStringLiteral("tbrSaveRecurring"))->trigger();
    action(frame, QStringLiteral("tbrUseRecurring"))->trigger();
    QCOMPARE(f.children[0]->calls, QStringList{});
}

void FrameTest::failedCommandIsSaidNeverThrown()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    FakeChild *child = f.children[0];
    // Every command sent to the child now fails.
    child->failCommands = true;

    // Both ways of giving the command say that it failed, and neither lets
    // the failure go on to end the program.
    frame.tbToolBar_ButtonClick(QStringLiteral("Save"));
    QCOMPARE(child->calls, QStringList{"tbrSave"});
    frame.mnuRecordSave_Click();
    QCOMPARE(child->calls, (QStringList{"tbrSave", "tbrSave"}));
    // Each failure shows the same prompt once, and the test keeps running, so no failure escaped.
    QCOMPARE(f.platform.prompts(), QStringList(2, QStringLiteral("Record is locked.")));
}

void FrameTest::toolbarCountShowsAndHidesCommands()
{
    FrameFixture f;
    // The frame is never shown, so its load does not run and the count starts at 0.
    frmMain frame; // not shown: its load does not run
    // The global points at a frame on the stack, so it is cleared at the end, before the frame is
    // destroyed.
    goMainForm = &frame;
    QCOMPARE(giToolbarCount, qint16(0));
    QVERIFY(!recordMenuShown(frame));

    frame.AddToolBar();
    QCOMPARE(giToolbarCount, qint16(1));
    QVERIFY(recordMenuShown(frame));
    QCOMPARE(buttonStates(frame), QStringLiteral("111111111111"));

    // A second child changes nothing but the count, and so does closing one of two.
    action(frame, QStringLiteral("tbrDelete"))->setEnabled(false);
    frame.AddToolBar();
    QCOMPARE(giToolbarCount, qint16(2));
    QCOMPARE(buttonStates(frame), QStringLiteral("111111110111"));
    frame.RemoveToolBar();
    QCOMPARE(giToolbarCount, qint16(1));
    QVERIFY(recordMenuShown(frame));
    QCOMPARE(buttonStates(frame), QStringLiteral("111111110111"));

    // Only the last removal hides the record menu and disables all twelve buttons.
    frame.RemoveToolBar();
    QCOMPARE(giToolbarCount, qint16(0));
    QVERIFY(!recordMenuShown(frame));
    QCOMPARE(buttonStates(frame), QStringLiteral("000000000000"));
    goMainForm = nullptr;
}

void FrameTest::activationDisablesButtonsWithoutChild()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    // With a record-taking child open, activation leaves the buttons alone.
    QEvent activation(QEvent::ActivationChange);
    // Activation with a child that takes record commands leaves the buttons alone.
    QCoreApplication::sendEvent(&frame, &activation);
    QCOMPARE(buttonStates(frame), QStringLiteral("111111111111"));

    frame.mnuRecordClose_Click();
    // All buttons are turned back on first, so the next check shows that activation itself
    // disables them.
    for (const QString &key : kAllButtons)
        action(frame, QStringLiteral("tbr") + key)->setEnabled(true);
    QCoreApplication::sendEvent(&frame, &activation);
    QCOMPARE(buttonStates(frame), QStringLiteral("000000000000"));
}

void FrameTest::refreshAppliesInOrder()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    f.children[0]->edit = true;
    // With an empty mode word and the child editing, every watched action starts enabled.
    frame.TbrRefresh(QString(), false, false, true); // everything on

    QStringList order;
    // The watched actions must change in this order. Correct and Delete change their menu item
    // before their button, unlike the pairs before them.
    const QStringList watched{"tbrFirst",         "mnuRecordFirst",   "tbrPrevious",      "mnuRecordPrevious",
                              "tbrNext",          "mnuRecordNext",    "tbrLast",          "mnuRecordLast",
                              "tbrNew",           "mnuRecordNew",     "tbrSave",          "mnuRecordSave",
                              "tbrRestore",       "mnuRecordRestore", "mnuRecordCorrect", "tbrCorrect",
                              "mnuRecordDelete",  "tbrDelete",        "tbrSaveRecurring", "tbrUseRecurring",
                              "tbrClose",         "mnuRecordClose"};
    for (const QString &name : watched) {
        QAction *a = action(frame, name);
        QVERIFY2(name == QLatin1String("mnuRecordClose") || a->isEnabled(), qPrintable(name));
        // Each enabled change emits changed, which records the action's name, so the list shows
        // the order of the updates.
        connect(a, &QAction::changed, this, [&order, name] { order << name; });
    }

    frame.TbrRefresh(QStringLiteral("ALL"), true, true, false); // everything off
    // Only the first 20 change. tbrClose stays enabled and mnuRecordClose is not touched.
    QCOMPARE(order, watched.mid(0, 20));
    QVERIFY(action(frame, QStringLiteral("tbrClose"))->isEnabled());
}

void FrameTest::refreshFollowsActiveChild()
{
    FrameFixture f;
    f.useFakeChildren();
    frmMain &frame = f.show();
    FakeChild *child = f.children[0];
    // The refresh reads these permission and edit flags from the active child.
    child->allowEdit = false;
    child->allowDelete = true;
    child->edit = true;

    frame.TbrRefresh(QString(), true, false, false);
    const auto on = [&](const char *name) { return action(frame, QString::fromLatin1(name))->isEnabled(); };
    // With the first argument true, First and Previous are off while Next and Last stay on.
    QVERIFY(!on("tbrFirst") && !on("mnuRecordFirst") && !on("tbrPrevious"));
    QVERIFY(on("tbrNext") && on("mnuRecordLast"));
    // Correct stays off because the child forbids editing, even though it is editing.
    QVERIFY(!on("tbrCorrect") && !on("mnuRecordCorrect"));
    QVERIFY(on("tbrDelete") && on("mnuRecordDelete"));
    QVERIFY(on("tbrSave") && on("mnuRecordRestore") && on("tbrNew"));
    QVERIFY(!on("tbrSaveRecurring") && !on("tbrUseRecurring"));

    // Without an active child there are no flags to read, and nothing changes.
    frame.mnuRecordClose_Click();
    action(frame, QStringLiteral("tbrNext"))->setEnabled(true);
    frame.TbrRefresh(QStringLiteral("ALL"), true, true, false);
    QVERIFY(on("tbrNext"));
}

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
