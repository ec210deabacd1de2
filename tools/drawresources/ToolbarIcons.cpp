/*
 * Paints the toolbar pictures, one function per picture, all in the drawn-pixel coordinates of a
 * blank image from blankImage. A few helpers share the look: `vertical` builds top-to-bottom
 * gradients and `edge` builds round-capped outline pens. Composite shapes such as the page, the
 * disk and the circular arrow are reused by several pictures. toolbarIcon chooses a painter from a
 * table by its 1-based number and sets antialiasing once, so each painter just paints onto the
 * painter it is given.
 */
#include "ToolbarIcons.h"

#include "Canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace draw {

namespace {

const QColor kInk(0x2B, 0x3A, 0x55);
const QColor kPaperEdge(0x6A, 0x7A, 0x90);
const QColor kBlueLight(0x5A, 0xA0, 0xE8);
const QColor kBlueDark(0x1E, 0x5C, 0xAE);
const QColor kBlueEdge(0x16, 0x3F, 0x78);
const QColor kGreenLight(0x5C, 0xC0, 0x6A);
const QColor kGreenDark(0x23, 0x86, 0x3A);
const QColor kGreenEdge(0x17, 0x5E, 0x28);
const QColor kRed(0xE0, 0x3C, 0x3C);
const QColor kRedEdge(0x9A, 0x1E, 0x1E);
const QColor kYellow(0xFF, 0xC9, 0x3C);
const QColor kYellowEdge(0xB3, 0x7B, 0x00);

// The gradient is in painter coordinates, so it scales with drawScale like the shapes do. The
// default span of 2..20 suits pictures that fill the icon; smaller shapes pass their own top and
// bottom.
QBrush vertical(const QColor &top, const QColor &bottom, qreal y0 = 2, qreal y1 = 20)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QPen edge(const QColor &colour, qreal width = 1.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

/// A sheet of paper in `r` with its top right corner folded over.
void paintPage(QPainter &p, const QRectF &r, qreal fold = 4.0)
{
    // The outline skips the top right corner: it runs from `fold` before the right edge down to
    // `fold` below the top, cutting the corner off diagonally.
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(edge(kPaperEdge));
    p.setBrush(vertical(Qt::white, QColor(0xE8, 0xED, 0xF3), r.top(), r.bottom()));
    p.drawPath(sheet);

    // The folded flap fills the cut corner and is stroked with the same edge pen that the sheet
    // set.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xD3, 0xDB, 0xE6));
    p.drawPath(corner);
}

void paintTextLines(QPainter &p, qreal left, qreal right, qreal top, int count, qreal step = 2.5)
{
    p.setPen(edge(QColor(0x9A, 0xA8, 0xBA), 1.0));
    for (int i = 0; i < count; ++i) {
        const qreal y = top + i * step;
        // The last line stops halfway across, like the end of a paragraph; with left 8 and right
        // 16 it ends at x = 12.
        p.drawLine(QPointF(left, y), QPointF(i == count - 1 ? (left + right) / 2 : right, y));
    }
}

/// A filled triangle with its tip at (tipX, cy) and its base on x = baseX.
void paintTriangle(QPainter &p, qreal tipX, qreal baseX, qreal cy, qreal half)
{
    QPainterPath t;
    // The triangle points left when tipX < baseX and right when tipX > baseX; `half` is half the
    // height of the base.
    t.moveTo(tipX, cy);
    t.lineTo(baseX, cy - half);
    t.lineTo(baseX, cy + half);
    t.closeSubpath();
    p.setPen(edge(kBlueEdge));
    p.setBrush(vertical(kBlueLight, kBlueDark, cy - half, cy + half));
    p.drawPath(t);
}

void paintBar(QPainter &p, qreal x)
{
    p.setPen(edge(kBlueEdge));
    p.setBrush(vertical(kBlueLight, kBlueDark, 4, 18));
    // A fixed 3 × 13 bar at y = 4.5, drawn next to a triangle by First and Last.
    p.drawRoundedRect(QRectF(x, 4.5, 3, 13), 0.8, 0.8);
}

/// The floppy disk of Save, in `r` (about 15 x 15 at full size).
void paintDisk(QPainter &p, const QRectF &r)
{
    // The corner cut is 20% of the width: 3 for the 15-wide Save disk and 1.8 for the 9-wide
    // recurring one.
    const qreal cut = r.width() * 0.2;
    QPainterPath body;
    body.moveTo(r.left(), r.top());
    body.lineTo(r.right() - cut, r.top());
    body.lineTo(r.right(), r.top() + cut);
    body.lineTo(r.right(), r.bottom());
    body.lineTo(r.left(), r.bottom());
    body.closeSubpath();
    p.setPen(edge(kBlueEdge));
    p.setBrush(vertical(kBlueLight, kBlueDark, r.top(), r.bottom()));
    p.drawPath(body);

    // Metal shutter at the top, label at the bottom.
    const QRectF shutter(r.left() + r.width() * 0.25, r.top() + 0.5, r.width() * 0.46, r.height() * 0.34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDD, 0xE3, 0xEA));
    p.drawRect(shutter);
    p.setBrush(kBlueEdge);
    p.drawRect(QRectF(shutter.right() - shutter.width() * 0.38, shutter.top() + shutter.height() * 0.2,
                      shutter.width() * 0.22, shutter.height() * 0.6));
    const QRectF label(r.left() + r.width() * 0.17, r.top() + r.height() * 0.52, r.width() * 0.66,
                       r.height() * 0.48 - 0.5);
    p.setBrush(Qt::white);
    p.drawRect(label);
    // The label's two writing lines are drawn only on disks wider than 12, so the small disk in
    // the recurring-save picture goes without them.
    if (r.width() > 12) {
        p.setPen(edge(QColor(0xA8, 0xB4, 0xC4), 0.8));
        p.drawLine(QPointF(label.left() + 1.5, label.top() + 2.5), QPointF(label.right() - 1.5, label.top() + 2.5));
        p.drawLine(QPointF(label.left() + 1.5, label.top() + 4.5), QPointF(label.right() - 1.5, label.top() + 4.5));
    }
}

/// A circular arrow around (cx, cy), open at the lower right where a small
/// picture sits, its head at the lower left pointing on round the circle.
void paintCycle(QPainter &p, qreal cx, qreal cy, qreal radius)
{
    const qreal startAngle = -40;  // degrees, counter-clockwise from three o'clock
    const qreal endAngle = 215;
    const QRectF ring(cx - radius, cy - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(ring, startAngle);
    // The arc sweeps 255° counter-clockwise from -40° (lower right) to 215° (lower left). That
    // leaves a gap of 105° through the bottom.
    arc.arcTo(ring, startAngle, endAngle - startAngle);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGreenEdge, 4.0, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    p.setPen(QPen(kGreenLight, 2.0, Qt::SolidLine, Qt::FlatCap));
    // Drawn twice, wide and dark and then narrow and light, which gives a light band with a dark
    // rim one unit wide on each side.
    p.drawPath(arc);

    const qreal a = qDegreesToRadians(endAngle);
    // Qt's arc angles go counter-clockwise with y pointing up, so the screen point subtracts the
    // sine. With centre 9.5 and radius 6.5 the end lies at about (4.18, 13.23).
    const QPointF end(cx + radius * qCos(a), cy - radius * qSin(a));
    // The derivative of (cos a, -sin a), which is the direction in which the arc was travelling
    // when it ended.
    const QPointF along(-qSin(a), -qCos(a)); // direction of travel, counter-clockwise on screen
    const QPointF across(qCos(a), -qSin(a));
    QPainterPath head;
    // The tip lies 4 ahead of the arc's end and the base 0.5 behind it, 3.8 to each side of the
    // stroke.
    head.moveTo(end + along * 4.0);
    head.lineTo(end + across * 3.8 - along * 0.5);
    head.lineTo(end - across * 3.8 - along * 0.5);
    head.closeSubpath();
    p.setPen(edge(kGreenEdge));
    p.setBrush(kGreenDark);
    p.drawPath(head);
}

void paintFirst(QPainter &p)
{
    // The bar lies at x 4.5..7.5 and the left-pointing triangle's tip at 8.5, just past it;
    // paintLast mirrors this on the right.
    paintBar(p, 4.5);
    paintTriangle(p, 8.5, 19.5, 11, 6.5);
}

void paintPrevious(QPainter &p) { paintTriangle(p, 5.5, 17.5, 11, 7); }
void paintNext(QPainter &p) { paintTriangle(p, 18.5, 6.5, 11, 7); }

void paintLast(QPainter &p)
{
    paintBar(p, 16.5);
    paintTriangle(p, 15.5, 4.5, 11, 6.5);
}

void paintNew(QPainter &p)
{
    paintPage(p, QRectF(4.5, 3.5, 12, 16));
    p.setPen(edge(kYellowEdge, 0.9));
    p.setBrush(kYellow);
    // The star is centred beyond the page's right edge at 16.5, so it covers the folded corner.
    p.drawPath(starPath(17.5, 6.5, 5.6, 2.5));
}

void paintRestore(QPainter &p)
{
    // Undo: a hook that comes back over the top and points left.
    QPainterPath hook;
    hook.moveTo(8, 8.5);
    hook.lineTo(13, 8.5);
    hook.cubicTo(17.5, 8.5, 20, 11, 20, 13.8);
    hook.cubicTo(20, 16.8, 17.5, 19, 14, 19);
    hook.lineTo(10, 19);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x9C, 0x4A, 0x0A), 4.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Stroked twice, dark and wide and then light and narrow, to give a rimmed band, as in
    // paintCycle.
    p.drawPath(hook);
    p.setPen(QPen(QColor(0xF2, 0x8C, 0x28), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);

    // Drawn after the hook so it covers the hook's start at (8, 8.5). The tip at (2.5, 8.5) points
    // left, and the base stands on x = 9.
    QPainterPath head;
    head.moveTo(2.5, 8.5);
    head.lineTo(9, 3);
    head.lineTo(9, 14);
    head.closeSubpath();
    p.setPen(edge(QColor(0x9C, 0x4A, 0x0A)));
    p.setBrush(vertical(QColor(0xF8, 0xA8, 0x4A), QColor(0xE0, 0x70, 0x10), 3, 14));
    p.drawPath(head);
}

void paintSave(QPainter &p) { paintDisk(p, QRectF(4.5, 3.5, 15, 15)); }

void paintCorrect(QPainter &p)
{
    // A pencil lying from lower left (the point) to upper right (the eraser).
    p.save();
    p.translate(12, 11);
    // The pencil is laid out along local x, centred on (12, 11). A rotation of -45° turns local +x
    // towards the upper right of the screen, so the point at x = -12 ends up lower left.
    p.rotate(-45);
    const qreal h = 2.9;
    QPainterPath wood;
    wood.moveTo(-12, 0);
    wood.lineTo(-6.5, -h);
    wood.lineTo(-6.5, h);
    wood.closeSubpath();
    p.setPen(edge(QColor(0x8A, 0x5A, 0x20), 0.9));
    p.setBrush(QColor(0xF3, 0xD7, 0xA0));
    // Parts follow one another along x: the wood cone -12..-6.5, the lead -12..-9.8, the body
    // -6.5..6, the metal band 6..8.4 and the eraser 8.4..11.8.
    p.drawPath(wood);
    QPainterPath lead;
    lead.moveTo(-12, 0);
    lead.lineTo(-9.8, -1.15);
    lead.lineTo(-9.8, 1.15);
    lead.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.drawPath(lead);

    p.setPen(edge(QColor(0xA0, 0x6A, 0x00), 0.9));
    QLinearGradient body(0, -h, 0, h);
    body.setColorAt(0, QColor(0xFF, 0xD8, 0x5A));
    body.setColorAt(0.5, QColor(0xFF, 0xC2, 0x1E));
    body.setColorAt(1, QColor(0xE0, 0x9A, 0x00));
    p.setBrush(body);
    p.drawRect(QRectF(-6.5, -h, 12.5, 2 * h));
    p.setPen(edge(QColor(0x6E, 0x78, 0x86), 0.9));
    p.setBrush(vertical(QColor(0xE6, 0xEA, 0xF0), QColor(0x9A, 0xA4, 0xB2), -h, h));
    p.drawRect(QRectF(6, -h, 2.4, 2 * h));
    p.setPen(edge(QColor(0xB0, 0x40, 0x55), 0.9));
    p.setBrush(QColor(0xF0, 0x8C, 0xA0));
    p.drawRoundedRect(QRectF(8.4, -h, 3.4, 2 * h), 1.2, 1.2);
    p.restore();
}

void paintCross(QPainter &p, const QPointF &c, qreal half, qreal width, const QColor &fill, const QColor &rim)
{
    const QLineF a(c + QPointF(-half, -half), c + QPointF(half, half));
    const QLineF b(c + QPointF(half, -half), c + QPointF(-half, half));
    // The rim pen is 2 wider and drawn first, so after the fill each bar keeps a rim 1 wide on
    // either side.
    p.setPen(QPen(rim, width + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a);
    p.drawLine(b);
    p.setPen(QPen(fill, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a);
    p.drawLine(b);
}

// Half 6 around (12, 11): the bars run from (6, 5) to (18, 17) and from (18, 5) to (6, 17).
void paintDelete(QPainter &p) { paintCross(p, QPointF(12, 11), 6, 3.4, kRed, kRedEdge); }

void paintClose(QPainter &p)
{
    // A window with its title bar, and a red close button on it.
    const QRectF frame(2.5, 3.5, 17, 14);
    p.setPen(edge(kPaperEdge));
    p.setBrush(Qt::white);
    p.drawRoundedRect(frame, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(kBlueLight, kBlueDark, 4, 8));
    // The title bar sits 0.5 inside the frame on three sides, so it leaves the frame's outline
    // showing.
    p.drawRect(QRectF(3, 4, 16, 4));
    paintTextLines(p, 5, 13, 11, 3, 2.2);

    p.setPen(edge(kRedEdge));
    p.setBrush(vertical(QColor(0xF2, 0x6A, 0x6A), QColor(0xCC, 0x26, 0x26), 10, 21));
    // The button is centred near the frame's lower right corner, at (17, 15) with radius 5.3, and
    // reaches past the frame's edge.
    p.drawEllipse(QPointF(17, 15), 5.3, 5.3);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 13), QPointF(19, 17));
    p.drawLine(QPointF(19, 13), QPointF(15, 17));
}

void paintSaveRecurring(QPainter &p)
{
    paintCycle(p, 9.5, 9.5, 6.5);
    // The 9 × 9 disk sits in the arrow's open lower right gap; being under 12 wide it has no label
    // lines.
    paintDisk(p, QRectF(13.5, 10.5, 9, 9));
}

void paintUseRecurring(QPainter &p)
{
    paintCycle(p, 9.5, 9.5, 6.5);
    // A smaller page with a fold of 3 sits in the same gap, and its three text lines are placed
    // inside it.
    paintPage(p, QRectF(14.5, 9.5, 8, 11), 3);
    paintTextLines(p, 16, 21, 14, 3, 2.2);
}

// 1..10: plain pictures for other buttons of the bar.

void paintDocument(QPainter &p)
{
    paintPage(p, QRectF(5.5, 2.5, 13, 17));
    paintTextLines(p, 8, 16, 8.5, 4, 2.6);
}

void paintFolder(QPainter &p)
{
    QPainterPath back;
    back.moveTo(2.5, 18.5);
    back.lineTo(2.5, 5.5);
    back.lineTo(8.5, 5.5);
    back.lineTo(10.5, 7.5);
    back.lineTo(20.5, 7.5);
    back.lineTo(20.5, 18.5);
    back.closeSubpath();
    p.setPen(edge(kYellowEdge));
    p.setBrush(QColor(0xE8, 0xB0, 0x30));
    // The back with its tab is drawn first, and the front flap then covers its lower part with the
    // same pen.
    p.drawPath(back);
    p.setBrush(vertical(QColor(0xFF, 0xDC, 0x6E), QColor(0xF5, 0xB8, 0x2E), 10, 19));
    p.drawRoundedRect(QRectF(2.5, 10, 18, 8.5), 0.8, 0.8);
}

void paintPrinter(QPainter &p)
{
    // The paper goes in before the printer body, which covers its lower half, so it appears to
    // come out of the top.
    paintPage(p, QRectF(7, 2.5, 10, 8), 2.5);
    p.setPen(edge(kInk));
    p.setBrush(vertical(QColor(0xB8, 0xC2, 0xD0), QColor(0x7A, 0x86, 0x98), 8, 17));
    p.drawRoundedRect(QRectF(2.5, 8.5, 19, 8.5), 1.6, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4C, 0xD0, 0x5A));
    p.drawEllipse(QPointF(18.5, 11), 0.9, 0.9);
    p.setPen(edge(kPaperEdge));
    p.setBrush(Qt::white);
    // The output sheet is drawn last, in front of the body's lower edge.
    p.drawRect(QRectF(6.5, 14.5, 11, 5));
}

void paintCalculator(QPainter &p)
{
    p.setPen(edge(kInk));
    p.setBrush(vertical(QColor(0x5E, 0x6A, 0x7E), QColor(0x38, 0x42, 0x54), 2, 20));
    p.drawRoundedRect(QRectF(5.5, 2.5, 13, 17), 1.8, 1.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0xE6, 0xC0));
    p.drawRect(QRectF(7.5, 4.5, 9, 3.5));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Keys lie on a 3 × 3 grid with steps of 3.2 across and 3.0 down; only the bottom
            // right key is orange.
            p.setBrush(row == 2 && col == 2 ? QColor(0xF2, 0x8C, 0x28) : QColor(0xE8, 0xEC, 0xF2));
            p.drawRect(QRectF(7.5 + col * 3.2, 9.8 + row * 3.0, 2.2, 2.0));
        }
}

