// CustomScroll: a thin, overlay-looking scroll bar.
//
// Its track is see-through when its tag is 101 and otherwise dark, (9, 9, 9) at
// alpha 0.7; the knob is a light rounded bar where the style puts the slider,
// so that it moves and hits exactly as the style's own knob does.
#pragma once

#include <QScrollBar>

namespace lumivo {

class CustomScroll : public QScrollBar {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    static constexpr int kClearTrackTag = 101;

    explicit CustomScroll(Qt::Orientation orientation, QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag);

    // The track's colour for a tag.
    static QColor trackColor(int tag);
    static QColor knobColor();
    // Where the knob is drawn now.
    QRect knobRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_ = 0;
};

} // namespace lumivo
