#include "widgets/CustomTextField.h"

#include <QKeyEvent>

namespace lumivo {

int arrowKeyDirection(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        return 1;
    case Qt::Key_Left:
    case Qt::Key_Down:
        return -1;
    default:
        return 0;
    }
}

CustomTextField::CustomTextField(QWidget* parent) : QLineEdit(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSelectionHighlightColor();
}

void CustomTextField::setSelectionHighlightColor() {
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(85, 85, 85));
    p.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(p);
}

void CustomTextField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat()) {
        return;
    }
    const int direction = arrowKeyDirection(event->key());
    if (direction > 0) {
        emit upArrowReleased();
    } else if (direction < 0) {
        emit downArrowReleased();
    }
}

} // namespace lumivo
