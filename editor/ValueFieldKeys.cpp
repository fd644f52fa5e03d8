#include "editor/ValueFieldKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace lumivo {

namespace {

enum class FieldKey { None, Undo, Redo, Up, Down };

FieldKey fieldKey(const QKeyEvent* key) {
    if (key->matches(QKeySequence::Undo)) {
        return FieldKey::Undo;
    }
    if (key->matches(QKeySequence::Redo)) {
        return FieldKey::Redo;
    }
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (key->key() == Qt::Key_Up) {
            return FieldKey::Up;
        }
        if (key->key() == Qt::Key_Down) {
            return FieldKey::Down;
        }
    }
    return FieldKey::None;
}

} // namespace

void ValueFieldKeys::watch(QLineEdit* field) {
    if (field != nullptr) {
        field->installEventFilter(this);
    }
}

bool ValueFieldKeys::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr ||
        (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)) {
        return QObject::eventFilter(watched, event);
    }
    const FieldKey key = fieldKey(static_cast<QKeyEvent*>(event));
    if (key == FieldKey::None) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted: the key comes to the field as a key press, and no window
        // shortcut with the same keys acts on it as well.
        event->accept();
        return true;
    }
    switch (key) {
    case FieldKey::Undo:
        emit undoRequested();
        break;
    case FieldKey::Redo:
        emit redoRequested();
        break;
    case FieldKey::Up:
        emit stepRequested(field, 1);
        break;
    case FieldKey::Down:
        emit stepRequested(field, -1);
        break;
    case FieldKey::None:
        break;
    }
    return true;
}

} // namespace lumivo
