/*
 * Draws the program emblem in the coordinates of a 96 x 94 grid. paintEmblem maps `target` onto
 * that grid and then paints, in order, the envelope's shadow, its body, its flap, the code boxes
 * and last the stamp, so the stamp sits on top. EmblemDetail picks, in both helpers, between thin
 * lines with digits and thicker, fewer and larger shapes. programPicture and programIcon create
 * the images, and programIcon keeps the grid's aspect ratio inside a square.
 */
#include "Emblem.h"

#include "Canvas.h"

#include <QFont>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

namespace draw {

namespace {

constexpr qreal kGridWidth = 96.0;
constexpr qreal kGridHeight = 94.0;

void paintStamp(QPainter &p, EmblemDetail detail)
{
    const bool full = detail == EmblemDetail::Full;
    p.save();
    // Small icons get a larger, upright stamp that lands on whole pixels.
    p.translate(full ? 76 : 75, full ? 24 : 21);
    if (full)
        p.rotate(8);
    const QRectF paper = full ? QRectF(-13, -15, 26, 30) : QRectF(-15, -18, 30, 36);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRect(paper.translated(1.2, 1.8));

    QPainterPath outline;
    outline.addRect(paper);
    if (full) {
        // Perforations: small bites out of every edge.
        QPainterPath bites;
        // Bites start 3 units in from a corner and stop short of the far one. For the full paper,
        // -13..13 by -15..15, that gives x = -10, -6, ..., 10 (six per edge) and y = -12, -8, ...,
        // 12 (seven per edge).
        for (qreal x = paper.left() + 3; x < paper.right() - 1; x += 4) {
            bites.addEllipse(QPointF(x, paper.top()), 1.1, 1.1);
            bites.addEllipse(QPointF(x, paper.bottom()), 1.1, 1.1);
        }
        for (qreal y = paper.top() + 3; y < paper.bottom() - 1; y += 4) {
            bites.addEllipse(QPointF(paper.left(), y), 1.1, 1.1);
            bites.addEllipse(QPointF(paper.right(), y), 1.1, 1.1);
        }
        // Only the full stamp is perforated; the bold one keeps a plain rectangle with a thicker
        // blue pen.
        outline = outline.subtracted(bites);
    }
    p.setBrush(QColor(0xFF, 0xFD, 0xF7));
    p.setPen(full ? QPen(QColor(0xB9, 0xB2, 0xA4), 0.8) : QPen(thai::blue, 2.4));
    p.drawPath(outline);

    // The flag: red, white, blue (double height), white, red.
    const qreal inset = full ? 3.5 : 3.0;
    const QRectF flag = paper.adjusted(inset, inset, -inset, -inset);
    // Six equal units: the blue band takes two of them, which makes it double height.
    const qreal unit = flag.height() / 6.0;
    const QColor bands[] = {thai::red, thai::white, thai::blue, thai::blue, thai::white, thai::red};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(bands[i]);
        // Each band is 0.05 taller than its unit, so neighbouring bands overlap slightly and no
        // gap shows between them.
        p.drawRect(QRectF(flag.left(), flag.top() + i * unit, flag.width(), unit + 0.05));
    }
    p.restore();
}

void paintCodeBoxes(QPainter &p, EmblemDetail detail)
{
    const bool full = detail == EmblemDetail::Full;
    // Five boxes as on a Thai envelope; a small icon keeps three that stay apart.
    const int count = full ? 5 : 3;
    const qreal width = full ? 10.5 : 15.0;
    const qreal gap = full ? 2.5 : 9.0;
    const qreal height = full ? 13.0 : 12.0;
    // The row is centred on x = 45. Full: 5 × 10.5 + 4 × 2.5 = 62.5, so left = 13.75. Bold: 3 × 15
    // + 2 × 9 = 63, so left = 13.5.
    const qreal left = 45.0 - (count * width + (count - 1) * gap) / 2.0;
    const qreal top = full ? 60.0 : 61.5;
    // Box i shows digits[i]. The bold emblem draws no digits at all.
    const char digits[] = "10110";

    QFont font("DejaVu Sans");
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < count; ++i) {
        const QRectF box(left + i * (width + gap), top, width, height);
        p.setBrush(Qt::white);
        p.setPen(QPen(thai::red, full ? 1.4 : 3.0));
        p.drawRect(box);
        if (full && p.paintEngine()->type() == QPaintEngine::SVG) {
            // A scalable picture carries the digits as outlines: whoever shows
            // it may not have the face.
            QPainterPath digit;
            digit.addText(0, 0, font, QString(QChar(digits[i])));
            // Centres the outline's bounding box on the box, 0.25 lower, to match the 0.5 downward
            // shift that the drawn text gets.
            digit.translate(box.center() + QPointF(0, 0.25) - digit.boundingRect().center());
            p.fillPath(digit, thai::blue);
        } else if (full) {
            p.setPen(thai::blue);
            p.drawText(box.adjusted(0, 0.5, 0, 0), Qt::AlignCenter, QString(QChar(digits[i])));
        }
    }
}

} // namespace

void paintEmblem(QPainter &p, const QRectF &target, EmblemDetail detail)
{
    const bool full = detail == EmblemDetail::Full;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(target.topLeft());
    // Maps the grid onto `target`. For programIcon(32): height = 32 × 94 / 96 ≈ 31.33, giving a
    // top of ≈ 0.33 and a scale of 1/3 on both axes.
    p.scale(target.width() / kGridWidth, target.height() / kGridHeight);

    const QRectF body(5, 26, 82, 56);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(body.translated(1.5, 2.5), 6, 6);

    QLinearGradient paper(body.topLeft(), body.bottomLeft());
    paper.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    paper.setColorAt(1, QColor(0xE3, 0xE9, 0xF1));
    p.setBrush(paper);
    p.setPen(QPen(thai::blue, full ? 2.4 : 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(body, 6, 6);

    // The flap, a shade darker than the paper, seen from the back of the envelope.
    QPainterPath flap;
    flap.moveTo(body.left() + 2, body.top() + 3);
    flap.lineTo(body.center().x(), body.top() + 28);
    flap.lineTo(body.right() - 2, body.top() + 3);
    QLinearGradient flapShade(body.topLeft(), QPointF(body.left(), body.top() + 28));
    flapShade.setColorAt(0, QColor(0xF2, 0xF5, 0xF9));
    flapShade.setColorAt(1, QColor(0xD5, 0xDD, 0xE8));
    p.setBrush(flapShade);
    p.setPen(QPen(QColor(0x8C, 0x9A, 0xB0), full ? 1.8 : 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(flap);

    paintCodeBoxes(p, detail);
    paintStamp(p, detail);
    p.restore();
}

QImage programPicture()
{
    // The grid at one to one, so no scaling takes place.
    QImage image = blankImage(96, 94);
    QPainter p(&image);
    paintEmblem(p, QRectF(0, 0, 96, 94), EmblemDetail::Full);
    return image;
}

QImage programIcon(int size)
{
    QImage image = blankImage(size, size);
    QPainter p(&image);
    // The emblem's grid is 96 x 94: keep its shape, centred.
    const qreal height = size * kGridHeight / kGridWidth;
    paintEmblem(p, QRectF(0, (size - height) / 2.0, size, height),
                size >= 48 ? EmblemDetail::Full : EmblemDetail::Bold);
    return image;
}

} // namespace draw
