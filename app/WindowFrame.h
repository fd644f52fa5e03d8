// The main window's first frame, from the screen area that windows may use.
#pragma once

#include <QRect>

namespace lumivo {

inline constexpr int kMainWindowMinimumWidth = 1000;
inline constexpr int kMainWindowMinimumHeight = 700;

// Width and height are 80 % of the usable area but at least 1000 × 700; the
// window's corner lies 10 % of the usable width and height from the screen's
// origin (the usable area's own offset is not added). An empty area (no screen)
// gives 1000 × 700 at (0, 0).
QRect initialMainWindowFrame(const QSize& usableArea);

} // namespace lumivo
