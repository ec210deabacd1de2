#pragma once

#include <QString>

namespace draw {

/// Writes the program's icon for the desktop's hicolor icon theme into
/// `folder`: hicolor/<n>x<n>/apps/velmora.png for n = 16, 24, 32, 48, 64, 128,
/// 256 and hicolor/scalable/apps/velmora.svg. Exits with a message when a file
/// cannot be written. Returns the number of files written.
int writeDesktopIcons(const QString &folder);

} // namespace draw