void paintLedger(QPainter &p)
{
    p.setPen(edge(QColor(0x1F, 0x4D, 0x2E)));
    p.setBrush(vertical(QColor(0x3E, 0x9A, 0x5A), QColor(0x1F, 0x6A, 0x38), 2, 20));
    p.drawRoundedRect(QRectF(5.5, 2.5, 13, 17), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x18, 0x50, 0x2A));
    // A darker strip along the left edge forms the spine, and a light rectangle forms the cover
    // label.
    p.drawRect(QRectF(6, 3, 2.2, 16));
    p.setBrush(QColor(0xF4, 0xF0, 0xE0));
    p.drawRect(QRectF(10, 6, 6.5, 3));
}

void paintPeople(QPainter &p)
{
    auto person = [&](qreal x, const QColor &light, const QColor &dark) {
        p.setPen(edge(kInk, 0.9));
        p.setBrush(vertical(light, dark, 11, 20));
        QPainterPath body;
        body.moveTo(x - 5.5, 19.5);
        // The curve and closeSubpath give a rounded top with a straight bottom at y = 19.5; the
        // head sits above at y = 8.5.
        body.cubicTo(x - 5.5, 13, x + 5.5, 13, x + 5.5, 19.5);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(0xF6, 0xC8, 0x9A));
        p.drawEllipse(QPointF(x, 8.5), 3.2, 3.2);
    };
    person(15.5, QColor(0x9A, 0xC8, 0xF0), QColor(0x4A, 0x86, 0xC8));
    // The person at 15.5 is drawn first, so the one at 8.5 covers it and appears in front.
    person(8.5, kBlueLight, kBlueDark);
}

