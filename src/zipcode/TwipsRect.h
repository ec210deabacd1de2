#pragma once

#include "platform/Twips.h"

#include <QRect>
#include <QWidget>

/// A design rectangle of the postal-code window, in twips (1/1440 inch).
struct TwipsRect {
    int left, top, width, height;
};

/// `r` in pixels of `w`'s screen.
inline QRect toPixels(const QWidget *w, const TwipsRect &r)
{
    const double dx = w->logicalDpiX();
    const double dy = w->logicalDpiY();
    return QRect(twips::toPixels(r.left, dx), twips::toPixels(r.top, dy), twips::toPixels(r.width, dx),
                 twips::toPixels(r.height, dy));
}
