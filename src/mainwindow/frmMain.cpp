#include "mainwindow/frmMain.h"

#include "about/frmAbout.h"
#include "app/Globals.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "app/StartUp.h"
#include "app/ShellStart.h"
#include "app/Twips.h"
#include "labels/LabelTable.h"
#include "mainwindow/BannerPicture.h"
#include "mainwindow/Placement.h"
#include "mainwindow/RecordChild.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QHBoxLayout>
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
constexpr int kBannerIntervalMs = 3000;
constexpr int kBannerCount = 14;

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

    buildMenus();
    buildBanner();
    buildToolBar();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(status);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);

    // The Record menu's shortcuts against the key bindings of the child's fields.
    qApp->installEventFilter(this);
}

frmMain::~frmMain() = default;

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
    OpenZipCodeWindow();
    statusBar()->hide();
    if (!m_placement.stored)
        fitToContents();
    miBanner = 1;
    m_timer1->start(kBannerIntervalMs);
}

void frmMain::OpenZipCodeWindow()
{
    platform().SetBusyPointer(true);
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
    mnuRecordClose_Click();
    if (giToolbarCount > 0) {
        platform().MsgBox(GetWord(QStringLiteral("ER17")), MsgStyle::Critical);
        return false;
    }
    return true;
}

void frmMain::Form_Unload()
{
    m_unloaded = true;
    m_timer1->stop();
    if (!isMinimized())
        savePlacement();
    SaveSetting(QStringLiteral("DataBaseZ"), gcDatabasePath);
    m_labels.reset();
    RememberCheckedDatabase();
    if (goDatabase)
        goDatabase->close();
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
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
    int width = std::max(child.width(), m_picture1->sizeHint().width());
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
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::mnuHelpContents_Click()
{
    try {
        platform().ShowHelp(mcHelpFile, this);
    } catch (const std::exception &error) {
        platform().MsgBox(QString::fromStdString(error.what()));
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
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("bannerStrip"));
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_picture1 = new BannerPicture(strip);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture2 = new BannerPicture(strip);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    for (BannerPicture *picture : {m_picture1, m_picture2}) {
        picture->setCursor(bannerCursor());
        picture->setAccessibleName(QStringLiteral("Banner"));
        layout->addWidget(picture);
    }
    m_picture1->setPixmap(bannerPicture(false, 0));
    m_picture2->setPixmap(bannerPicture(true, 0));
    m_picture2->hide();
    // The other pictures are decoded when the banner first reaches them: 28
    // pictures decoded up front took a good part of the start-up.
    connect(m_picture1, &BannerPicture::clicked, this, &frmMain::Picture1_Click);

    // The strip is as high as its pictures, which keep their size.
    strip->setFixedHeight(m_picture1->sizeHint().height());
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("bannerBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);
    bar->addWidget(strip);
    addToolBar(Qt::TopToolBarArea, bar);
    addToolBarBreak(Qt::TopToolBarArea);
}

void frmMain::Timer1_Timer()
{
    if (gcLanguage == QLatin1String("E"))
        NextEnglishBanner();
    else
        NextOtherBanner();
}

void frmMain::NextOtherBanner()
{
    miBanner = static_cast<qint16>(miBanner + 1);
    if (miBanner == kBannerCount)
        miBanner = 0;
    m_picture2->hide();
    m_picture1->show();
    m_picture1->setPixmap(bannerImage(false, miBanner));
}

void frmMain::NextEnglishBanner()
{
    miBanner = static_cast<qint16>(miBanner + 1);
    if (miBanner == kBannerCount)
        miBanner = 0;
    m_picture1->hide();
    m_picture2->show();
    m_picture2->setPixmap(bannerImage(true, miBanner));
}

const QPixmap &frmMain::bannerImage(bool english, int index)
{
    QPixmap &image = (english ? m_image2 : m_image1)[size_t(index)];
    if (image.isNull())
        image = bannerPicture(english, index + 1);
    return image;
}

void frmMain::Picture1_Click()
{
    ShellStart(WebHost() + QStringLiteral("/tdownload.htm"), GetWord(QStringLiteral("ER60")));
}
