#pragma once

#include <QImage>

namespace draw {

constexpr int kToolbarIconWidth = 24;
constexpr int kToolbarIconHeight = 22;
constexpr int kToolbarIconCount = 22;

/// Toolbar picture `number` (1..22). 11..22 are the record commands: First,
/// Previous, Next, Last, New, Restore, Save, Correct, Delete, Close, Save
/// Recurring, Use Recurring; 1..10 are plain pictures for other buttons.
QImage toolbarIcon(int number);

} // namespace draw
