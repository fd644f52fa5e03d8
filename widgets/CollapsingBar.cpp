#include "widgets/CollapsingBar.h"

#include "widgets/IMGButton.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace lumivo {

namespace {

IMGButton* collapsingButton(QLayoutItem* item) {
    auto* button = qobject_cast<IMGButton*>(item->widget());
    return button != nullptr && button->titleCollapses() && !button->text().isEmpty() ? button
                                                                                      : nullptr;
}

} // namespace

CollapsingBar::CollapsingBar(QWidget* bar) : QObject(bar), bar_(bar) {
    bar_->installEventFilter(this);
}

int CollapsingBar::titledRowWidth() const {
    QLayout* layout = bar_->layout();
    if (layout == nullptr) {
        return 0;
    }
    const QMargins margins = layout->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->isEmpty() && item->spacerItem() == nullptr) {
            continue; // a hidden widget takes no room
        }
        // A collapsed button's layout hint is capped; its own hint is not.
        const IMGButton* button = collapsingButton(item);
        width += button != nullptr ? button->sizeHint().width() : item->sizeHint().width();
        ++shown;
    }
    return width + std::max(0, shown - 1) * std::max(0, layout->spacing());
}

void CollapsingBar::refit() {
    QLayout* layout = bar_->layout();
    if (layout == nullptr) {
        return;
    }
    collapsed_ = bar_->width() < titledRowWidth();
    for (int i = 0; i < layout->count(); ++i) {
        if (IMGButton* button = collapsingButton(layout->itemAt(i))) {
            const int iconOnly = button->minimumWidth() > 0 ? button->minimumWidth()
                                                            : button->iconOnlySizeHint().width();
            button->setMaximumWidth(collapsed_ ? iconOnly : QWIDGETSIZE_MAX);
        }
    }
}

bool CollapsingBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        refit();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumivo
