#include "mainwindow/ChildPlacement.h"

#include "platform/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {
const QString kMaximized = QStringLiteral("ChildMaximized");
} // namespace

ChildPlacement::ChildPlacement(QMdiArea *area) : QObject(area), m_area(area)
{
    area->viewport()->installEventFilter(this);
}

void ChildPlacement::adopt(QMdiSubWindow *sub, bool frameMaximized)
{
    m_sub = sub;
    m_frameMaximized = frameMaximized;
    m_normal = sub->geometry();
    sub->installEventFilter(this);
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if (!((before ^ now) & Qt::WindowMaximized) || (now & Qt::WindowMinimized))
                    return;
                SaveSetting(kMaximized, now & Qt::WindowMaximized ? QStringLiteral("1") : QStringLiteral("0"));
                // Back from maximized: filling again once the area has put it back.
                if (!(now & Qt::WindowMaximized))
                    QTimer::singleShot(0, this, &ChildPlacement::fill);
            });
    // The area arranges its windows when it is first shown: the child's own
    // state and size come after that.
    const bool maximize = GetSetting(kMaximized).trimmed() == QLatin1String("1");
    QMetaObject::invokeMethod(
        this,
        [this, maximize] {
            if (!m_sub)
                return;
            if (maximize)
                m_sub->showMaximized();
            else
                fill();
        },
        Qt::QueuedConnection);
}

void ChildPlacement::frameMaximized(bool maximized)
{
    if (maximized == m_frameMaximized)
        return;
    m_frameMaximized = maximized;
    if (!m_sub || m_sub->isMaximized() || m_sub->isMinimized())
        return;
    if (maximized) {
        if (!m_follows)
            m_normal = m_sub->geometry();
        fill();
    } else if (m_follows) {
        fill();
    } else if (m_normal.isValid()) {
        placeChild(m_normal);
    }
}

void ChildPlacement::setFollowsFrame(bool follows)
{
    m_follows = follows;
    fill();
}

bool ChildPlacement::fills() const
{
    return m_sub && (m_frameMaximized || m_follows) && !m_sub->isMaximized() && !m_sub->isMinimized();
}

void ChildPlacement::fill()
{
    if (!fills() || !m_area)
        return;
    // Never smaller than the child needs: the area scrolls to the rest.
    placeChild(QRect(QPoint(0, 0), m_area->viewport()->size().expandedTo(m_sub->minimumSizeHint())));
}

void ChildPlacement::placeChild(const QRect &geometry)
{
    if (!m_sub || m_sub->geometry() == geometry)
        return;
    m_placing = true;
    m_sub->setGeometry(geometry);
    m_placing = false;
}

bool ChildPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize) {
        fill();
    } else if (watched == m_sub && event->type() == QEvent::LayoutRequest && fills() && !m_fillQueued) {
        // The child needs more or less room (another font): it fills the
        // area again, growing past it only as far as it must.
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fillQueued = false;
            fill();
        });
    } else if (watched == m_sub && !m_placing && (event->type() == QEvent::Resize || event->type() == QEvent::Move)
               && QGuiApplication::mouseButtons() != Qt::NoButton) {
        // The user moved or sized the child: it stays where it was put from now on.
        m_follows = false;
        if (!m_frameMaximized)
            m_normal = m_sub->geometry();
    }
    return QObject::eventFilter(watched, event);
}
