#include "app/WindowFrame.h"

#include <algorithm>
#include <cmath>

namespace lumivo {

QRect initialMainWindowFrame(const QSize& usableArea) {
    const double w = std::max(0, usableArea.width());
    const double h = std::max(0, usableArea.height());
    const auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    return {round(0.1 * w), round(0.1 * h), std::max(kMainWindowMinimumWidth, round(0.8 * w)),
            std::max(kMainWindowMinimumHeight, round(0.8 * h))};
}

} // namespace lumivo
