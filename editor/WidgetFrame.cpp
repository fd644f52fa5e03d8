#include "editor/WidgetFrame.h"

#include <QWidget>
#include <cmath>

namespace lumivo {

RectF frameOf(const QWidget* view) {
    const QRect g = view->geometry();
    const int parentHeight = view->parentWidget() ? view->parentWidget()->height() : g.height();
    return {double(g.x()), double(parentHeight - g.y() - g.height()), double(g.width()),
            double(g.height())};
}

void setFrame(QWidget* view, const RectF& frame) {
    const int parentHeight =
        view->parentWidget() ? view->parentWidget()->height() : int(frame.height);
    const int x = int(std::lround(frame.x));
    const int w = int(std::lround(frame.width));
    const int h = int(std::lround(frame.height));
    const int y = int(std::lround(parentHeight - frame.y - frame.height));
    view->setGeometry(x, y, w, h);
}

SizeF sizeOf(const QWidget* view) {
    return {double(view->width()), double(view->height())};
}

} // namespace lumivo
