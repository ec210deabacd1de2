#pragma once

#include <QImage>

namespace draw {

constexpr int kBannerWidth = 629;
constexpr int kBannerHeight = 88;

/// Banner picture `index` (0..14) of the English or the Thai set.
QImage bannerPicture(bool english, int index);

} // namespace draw
