// DraggingView: the drop target over the preview area.
//
// Besides accepting image files (with a highlight while a drag is over it), it
// reports the mouse and the scroll wheel, with which the editor pans and zooms.
// Presses and releases are reported only for single clicks: the second click
// of a double click, and its release, are dropped. Moves are reported while a
// button is held. None of these events goes on to the parent widget.
#pragma once

#include "widgets/ImageDropWidget.h"

class QMouseEvent;
class QWheelEvent;

namespace lumivo {

class DraggingView : public ImageDropWidget {
    Q_OBJECT
public:
    explicit DraggingView(QWidget* parent = nullptr);

signals:
    // The events are valid only during the connected call.
    void mousePressed(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void wheelTurned(QWheelEvent* event);

protected:
    bool highlightsOnEntering() const override { return true; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool inMultiClick_ = false; // between a double click and its release
};

} // namespace lumivo