void paintBox(QPainter &p)
{
    QPainterPath top;
    top.moveTo(12, 3);
    top.lineTo(20.5, 7);
    top.lineTo(12, 11);
    top.lineTo(3.5, 7);
    top.closeSubpath();
    QPainterPath left;
    left.moveTo(3.5, 7);
    left.lineTo(12, 11);
    left.lineTo(12, 20);
    left.lineTo(3.5, 16);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(20.5, 7);
    right.lineTo(12, 11);
    right.lineTo(12, 20);
    right.lineTo(20.5, 16);
    right.closeSubpath();
    p.setPen(edge(QColor(0x7A, 0x50, 0x20)));
    p.setBrush(QColor(0xE8, 0xC0, 0x86));
    p.drawPath(top);
    p.setBrush(QColor(0xD0, 0x9A, 0x58));
    p.drawPath(left);
    p.setBrush(QColor(0xB8, 0x80, 0x42));
    // The three faces of the box meet at (12, 11) and are shaded lightest on top and darkest on
    // the right.
    p.drawPath(right);
}

void paintChart(QPainter &p)
{
    p.setPen(edge(kInk));
    p.drawLine(QPointF(3.5, 2.5), QPointF(3.5, 19.5));
    p.drawLine(QPointF(3.5, 19.5), QPointF(21, 19.5));
    const struct { qreal x, top; QColor light, dark; } bars[] = {
        {6, 12, kBlueLight, kBlueDark},
        {11, 7, kGreenLight, kGreenDark},
        {16, 4, QColor(0xF8, 0xA8, 0x4A), QColor(0xE0, 0x70, 0x10)},
    };
    for (const auto &bar : bars) {
        p.setPen(edge(kInk, 0.8));
        p.setBrush(vertical(bar.light, bar.dark, bar.top, 19));
        // Each bar runs from top + 0.5 down to 19.5, the x axis: the bar with top 7 covers y
        // 7.5..19.5.
        p.drawRect(QRectF(bar.x + 0.5, bar.top + 0.5, 3.5, 19 - bar.top));
    }
}

