#include "widgets/CustomSlider.h"

#include "widgets/FocusRing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace lumivo {

namespace {

QColor rgbF(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor grey(double level, double alpha = 1.0) {
    return rgbF(level, level, level, alpha);
}

// The system accent colours of a dark desktop.
const QColor kOrange(255, 149, 0);
const QColor kBlue(10, 132, 255);
const QColor kPurple(191, 90, 242);
const QColor kGreen(48, 209, 88);
const QColor kRed(255, 69, 58);

QGradientStops ramp(bool red, bool green, bool blue) {
    QGradientStops stops;
    constexpr int kLevels = 26; // 0, 10, ..., 250
    for (int i = 0; i < kLevels; ++i) {
        const double level = i * 10 / 255.0;
        stops.append({double(i) / (kLevels - 1),
                      rgbF(red ? level : 0.0, green ? level : 0.0, blue ? level : 0.0)});
    }
    return stops;
}

QGradientStops single(const QColor& colour) {
    return {{0.0, colour}, {1.0, colour}};
}

} // namespace

QGradientStops sliderTrackStops(int tag) {
    switch (tag) {
    case 0:
        return {{0.0, grey(60 / 255.0)}, {1.0, grey(200 / 255.0)}};
    case 1:
        return {{0.0, kOrange}, {0.47, grey(0.175)}, {0.53, grey(0.175)}, {1.0, kBlue}};
    case 2:
        return {{0.0, kPurple}, {0.47, grey(0.175)}, {0.53, grey(0.175)}, {1.0, kGreen}};
    case 3:
        return {{0.1, grey(0.0, 0.5)},         {0.25, grey(0.0, 0.2)},
                {0.35, rgbF(0, 0.7, 0, 0.3)},  {0.4, rgbF(0, 0.7, 0, 0.5)},
                {0.5, rgbF(0.7, 0.7, 0, 0.5)}, {0.6, rgbF(0.7, 0.7, 0, 0.5)},
                {0.65, rgbF(0, 0, 1, 0.3)},    {0.8, rgbF(0, 0, 1, 0.5)},
                {1.0, rgbF(1, 0, 0)}};
    case 4:
        return {{0.0, grey(1.0)},
                {0.3, grey(0.0, 0.2)},
                {0.5, grey(0.0, 0.5)},
                {0.7, grey(0.0, 0.7)},
                {1.0, grey(0.0, 1.0)}};
    case 5: {
        QGradientStops stops;
        constexpr int kHues = 73; // 0, 5, ..., 360 degrees
        for (int i = 0; i < kHues; ++i) {
            stops.append({double(i) / (kHues - 1),
                          QColor::fromHsvF(float((i * 5 % 360) / 360.0), 1.0F, 1.0F)});
        }
        return stops;
    }
    case 6:
        return {{0.0, grey(0.0)}, {1.0, kRed}};
    case 7:
        return single(QColor::fromRgbF(50 / 255.0F, 49 / 255.0F, 48 / 255.0F, 0.99F));
    case 8:
        return ramp(true, false, false);
    case 9:
        return ramp(false, true, false);
    case 10:
        return ramp(false, false, true);
    case 11:
        return ramp(true, true, false);
    case 12:
        return ramp(false, true, true);
    case 13:
        return ramp(true, false, true);
    default:
        return single(QColor(14, 23, 47));
    }
}

QColor CustomSlider::knobRingColor() {
    return {97, 195, 167};
}

CustomSlider::CustomSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    setCursor(Qt::PointingHandCursor);
    // Clicks and the tab key give focus, the wheel does not (nor does it move the slider).
    setFocusPolicy(Qt::StrongFocus);
}

CustomSlider::CustomSlider(QWidget* parent) : CustomSlider(Qt::Horizontal, parent) {}

void CustomSlider::setTrackTag(int tag) {
    trackTag_ = tag;
    update();
}

QRectF CustomSlider::trackRect() const {
    const qreal width = std::max(0, this->width() - 2 * kTrackInset);
    return {qreal(kTrackInset), (height() - kTrackHeight) / 2.0, width, kTrackHeight};
}

QRectF CustomSlider::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPointF centre(handle.center().x() + 0.5, height() / 2.0);
    return {centre.x() - kKnobDiameter / 2, centre.y() - kKnobDiameter / 2, kKnobDiameter,
            kKnobDiameter};
}

QSize CustomSlider::sizeHint() const {
    return {120, 20};
}

QSize CustomSlider::minimumSizeHint() const {
    return {40, 20};
}

void CustomSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }

    const QRectF track = trackRect();
    QLinearGradient gradient(track.left(), 0, track.right(), 0);
    gradient.setStops(sliderTrackStops(trackTag_));
    QPainterPath bar;
    bar.addRoundedRect(track, kTrackRadius, kTrackRadius);
    painter.fillPath(bar, gradient);

    const QRectF knob = knobRect();
    QPainterPath circle;
    circle.addEllipse(knob.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.fillPath(circle, Qt::white);
    painter.setPen(QPen(knobRingColor(), 1.5));
    painter.drawPath(circle);
    paintFocusRing(painter, *this, QRectF(rect()), height() / 2.0);
}

void CustomSlider::wheelEvent(QWheelEvent* event) {
    // Focused or not: the wheel goes on to the parent, so that a panel of
    // sliders scrolls instead of changing the value under the pointer.
    event->ignore();
}

} // namespace lumivo
