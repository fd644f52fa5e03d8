#include "app/PageDots.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace lumivo {

PageDots::PageDots(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void PageDots::setNumberOfPages(int pages) {
    pages_ = std::max(0, pages);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    updateGeometry();
    adjustSize();
    update();
}

void PageDots::setCurrentPage(int page) {
    if (page >= 0 && page < pages_ && page != current_) {
        current_ = page;
        update();
    }
}

QSize PageDots::sizeHint() const {
    const int width = pages_ > 0 ? pages_ * kDotDiameter + (pages_ - 1) * kDotSpacing : 0;
    return {width, kDotDiameter};
}

QRect PageDots::dotRect(int page) const {
    return {page * (kDotDiameter + kDotSpacing), 0, kDotDiameter, kDotDiameter};
}

int PageDots::pageAt(QPoint pos) const {
    for (int page = 0; page < pages_; ++page) {
        if (dotRect(page).contains(pos)) {
            return page;
        }
    }
    return -1;
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int page = 0; page < pages_; ++page) {
        const QRectF fill = QRectF(dotRect(page)).adjusted(2, 2, -2, -2);
        int grey = page == current_ ? 115 : 217;
        if (page == pressed_) {
            grey = 150;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(grey, grey, grey));
        painter.drawEllipse(fill);
        QColor stroke(25, 25, 25);
        stroke.setAlphaF(0.15F);
        painter.setPen(QPen(stroke, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(fill.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void PageDots::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? pageAt(event->position().toPoint()) : -1;
    update();
}

void PageDots::mouseReleaseEvent(QMouseEvent* event) {
    const int page = pageAt(event->position().toPoint());
    const bool clicked = pressed_ >= 0 && page == pressed_ && event->button() == Qt::LeftButton;
    pressed_ = -1;
    update();
    if (clicked) {
        emit pageSelected(page);
    }
}

} // namespace lumivo
