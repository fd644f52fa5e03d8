#include "widgets/CaptionKeys.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace lumivo {

namespace {

void applyTo(QWidget* widget, const CaptionLookup& lookup) {
    const QString textKey = widget->property(kTextKeyProperty).toString();
    if (!textKey.isEmpty()) {
        const QString text = lookup(textKey);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(text);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            box->setTitle(text);
        }
    }
    const QString tipKey = widget->property(kToolTipKeyProperty).toString();
    if (!tipKey.isEmpty()) {
        widget->setToolTip(lookup(tipKey));
    }
    const QString titleKey = widget->property(kWindowTitleKeyProperty).toString();
    if (!titleKey.isEmpty()) {
        widget->setWindowTitle(lookup(titleKey));
    }
}

} // namespace

void applyCaptionKeys(QWidget* root, const CaptionLookup& lookup) {
    if (root == nullptr || !lookup) {
        return;
    }
    applyTo(root, lookup);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        applyTo(child, lookup);
    }
}

} // namespace lumivo
