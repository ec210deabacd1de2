#pragma once

/// Window placements are stored in twips: 1440 to the inch, whatever the screen.
namespace twips {

constexpr double kPerInch = 1440.0;

/// Pixels for `twips` on a screen of `dpi` logical dots per inch, rounded.
int toPixels(double twips, double dpi);
/// Twips for `pixels` on a screen of `dpi` logical dots per inch.
double fromPixels(int pixels, double dpi);

} // namespace twips
