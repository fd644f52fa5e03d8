#include "widgets/ELGRoundWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <xcb/xcb.h>

namespace lumivo {

namespace {

// A compositing manager on X11 owns the selection _NET_WM_CM_S<screen>.
bool x11CompositorIsRunning() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()),
        nullptr);
    if (atom == nullptr) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (owner == nullptr) {
        return false;
    }
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

QPainterPath roundedShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, ELGRoundWindow::kCornerRadius, ELGRoundWindow::kCornerRadius);
    return path;
}

} // namespace

bool ELGRoundWindow::compositorIsRunning() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        return true;
    }
    if (platform == QLatin1String("xcb")) {
        return x11CompositorIsRunning();
    }
    return false;
}

ELGRoundWindow::ELGRoundWindow(QWidget* parent, std::optional<bool> translucent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      translucent_(translucent.value_or(compositorIsRunning())) {
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ELGRoundWindow::setContentView(QWidget* content) {
    delete content_;
    content_ = content;
    if (content_ != nullptr) {
        content_->setParent(this);
        content_->installEventFilter(this);
        layout()->addWidget(content_);
        clipContent();
    }
}

void ELGRoundWindow::clipContent() {
    if (content_ == nullptr) {
        return;
    }
    if (translucent_) {
        // The content's own corners are cut; the cut shows what lies behind the window.
        content_->setMask(
            QRegion(roundedShape(QRectF(content_->rect())).toFillPolygon().toPolygon()));
    } else {
        content_->clearMask();
    }
}

bool ELGRoundWindow::eventFilter(QObject* watched, QEvent* event) {
    // The clip follows the content's own size.
    if (watched == content_ && event->type() == QEvent::Resize) {
        clipContent();
    }
    return QWidget::eventFilter(watched, event);
}

void ELGRoundWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    if (!translucent_) {
        painter.fillRect(rect(), background);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.fillPath(roundedShape(QRectF(rect())), background);
}

} // namespace lumivo
