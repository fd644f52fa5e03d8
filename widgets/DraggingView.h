// DraggingView: the drop target over the preview area.
//
// Besides accepting image files (with a highlight while a drag is over it), it
// passes the mouse and the scroll wheel to its delegate, which pans and zooms with
// them. Presses and releases reach the delegate only for single clicks: the
// second click of a double click, and its release, are dropped. Moves reach it
// while a button is held. None of these events goes on to the parent widget.
#pragma once

#include "widgets/ImageDropWidget.h"

class QEvent;
class QMouseEvent;
class QWheelEvent;

namespace lumivo {

class DraggingView;

class DraggingViewDelegate {
public:
    virtual ~DraggingViewDelegate() = default;
    // The view never sends these two; they are part of the protocol for symmetry.
    virtual void mouseEntered(QEvent* /*event*/) {}
    virtual void mouseExited(QEvent* /*event*/) {}
    virtual void mouseDown(QMouseEvent* event) = 0;
    virtual void mouseDragged(QMouseEvent* event) = 0;
    virtual void mouseUp(QMouseEvent* event) = 0;
    // Optional: a delegate that does not override it lets the wheel do nothing.
    virtual void scrollWheel(QWheelEvent* /*event*/, QWidget* /*view*/) {}
    virtual void photoDraggedWithPath(const QString& path) = 0;
};

class DraggingView : public ImageDropWidget {
    Q_OBJECT
public:
    explicit DraggingView(QWidget* parent = nullptr);

    // The delegate is not owned and must outlive the view (or be reset first).
    void setDelegate(DraggingViewDelegate* delegate) { delegate_ = delegate; }
    DraggingViewDelegate* delegate() const { return delegate_; }

protected:
    bool highlightsOnEntering() const override { return true; }
    void deliverPath(const QString& path) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    DraggingViewDelegate* delegate_ = nullptr;
    bool inMultiClick_ = false; // between a double click and its release
};

} // namespace lumivo
