#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace draw {

/// How much detail the emblem carries: the full one for 64 px and up, the bold
/// one for small icons, where thin lines and digits would turn to mush.
enum class EmblemDetail { Full, Bold };

/// The program's emblem: an envelope with a stamp in the national colours and the
/// five postal-code boxes, drawn into `target` (designed on a 96 x 94 grid).
void paintEmblem(QPainter &painter, const QRectF &target, EmblemDetail detail);

/// The about-box picture, 96 x 94.
QImage programPicture();
/// The program icon at `size` x `size`.
QImage programIcon(int size);

} // namespace draw
