// CustomSlider: the adjustment panel's slider look.
//
// The track is a rounded bar 2.5 points high with corner radius 1.5, spanning
// the slider's width less 8, filled with a gradient chosen by the slider's
// track tag (sliderTrackStops). The knob is an 11-point white circle with a
// teal (97, 195, 167) ring, centred where the style puts the handle, so that
// it moves and hits exactly as the handle does.
//
// The mouse wheel never moves the slider, focused or not: it passes the wheel
// on, so that a panel of sliders scrolls. The keyboard and the mouse set values.
#pragma once

#include <QGradientStops>
#include <QSlider>

namespace lumivo {

// The track gradient of a tag, left to right:
//   0 grey 60 to grey 200; 1 orange, dark grey, dark grey, blue; 2 purple, dark
//   grey, dark grey, green; 3 the tone bands; 4 white fading into black; 5 the
//   hue circle in 73 steps; 6 black to red; 7 one dark grey; 8 to 13 ramps of
//   red, green, blue, red+green, green+blue and red+blue; any other: one dark blue.
QGradientStops sliderTrackStops(int tag);

class CustomSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(int trackTag READ trackTag WRITE setTrackTag)
public:
    static constexpr qreal kKnobDiameter = 11.0;
    static constexpr qreal kTrackHeight = 2.5;
    static constexpr qreal kTrackRadius = 1.5;
    static constexpr int kTrackInset = 4; // each side: the width less 8

    static QColor knobRingColor();

    explicit CustomSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit CustomSlider(QWidget* parent = nullptr);

    int trackTag() const { return trackTag_; }
    void setTrackTag(int tag);

    // Where the track and the knob are drawn now.
    QRectF trackRect() const;
    QRectF knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int trackTag_ = 0;
};

} // namespace lumivo
