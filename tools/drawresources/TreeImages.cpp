/*
 * Paints the five small tree pictures (a closed folder, an open folder, a cylinder, a leaf and a
 * small book) with QPainter onto a kTreeImageSize square image. treeImage gets an image from
 * blankImage, turns on antialiasing, and hands the painter to one routine chosen by the key. Each
 * routine sets its own pen and brush before it draws, so the routines share nothing but the
 * painter. Both folders start from paintFolderBack and then draw their front over it, so that call
 * must come first.
 */
#include "TreeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Canvas.h"

namespace draw {

namespace {

const QColor kFolderEdge(0xA8, 0x72, 0x00);
const QColor kFolderBack(0xEB, 0xB4, 0x38);

// Returns a top-to-bottom gradient running from y0 to y1; only y matters, and the QLinearGradient
// converts to a QBrush implicitly.
QBrush vertical(const QColor &top, const QColor &bottom, qreal y0, qreal y1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

void paintFolderBack(QPainter &p)
{
    QPainterPath back;
    // Coordinates end in .5 so the 1-pixel pen is centred on a pixel row and stays sharp; the step
    // from (4.5,2.5) to (5.8,3.8) is the tab.
    back.moveTo(0.5, 11.5);
    back.lineTo(0.5, 2.5);
    back.lineTo(4.5, 2.5);
    back.lineTo(5.8, 3.8);
    back.lineTo(11.5, 3.8);
    back.lineTo(11.5, 11.5);
    back.closeSubpath();
    p.setPen(QPen(kFolderEdge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(kFolderBack);
    p.drawPath(back);
}

void paintClosed(QPainter &p)
{
    paintFolderBack(p);
    // The gradient runs from y 5 to 11.5, close to the front's 5.5..11.5, so nearly its full range
    // falls on the front.
    p.setBrush(vertical(QColor(0xFF, 0xDE, 0x70), QColor(0xF4, 0xB6, 0x2C), 5, 11.5));
    // Drawn after the back and over its lower part, so only the tab and top strip of the back stay
    // visible.
    p.drawRect(QRectF(0.5, 5.5, 11, 6));
}

void paintOpen(QPainter &p)
{
    paintFolderBack(p);
    // A sheet of paper sticking out, then the front flap tipped forward.
    p.setPen(QPen(QColor(0x9A, 0xA4, 0xB2), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 4.5, 7, 5));
    QPainterPath front;
    // The top edge (2.5..12.5) sits two pixels right of the bottom edge (0.5..10.5), which tips
    // the flap forward; it also hides the paper's lower part.
    front.moveTo(2.5, 6.5);
    front.lineTo(12.5, 6.5);
    front.lineTo(10.5, 11.5);
    front.lineTo(0.5, 11.5);
    front.closeSubpath();
    // The pen is set again because the paper's grey pen is still on the painter.
    p.setPen(QPen(kFolderEdge, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(vertical(QColor(0xFF, 0xE6, 0x8A), QColor(0xF4, 0xB6, 0x2C), 6.5, 11.5));
    p.drawPath(front);
}

void paintCylinder(QPainter &p)
{
    const QColor edge(0x35, 0x55, 0x85);
    // The lightest stop sits at 45% across, which gives the side a highlight left of centre.
    QLinearGradient side(1, 0, 12, 0);
    side.setColorAt(0, QColor(0x6E, 0x9C, 0xD8));
    side.setColorAt(0.45, QColor(0xB4, 0xD0, 0xF2));
    side.setColorAt(1, QColor(0x3E, 0x6C, 0xAA));
    QPainterPath body;
    body.moveTo(1.5, 3);
    body.lineTo(1.5, 10);
    // Lower half of the 10x4 ellipse centred at y 10, from its left end round to the right, which
    // rounds the base.
    body.arcTo(QRectF(1.5, 8, 10, 4), 180, 180);
    body.lineTo(11.5, 3);
    body.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(side);
    p.drawPath(body);
    p.setBrush(QColor(0xD8, 0xE8, 0xFA));
    // The top face is drawn last, over the body, so the body's flat top edge at y 3 falls inside
    // the ellipse and is hidden.
    p.drawEllipse(QRectF(1.5, 1, 10, 4));
    // A band, so it reads as a stack of data and not a can.
    QPainterPath band;
    // arcMoveTo starts at the left end without a line from the previous point; the arc is the
    // base's lower half, raised to y 4.5..8.5.
    band.arcMoveTo(QRectF(1.5, 4.5, 10, 4), 180);
    band.arcTo(QRectF(1.5, 4.5, 10, 4), 180, 180);
    p.setBrush(Qt::NoBrush);
    // Alpha 160 and width 0.8 keep the band fainter than the outline.
    p.setPen(QPen(QColor(0x35, 0x55, 0x85, 160), 0.8));
    p.drawPath(band);
}

void paintLeaf(QPainter &p)
{
    QPainterPath leaf;
    leaf.moveTo(1.5, 11.5);
    // Two cubic curves run from the lower-left tip to the tip at (12,1) and back, which closes the
    // leaf outline.
    leaf.cubicTo(1, 5, 5, 1, 12, 1);
    leaf.cubicTo(12, 8, 8, 12, 1.5, 11.5);
    p.setPen(QPen(QColor(0x1E, 0x6A, 0x2E), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient g(2, 11, 11, 2);
    g.setColorAt(0, QColor(0x2E, 0x9A, 0x44));
    g.setColorAt(1, QColor(0x8C, 0xD8, 0x6A));
    p.setBrush(g);
    p.drawPath(leaf);
    // The vein is a light diagonal line between the two tips.
    p.setPen(QPen(QColor(0xE8, 0xF8, 0xDC), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 10.5), QPointF(10, 3));
}

void paintSmallBook(QPainter &p)
{
    // Pages first, then the cover over them, with the spine on the left.
    p.setPen(QPen(QColor(0x9A, 0xA4, 0xB2), 1));
    p.setBrush(QColor(0xF8, 0xF6, 0xEE));
    // The pages sit 2 pixels right of and 2 pixels below the cover, so they show along its right
    // and bottom edges.
    p.drawRect(QRectF(3.5, 2.5, 8, 10));
    p.setPen(QPen(QColor(0x7A, 0x1A, 0x28), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(vertical(QColor(0xD0, 0x40, 0x52), QColor(0x9C, 0x1E, 0x30), 0.5, 11));
    p.drawRect(QRectF(1.5, 0.5, 9, 10.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7A, 0x1A, 0x28));
    // The spine is a darker strip inside the cover's left edge; it is drawn with no pen, so it has
    // no outline.
    p.drawRect(QRectF(2, 1, 1.5, 9.8));
    p.setBrush(QColor(0xFF, 0xE4, 0x9A));
    p.drawRect(QRectF(5, 3, 4, 1.6));
}

} // namespace

QStringList treeImageKeys()
{
    // The keys are in alphabetical order; main saves each picture as tree/<key>.
    return {"closed", "cylinder", "leaf", "open", "smlBook"};
}

QImage treeImage(const QString &key)
{
    QImage image = blankImage(kTreeImageSize, kTreeImageSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An unknown key matches none of the branches, and the image is returned as blankImage made
    // it.
    if (key == "closed")
        paintClosed(p);
    else if (key == "open")
        paintOpen(p);
    else if (key == "cylinder")
        paintCylinder(p);
    else if (key == "leaf")
        paintLeaf(p);
    else if (key == "smlBook")
        paintSmallBook(p);
    return image;
}

} // namespace draw
