/*
 * Gives a frameless main window its own moving, edge resizing, zooming and resize cursors. A left
 * press first asks the window system to run the move or resize; if that is refused, the press
 * stores a starting state that mouse moves then apply until a button is released. Size and window
 * state changes restart one timer, whose timeout emits or calls liveResizeEnded once things have
 * been quiet.
 */
#include "widgets/TitleBarWindow.h"

#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

namespace lumivo {

// With a width of 800 and a border of 5, x below 5 is the left edge and x from 795 the right. Two
// neighbouring edges together make a corner; opposite edges never combine, as left and top are
// tested first.
Qt::Edges resizeEdgesAt(QPoint pos, QSize size, int border) {
    Qt::Edges edges;
    if (pos.x() < border) {
        edges |= Qt::LeftEdge;
    } else if (pos.x() >= size.width() - border) {
        edges |= Qt::RightEdge;
    }
    if (pos.y() < border) {
        edges |= Qt::TopEdge;
    } else if (pos.y() >= size.height() - border) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum) {
    QRect r = start;
    if (edges & Qt::LeftEdge) {
        // The opposite edge stays put while the minimum holds. QRect's right() is left + width -
        // 1, hence the added 1: from left 100 and width 300, a move of 150 with a minimum width of
        // 200 stops at left 200.
        r.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
    }
    if (edges & Qt::RightEdge) {
        r.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
    }
    if (edges & Qt::TopEdge) {
        r.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
    }
    if (edges & Qt::BottomEdge) {
        r.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    }
    return r;
}

TitleBarWindow::TitleBarWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The margins keep laid-out content off the border strip, so that presses there reach this
    // window.
    setContentsMargins(borderWidth_, borderWidth_, borderWidth_, borderWidth_);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // on hovering.
    setMouseTracking(true);
    settle_.setSingleShot(true);
    settle_.setInterval(250);
    connect(&settle_, &QTimer::timeout, this, &TitleBarWindow::liveResizeEnded);
}

void TitleBarWindow::setResizable(bool resizable) {
    resizable_ = resizable;
    if (!resizable) {
        unsetCursor();
    }
}

void TitleBarWindow::zoom() {
    // A maximised window can be restored even when it is not resizable.
    if (isMaximized()) {
        showNormal();
    } else if (resizable_) {
        showMaximized();
    }
}

bool TitleBarWindow::inTitleBar(QPointF pos) const {
    return pos.y() < contentsMargins().top() + titleBarHeight_;
}

void TitleBarWindow::updateCursor(QPointF pos) {
    const Qt::Edges edges = resizable_ && !isMaximized()
                                ? resizeEdgesAt(pos.toPoint(), size(), borderWidth_)
                                : Qt::Edges();
    // Corners are compared whole and come first, because the single-edge tests below would match
    // them too.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        setCursor(Qt::SizeHorCursor);
    } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void TitleBarWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || windowHandle() == nullptr) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    const Qt::Edges edges = resizeEdgesAt(event->position().toPoint(), size(), borderWidth_);
    if (resizable_ && !isMaximized() && edges) {
        if (!windowHandle()->startSystemResize(edges)) {
            manualResizeEdges_ = edges;
            // Geometry and press point stay fixed during the drag, so each move is computed from
            // the start and clamping at the minimum adds no drift.
            manualResizeStart_ = geometry();
            manualResizePress_ = event->globalPosition().toPoint();
        }
        event->accept();
    } else if (inTitleBar(event->position())) {
        if (!windowHandle()->startSystemMove()) {
            manualMove_ = true;
            // Measured from the frame's corner because move() places the frame, not the client
            // area.
            manualMoveOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        event->accept();
    } else {
        QMainWindow::mousePressEvent(event);
    }
}

void TitleBarWindow::mouseMoveEvent(QMouseEvent* event) {
    if (manualMove_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - manualMoveOffset_);
        event->accept();
        return;
    }
    if (manualResizeEdges_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint delta = event->globalPosition().toPoint() - manualResizePress_;
        // A widget without a set minimum reports 0 by 0, so at least one pixel each way is
        // enforced.
        setGeometry(resizedGeometry(manualResizeStart_, manualResizeEdges_, delta,
                                    minimumSize().expandedTo(QSize(1, 1))));
        event->accept();
        return;
    }
    updateCursor(event->position());
    QMainWindow::mouseMoveEvent(event);
}

void TitleBarWindow::mouseReleaseEvent(QMouseEvent* event) {
    manualMove_ = false;
    manualResizeEdges_ = {};
    QMainWindow::mouseReleaseEvent(event);
}

void TitleBarWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && inTitleBar(event->position())) {
        zoom();
        event->accept();
        return;
    }
    QMainWindow::mouseDoubleClickEvent(event);
}

void TitleBarWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    emit resized();
    // Starting a running timer begins its 250 ms again, so a stream of resizes ends in one timeout
    // after the last.
    settle_.start();
}

void TitleBarWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // A state change restarts the wait as well, even if no resize comes with it.
        settle_.start();
    }
}

} // namespace lumivo
