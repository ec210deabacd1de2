/*
 * Converts twips to rounded pixels and back at a screen's dpi: 720 twips at 96 dpi are 48 pixels.
 */
#include "platform/Twips.h"

#include <cmath>

namespace twips {

int toPixels(double twips, double dpi)
{
    return static_cast<int>(std::lround(twips * dpi / kPerInch));
}

double fromPixels(int pixels, double dpi)
{
    return pixels * kPerInch / dpi;
}

} // namespace twips
