#include "app/ActionFollowsButton.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>

namespace lumivo {

ActionFollowsButton::ActionFollowsButton(QAction* action, QAbstractButton* button)
    : QObject(button), action_(action), button_(button) {
    button_->installEventFilter(this);
    follow();
}

bool ActionFollowsButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ && event->type() == QEvent::EnabledChange) {
        follow();
    }
    return QObject::eventFilter(watched, event);
}

void ActionFollowsButton::follow() {
    if (action_) {
        action_->setEnabled(button_->isEnabled());
    }
}

} // namespace lumivo
