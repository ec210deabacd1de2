#include "mainwindow/frmMain.h"

#include "about/frmAbout.h"
#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/DatabaseFile.h"
#include "platform/FailureGuard.h"
#include "platform/ShellStart.h"
#include "platform/Twips.h"
#include "mainwindow/BannerPicture.h"
#include "mainwindow/BannerRotation.h"
#include "mainwindow/ChildPlacement.h"
#include "mainwindow/Placement.h"
#include "mainwindow/RecordChild.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

std::function<QWidget *()> &childFactory()
{
    static std::function<QWidget *()> factory;
    return factory;
}

// Room left around the contents at the first start, and for the window
// manager's frame, which is not known before the frame is shown.
constexpr int kContentMargin = 8;
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 48;

} // namespace

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora provided to you by Kestrin Accounting"));
    setWindowIcon(programIcon());
    // The toolbars stay where they are: nothing offers to hide or move them.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The first-start frame is smaller than the postal-code window: let the
    // user scroll to the part of a child that does not fit.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    m_childPlacement = new ChildPlacement(m_mdiArea);

    buildMenus();
    buildBanner();
    buildToolBar();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(status);


    // The Record menu's shortcuts against the key bindings of the child's fields.
    qApp->installEventFilter(this);
}

frmMain::~frmMain()
{
    // Failures said after the frame is gone use the engine's own words.
    setFailureWords({});
}

void frmMain::setChildFactory(std::function<QWidget *()> factory)
{
    childFactory() = std::move(factory);
}

// The load runs when the frame is first shown, not when it is made: Main
// resets the record-child count between the two.
void frmMain::setVisible(bool visible)
{
    if (visible && !m_loaded) {
        m_loaded = true;
        Form_Load();
    }
    QMainWindow::setVisible(visible);
}

void frmMain::Form_Load()
{
    restorePlacement();
    OpenFormLabelFile();
    MenuLabel();
    // On a first start the child's size follows the frame's.
    m_childPlacement->setFollowsFrame(!m_placement.stored);
    OpenZipCodeWindow();
    statusBar()->hide();
    if (!m_placement.stored)
        fitToContents();
    m_banner->start();
    if (goDatabase && goDatabase->checkPending())
        startDatabaseCheck();
}

void frmMain::OpenZipCodeWindow()
{
    platform().setBusyPointer(true);
    AddToolBar();
    QWidget *child = childFactory() ? childFactory()() : nullptr;
    if (!child)
        return;
    child->setWindowTitle(GetWord(QStringLiteral("T2900")));
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    keepRecordShortcuts(sub);
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    m_mdiArea->cascadeSubWindows();
    m_childPlacement->adopt(sub, isMaximized());
}

void frmMain::mnuFileZipCode_Click()
{
    const QList<QMdiSubWindow *> open = m_mdiArea->subWindowList();
    if (!open.isEmpty()) {
        m_mdiArea->setActiveSubWindow(open.first());
        return;
    }
    OpenZipCodeWindow();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::Form_QueryUnload()
{
    // The list of addresses asks first when what was checked there is not saved.
    if (m_listWindow && !m_listWindow->close())
        return false;
    mnuRecordClose_Click();
    if (giToolbarCount > 0) {
        platform().msgBox(GetWord(QStringLiteral("ER17")), MsgStyle::Critical);
        return false;
    }
    return true;
}

void frmMain::Form_Unload()
{
    m_unloaded = true;
    m_banner->stop();
    if (!isMinimized())
        savePlacement();
    SaveSetting(QStringLiteral("DataBaseZ"), gcDatabasePath);
    m_session.close();
    rememberCheckedDatabase();
    if (goDatabase)
        goDatabase->close();
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        m_childPlacement->frameMaximized(isMaximized());
        // Back from maximized with a child grown meanwhile (a larger font):
        // the frame grows to hold it, as far as the screen allows, once it
        // has its normal size back.
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        m_growAfterRestore = (change->oldState() & Qt::WindowMaximized) && windowState() == Qt::WindowNoState;
        if (m_growAfterRestore && size() == m_normalGeometry.size()) {
            m_growAfterRestore = false;
            QTimer::singleShot(0, this, &frmMain::growToChildren);
        }
    }
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && giToolbarCount == 0)
        SetToolbarButtons(false);
}

