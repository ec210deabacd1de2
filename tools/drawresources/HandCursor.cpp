#include "HandCursor.h"

#include "Canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace draw {

QImage handCursor()
{
    // The outline goes round the hand clockwise from the fingertip at
    // (10.5, 1.5); the first row that shows anything is the hot spot's.
    QPainterPath hand;
    hand.moveTo(8.5, 3.5);
    hand.cubicTo(8.5, 0.9, 12.5, 0.9, 12.5, 3.5); // index fingertip
    hand.lineTo(12.5, 11.5);
    hand.cubicTo(12.5, 9.4, 16.5, 9.4, 16.5, 11.5); // middle finger
    hand.lineTo(16.5, 12.5);
    hand.cubicTo(16.5, 10.6, 20.5, 10.6, 20.5, 12.5); // ring finger
    hand.lineTo(20.5, 13.5);
    hand.cubicTo(20.5, 11.8, 24.5, 11.8, 24.5, 13.5); // little finger
    hand.lineTo(24.5, 21.5);
    hand.cubicTo(24.5, 25, 22.5, 27, 21.5, 28.5); // heel of the hand
    hand.lineTo(21.5, 30.5);
    hand.lineTo(10.5, 30.5);
    hand.lineTo(10.5, 28.5);
    hand.cubicTo(9, 26.5, 6.5, 23.5, 3.6, 19.8); // wrist side, up to the thumb
    hand.cubicTo(2.2, 18, 4.4, 15.6, 6.4, 17.2); // thumb tip
    hand.lineTo(8.5, 19.0);
    hand.closeSubpath();

    QImage image = blankImage(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);

    // Creases between the folded fingers and a cuff at the wrist.
    p.setPen(QPen(Qt::black, 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 11.5), QPointF(12.5, 15.5));
    p.drawLine(QPointF(16.5, 12.5), QPointF(16.5, 16));
    p.drawLine(QPointF(20.5, 13.5), QPointF(20.5, 16.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x6D, 0xAE));
    p.drawRect(QRectF(11, 28.6, 10, 1.5));
    return image;
}

} // namespace draw
