// AYProgressIndicator: the run's thin progress bar.
//
// It clears its rectangle, fills a width of floor(value / maximum × width)
// from the left with the progress colour and the rest with the empty colour.
// The minimum plays no part in the drawing.
#pragma once

#include <QColor>
#include <QProgressBar>

namespace lumivo {

class AYProgressIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit AYProgressIndicator(QWidget* parent = nullptr);
    AYProgressIndicator(const QRect& frame, const QColor& progressColor, const QColor& emptyColor,
                        int minValue, int maxValue, int currentValue, QWidget* parent = nullptr);

    QColor progressColor() const { return progressColor_; }
    QColor emptyColor() const { return emptyColor_; }
    void setProgressColor(const QColor& color);
    void setEmptyColor(const QColor& color);

    // The filled width for a value: floor(value / maximum × width), kept within
    // 0 and width; 0 when the maximum is not positive.
    static int filledWidth(double value, double maximum, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor progressColor_ = QColor(200, 200, 200, 252);
    QColor emptyColor_ = Qt::transparent;
};

} // namespace lumivo
