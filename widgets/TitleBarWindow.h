// TitleBarWindow: a frameless main window with a tall title bar of its own.
//
// The window system draws no frame. The top titleBarHeight() pixels of the
// window (whatever the content shows there) act as the title bar: pressing on a
// part that no child takes moves the window (startSystemMove), a double click
// zooms it. The border of borderWidth() pixels around the content resizes it
// (startSystemResize) while the window is resizable. resized() follows every
// size change; liveResizeEnded() comes once the size has settled for a moment,
// and after entering or leaving the maximised and full-screen states.
#pragma once

#include <QMainWindow>
#include <QTimer>

namespace lumivo {

// Which window edges a point at `pos` in a window of `size` grabs, with a border of
// `border` pixels; no edges inside.
Qt::Edges resizeEdgesAt(QPoint pos, QSize size, int border);

// The geometry after dragging the given edges of `start` by `delta`, kept at least
// `minimum` in size (the opposite edges stay where they are).
QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum);

class TitleBarWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDefaultTitleBarHeight = 40;
    static constexpr int kDefaultBorderWidth = 4;

    explicit TitleBarWindow(QWidget* parent = nullptr);

    int titleBarHeight() const { return titleBarHeight_; }
    void setTitleBarHeight(int height) { titleBarHeight_ = height; }
    int borderWidth() const { return borderWidth_; }

    // Whether the border resizes the window (and the window can be maximised).
    bool isResizable() const { return resizable_; }
    void setResizable(bool resizable);

    // Maximises the window, or restores it when it is maximised.
    void zoom();

    // How long the size must stay still before liveResizeEnded().
    void setLiveResizeSettleInterval(int msec) { settle_.setInterval(msec); }

signals:
    void resized();
    void liveResizeEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool inTitleBar(QPointF pos) const;
    void updateCursor(QPointF pos);

    int titleBarHeight_ = kDefaultTitleBarHeight;
    int borderWidth_ = kDefaultBorderWidth;
    bool resizable_ = true;
    QTimer settle_;
    // When the window system cannot move or resize the window itself, the window
    // follows the mouse.
    bool manualMove_ = false;
    QPoint manualMoveOffset_;
    Qt::Edges manualResizeEdges_;
    QRect manualResizeStart_;
    QPoint manualResizePress_;
};

} // namespace lumivo
