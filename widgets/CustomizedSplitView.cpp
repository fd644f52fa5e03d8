#include "widgets/CustomizedSplitView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace lumivo {

namespace {

RectF toRectF(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

int pick(Qt::Orientation orientation, const QPoint& p) {
    return orientation == Qt::Horizontal ? p.x() : p.y();
}

} // namespace

CustomizedSplitView::CustomizedSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    init();
}

CustomizedSplitView::CustomizedSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    init();
}

void CustomizedSplitView::init() {
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (delegate_ != nullptr) {
            delegate_->splitViewDidResizeSubviews();
        }
    });
}

// Qt's horizontal splitter puts its panes side by side: a vertical divider.
SplitAxis CustomizedSplitView::axis() const {
    return orientation() == Qt::Horizontal ? SplitAxis::Vertical : SplitAxis::Horizontal;
}

std::vector<RectF> CustomizedSplitView::paneFrames() const {
    std::vector<RectF> frames;
    for (int i = 0; i < count(); ++i) {
        frames.push_back(toRectF(widget(i)->geometry()));
    }
    return frames;
}

double CustomizedSplitView::positionOfDividerAtIndex(int index) const {
    std::vector<SplitPane> panes;
    const QList<int> lengths = sizes();
    for (int i = 0; i < count(); ++i) {
        const bool collapsed = widget(i)->isHidden() || lengths.value(i) == 0;
        panes.push_back({toRectF(widget(i)->geometry()), collapsed});
    }
    return lumivo::positionOfDividerAtIndex(panes, axis(), index);
}

QSplitterHandle* CustomizedSplitView::createHandle() {
    return new CustomizedSplitViewHandle(orientation(), this);
}

void CustomizedSplitView::resizeEvent(QResizeEvent* event) {
    const std::vector<RectF> before = paneFrames();
    QSplitter::resizeEvent(event);
    if (delegate_ == nullptr || count() == 0 || !event->oldSize().isValid()) {
        return;
    }
    std::vector<RectF> panes = before;
    const SizeF oldSize{double(event->oldSize().width()), double(event->oldSize().height())};
    const SizeF newSize{double(width()), double(height())};
    delegate_->resizeSubviews(panes, axis(), oldSize, newSize, handleWidth());
    QList<int> lengths;
    for (const RectF& pane : panes) {
        lengths << static_cast<int>(std::lround(std::max(0.0, lengthOf(pane, axis()))));
    }
    setSizes(lengths);
    delegate_->splitViewDidResizeSubviews();
}

CustomizedSplitViewHandle::CustomizedSplitViewHandle(Qt::Orientation orientation,
                                                     CustomizedSplitView* parent)
    : QSplitterHandle(orientation, parent), view_(parent) {}

void CustomizedSplitViewHandle::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor dark(40, 40, 40, static_cast<int>(std::lround(0.99 * 255)));
    const QColor light(170, 170, 170); // the desktop's light grey
    const double h = height();
    for (const DividerStroke& stroke : dividerStrokes({0, 0, double(width()), h})) {
        // The strokes have their origin at the lower left; widgets count from the top.
        const QRectF r(stroke.rect.x, h - stroke.rect.y - stroke.rect.height, stroke.rect.width,
                       stroke.rect.height);
        painter.fillRect(r, stroke.dark ? dark : light);
    }
}

void CustomizedSplitViewHandle::mousePressEvent(QMouseEvent* event) {
    pressOffset_ = pick(orientation(), event->position().toPoint());
    QSplitterHandle::mousePressEvent(event);
}

void CustomizedSplitViewHandle::mouseMoveEvent(QMouseEvent* event) {
    CustomSplitViewDelegate* delegate = view_->splitDelegate();
    if (delegate == nullptr || !(event->buttons() & Qt::LeftButton)) {
        QSplitterHandle::mouseMoveEvent(event);
        return;
    }
    const int index = view_->indexOf(this) - 1; // the divider after pane `index`
    const double proposed =
        pick(orientation(), mapToParent(event->position().toPoint())) - pressOffset_;
    const std::vector<RectF> panes = view_->paneFrames();
    const double lowest = delegate->constrainMinCoordinate(panes, view_->axis(), proposed, index);
    const double highest = delegate->constrainMaxCoordinate(panes, view_->axis(), proposed, index);
    const double position = std::clamp(proposed, lowest, std::max(lowest, highest));
    delegate->setIsSplitViewHandleMoved(true);
    moveSplitter(static_cast<int>(std::lround(position)));
}

} // namespace lumivo
