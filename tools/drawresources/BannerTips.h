#pragma once

#include <QString>

namespace draw {

/// One banner's words in one language.
struct BannerTip {
    QString badge; ///< the small label above the tip
    QString text;  ///< the tip itself; "\n" where a long one must break
};

constexpr int kBannerCount = 15;

/// The tip of banner `index` (0..14); index 0 is the picture box's own picture.
BannerTip bannerTip(bool english, int index);

} // namespace draw
