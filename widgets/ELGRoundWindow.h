// ELGRoundWindow: a borderless window whose content has rounded corners.
//
// The window has no title bar. Where the window system composes windows (a
// compositing X11 window manager, any Wayland session) the window is
// see-through and its content is clipped to a rounded rectangle of radius 20,
// drawn smoothly. Without a compositor see-through pixels would show black, so
// the window then stays opaque with square corners.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

namespace lumivo {

class ELGRoundWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 20;

    // translucent: nothing = ask the window system (compositorIsRunning).
    explicit ELGRoundWindow(QWidget* parent = nullptr, std::optional<bool> translucent = {});

    // The content fills the window (the window owns it); the previous one is deleted.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return content_; }

    bool isTranslucent() const { return translucent_; }

    // Whether the window system composes windows, so that see-through pixels show
    // what is behind the window.
    static bool compositorIsRunning();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clipContent();

    bool translucent_ = false;
    QPointer<QWidget> content_;
};

} // namespace lumivo
