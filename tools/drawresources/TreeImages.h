#pragma once

#include <QImage>
#include <QStringList>

namespace draw {

constexpr int kTreeImageSize = 13;

/// The keys of the tree's pictures, in image-list order.
QStringList treeImageKeys();

/// Tree picture `key`: "closed", "cylinder", "leaf", "open" or "smlBook".
QImage treeImage(const QString &key);

} // namespace draw