void frmMain::restorePlacement()
{
    m_placement = Placement::read();
    const QScreen *s = screen();
    const double dpiX = s->logicalDotsPerInchX();
    const double dpiY = s->logicalDotsPerInchY();
    QRect frame(twips::toPixels(m_placement.left, dpiX), twips::toPixels(m_placement.top, dpiY),
                twips::toPixels(m_placement.width, dpiX), twips::toPixels(m_placement.height, dpiY));
    if (m_placement.stored) {
        // A placement left on a monitor that is gone comes back onto one that is there.
        QList<QRect> screens;
        for (const QScreen *each : QGuiApplication::screens())
            screens << each->availableGeometry();
        frame = Placement::ontoScreens(frame, screens);
    }
    move(frame.topLeft());
    resize(frame.size());
    m_normalGeometry = QRect(pos(), size());
    if (m_placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void frmMain::fitToContents()
{
    // Big enough for the banner, the toolbar and the whole postal-code window,
    // never bigger than the screen the user is looking at, and centred on it.
    const QScreen *s = QGuiApplication::screenAt(QCursor::pos());
    if (!s)
        s = screen();
    const QRect area = s->availableGeometry();
    QSize child;
    for (const QMdiSubWindow *sub : m_mdiArea->subWindowList())
        child = child.expandedTo(sub->sizeHint());
    int width = std::max(child.width(), m_banner->Picture1()->sizeHint().width());
    int height = child.height() + menuBar()->sizeHint().height();
    for (const QToolBar *bar : findChildren<QToolBar *>()) {
        width = std::max(width, bar->sizeHint().width());
        height += bar->sizeHint().height();
    }
    // The window manager's frame goes around this; leave room for it.
    const QSize room = area.size() - QSize(kDecorationWidth, kDecorationHeight);
    const int margin = 2 * m_mdiArea->frameWidth() + kContentMargin;
    const QSize size = QSize(width + margin, height + margin).boundedTo(room);
    resize(size);
    move(area.center() - QPoint((size.width() + kDecorationWidth) / 2, (size.height() + kDecorationHeight) / 2));
    m_normalGeometry = QRect(pos(), this->size());
}

void frmMain::growToChildren()
{
    // A child that grew (a larger font) and no longer fits makes the frame
    // grow with it, as far as the screen allows.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    QSize missing;
    const QSize room = m_mdiArea->viewport()->size();
    for (const QMdiSubWindow *sub : m_mdiArea->subWindowList())
        missing = missing.expandedTo(QSize(sub->x() + sub->width(), sub->y() + sub->height()) - room);
    missing = missing.expandedTo(QSize(0, 0));
    if (missing.width() == 0 && missing.height() == 0)
        return;
    const QRect area = screen()->availableGeometry();
    const QRect outer = frameGeometry();
    QSize size = (this->size() + missing).boundedTo(area.size() - (outer.size() - this->size()));
    resize(size);
    // Keep it on the screen.
    QPoint at = pos();
    at.setX(std::min(at.x(), area.right() - frameGeometry().width() + 1));
    at.setY(std::min(at.y(), area.bottom() - frameGeometry().height() + 1));
    move(std::max(at.x(), area.left()), std::max(at.y(), area.top()));
}

void frmMain::savePlacement()
{
    const QScreen *s = screen();
    const double dpiX = s->logicalDotsPerInchX();
    const double dpiY = s->logicalDotsPerInchY();
    // A maximized frame keeps the placement it had before, and says it was maximized.
    const QRect normal = isMaximized() ? m_normalGeometry : QRect(pos(), size());
    Placement p;
    p.left = static_cast<float>(twips::fromPixels(normal.x(), dpiX));
    p.top = static_cast<float>(twips::fromPixels(normal.y(), dpiY));
    p.width = static_cast<float>(twips::fromPixels(normal.width(), dpiX));
    p.height = static_cast<float>(twips::fromPixels(normal.height(), dpiY));
    p.maximized = isMaximized();
    p.write();
}

void frmMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (windowState() == Qt::WindowNoState)
        m_normalGeometry.moveTopLeft(pos());
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (windowState() == Qt::WindowNoState)
        m_normalGeometry = QRect(pos(), size());
    if (m_growAfterRestore && windowState() == Qt::WindowNoState) {
        m_growAfterRestore = false;
        QTimer::singleShot(0, this, &frmMain::growToChildren);
    }
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::mnuHelpContents_Click()
{
    try {
        platform().showHelp(mcHelpFile, this);
    } catch (const std::exception &error) {
        platform().msgBox(QString::fromStdString(error.what()));
    }
}

void frmMain::mnuHelpAbout_Click()
{
    frmAbout box(this, [this](const QString &key) { return GetWord(key); });
    box.exec();
}

// ---- Banner ----

void frmMain::buildBanner()
{
    m_banner = new BannerRotation(this);
    connect(m_banner, &BannerRotation::clicked, this, &frmMain::Picture1_Click);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("bannerBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);
    bar->addWidget(m_banner->strip());
    addToolBar(Qt::TopToolBarArea, bar);
    addToolBarBreak(Qt::TopToolBarArea);
}

void frmMain::Timer1_Timer()
{
    m_banner->Timer1_Timer();
}

int frmMain::bannerIndex() const
{
    return m_banner->index();
}

void frmMain::Picture1_Click()
{
    ShellStart(webHost() + QStringLiteral("/tdownload.htm"), GetWord(QStringLiteral("ER60")));
}
