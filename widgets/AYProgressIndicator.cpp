#include "widgets/AYProgressIndicator.h"

#include <QPainter>
#include <cmath>

namespace lumivo {

AYProgressIndicator::AYProgressIndicator(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
}

AYProgressIndicator::AYProgressIndicator(const QRect& frame, const QColor& progressColor,
                                         const QColor& emptyColor, int minValue, int maxValue,
                                         int currentValue, QWidget* parent)
    : QProgressBar(parent), progressColor_(progressColor), emptyColor_(emptyColor) {
    setTextVisible(false);
    setGeometry(frame);
    setRange(minValue, maxValue);
    setValue(currentValue);
}

void AYProgressIndicator::setProgressColor(const QColor& color) {
    progressColor_ = color;
    update();
}

void AYProgressIndicator::setEmptyColor(const QColor& color) {
    emptyColor_ = color;
    update();
}

int AYProgressIndicator::filledWidth(double value, double maximum, int width) {
    if (!(maximum > 0.0) || width <= 0) {
        return 0;
    }
    const double filled = std::floor(value / maximum * width);
    if (!(filled > 0.0)) {
        return 0;
    }
    return filled >= width ? width : static_cast<int>(filled);
}

void AYProgressIndicator::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    const int filled = filledWidth(value(), maximum(), width());
    painter.fillRect(QRect(0, 0, filled, height()), progressColor_);
    painter.fillRect(QRect(filled, 0, width() - filled, height()), emptyColor_);
}

} // namespace lumivo
