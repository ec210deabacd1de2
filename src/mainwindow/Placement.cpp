/*
 * Reads and writes the frame's placement as five text settings, and keeps a frame reachable on the
 * screens. parse turns one setting into a bounded float. read marks the placement stored only when
 * all four numbers parse, and write stores them under the same keys. ontoScreens checks how much
 * of the frame's top strip lies on some screen; when too little does, it moves and clips the frame
 * onto the screen nearest its centre.
 */
#include "mainwindow/Placement.h"

#include "platform/Settings.h"

#include <cmath>
#include <limits>

namespace {
constexpr float kMaxTwips = 144000.0f; // 100 inches
constexpr float kMinSize = 720.0f;     // half an inch
// How much of the title bar must lie on a screen for the user to grab it.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 20;

const QString kLeft = QStringLiteral("MainLeft");
const QString kTop = QStringLiteral("MainTop");
const QString kWidth = QStringLiteral("MainWidth");
const QString kHeight = QStringLiteral("MainHeight");
const QString kMaximized = QStringLiteral("MainMaximized");

qint64 distanceSquared(const QPoint &p, const QRect &r)
{
    // Each axis gives zero inside the rectangle and the gap to the nearer edge outside it; 64 bits
    // keep the squares from overflowing.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}
} // namespace

float Placement::parse(const QString &text, float fallback, float minimum, bool *ok)
{
    bool number = false;
    const float value = text.trimmed().toFloat(&number);
    // NaN and infinities fail even when toFloat accepts them; a width of "-200" fails the 720
    // minimum and takes the fallback.
    const bool usable = number && std::isfinite(value) && value >= minimum && value <= kMaxTwips;
    if (ok)
        *ok = usable;
    return usable ? value : fallback;
}

Placement Placement::read()
{
    const Placement defaults;
    Placement p;
    bool ok[4] = {};
    p.left = parse(GetSetting(kLeft), defaults.left, -kMaxTwips, &ok[0]);
    p.top = parse(GetSetting(kTop), defaults.top, -kMaxTwips, &ok[1]);
    p.width = parse(GetSetting(kWidth), defaults.width, kMinSize, &ok[2]);
    p.height = parse(GetSetting(kHeight), defaults.height, kMinSize, &ok[3]);
    // One unusable number leaves the whole placement unstored, though the other values keep what
    // they parsed.
    p.stored = ok[0] && ok[1] && ok[2] && ok[3];
    p.maximized = GetSetting(kMaximized).trimmed() == QLatin1String("1");
    return p;
}

void Placement::write() const
{
    SaveSetting(kLeft, QString::number(left));
    SaveSetting(kTop, QString::number(top));
    SaveSetting(kWidth, QString::number(width));
    SaveSetting(kHeight, QString::number(height));
    SaveSetting(kMaximized, maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

QRect Placement::ontoScreens(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame;
    const QRect titleBar(frame.left(), frame.top(), frame.width(), kGrabHeight);
    for (const QRect &screen : screens) {
        const QRect seen = titleBar.intersected(screen);
        // A frame narrower than 100 or lower than 20 needs only its own width or height showing.
        if (seen.width() >= qMin(kGrabWidth, frame.width()) && seen.height() >= qMin(kGrabHeight, frame.height()))
            return frame;
    }
    const QRect *nearest = &screens.first();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const qint64 d = distanceSquared(frame.center(), screen);
        // Strict less-than keeps the earliest of equally near screens.
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    QRect moved(frame.topLeft(), frame.size().boundedTo(nearest->size()));
    // On a screen spanning 0 to 1919, an 800-wide frame at left 1500 moves to 1120, the last left
    // edge that fits.
    moved.moveLeft(qBound(nearest->left(), moved.left(), nearest->right() - moved.width() + 1));
    moved.moveTop(qBound(nearest->top(), moved.top(), nearest->bottom() - moved.height() + 1));
    return moved;
}