void paintMagnifier(QPainter &p)
{
    p.setPen(QPen(QColor(0x5A, 0x40, 0x20), 3.6, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the lens, so the lens covers its inner end.
    p.drawLine(QPointF(14, 14), QPointF(20, 19.5));
    p.setPen(edge(kInk, 1.8));
    // The highlight is centred at (8, 7), up and left of the lens centre (10, 9.5).
    QRadialGradient glass(QPointF(8, 7), 8);
    glass.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    glass.setColorAt(1, QColor(0xB8, 0xD8, 0xF4));
    p.setBrush(glass);
    p.drawEllipse(QPointF(10, 9.5), 6, 6);
}

void paintHelp(QPainter &p)
{
    p.setPen(edge(kBlueEdge));
    QRadialGradient ball(QPointF(9, 7), 12);
    ball.setColorAt(0, kBlueLight);
    ball.setColorAt(1, kBlueDark);
    p.setBrush(ball);
    p.drawEllipse(QPointF(12, 11), 9, 9);
    QFont font("DejaVu Sans");
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The "?" is centred in the ball's bounding area, in white bold type 14 pixels high.
    p.drawText(QRectF(3, 2, 18, 19), Qt::AlignCenter, "?");
}

} // namespace

QImage toolbarIcon(int number)
{
    // Built on the first call. Entries 1..10 are the plain pictures, 11..14 navigation, 15..20
    // record actions and 21..22 the recurring ones.
    static const std::function<void(QPainter &)> painters[kToolbarIconCount] = {
        paintDocument, paintFolder, paintPrinter, paintCalculator, paintLedger,
        paintPeople, paintBox, paintChart, paintMagnifier, paintHelp,
        paintFirst, paintPrevious, paintNext, paintLast,
        paintNew, paintRestore, paintSave, paintCorrect, paintDelete, paintClose,
        paintSaveRecurring, paintUseRecurring,
    };
    QImage image = blankImage(kToolbarIconWidth, kToolbarIconHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // `number` is 1-based and must lie in 1..kToolbarIconCount, because it indexes the table
    // without a check.
    painters[number - 1](p);
    return image;
}

} // namespace draw
