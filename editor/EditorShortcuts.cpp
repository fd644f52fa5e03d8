#include "editor/EditorShortcuts.h"

#include <algorithm>

namespace lumivo {

QList<QKeySequence> editorShortcutKeys(EditorShortcut shortcut) {
    switch (shortcut) {
    case EditorShortcut::ZoomIn:
        // Ctrl+= is the same key as Ctrl++ without Shift on most layouts.
        return {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    case EditorShortcut::ZoomOut:
        return {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
    case EditorShortcut::ActualSize:
        return {QKeySequence(Qt::CTRL | Qt::Key_0)};
    case EditorShortcut::Undo:
        return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
    case EditorShortcut::Redo:
        return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    }
    return {};
}

float steppedFieldValue(float value, float minimum, float maximum, int direction) {
    const float step = (maximum - minimum) / 100.0F;
    return std::clamp(value + float(direction) * step, minimum, maximum);
}

} // namespace lumivo
