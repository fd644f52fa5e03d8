// Keeps a menu action enabled exactly while a button is: the Edit menu's Undo and
// Redo follow the editor's history buttons.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QAction;

namespace lumivo {

class ActionFollowsButton : public QObject {
public:
    // Lives as long as the button (its parent).
    ActionFollowsButton(QAction* action, QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QAction> action_;
    QAbstractButton* button_;
};

} // namespace lumivo
