#pragma once

#include <QImage>
#include <QPoint>

namespace draw {

/// The banner's pointer: a 32 x 32 pointing hand.
QImage handCursor();

/// Where the pointer points: the tip of the index finger. The program keeps
/// the same point beside its picture.
constexpr QPoint kHandHotSpot(10, 1);

} // namespace draw
