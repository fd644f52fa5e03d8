// The editor's keyboard shortcuts: the one list the editor binds and the help
// page is checked against.
#pragma once

#include <QKeySequence>
#include <QList>

namespace lumivo {

enum class EditorShortcut { ZoomIn, ZoomOut, ActualSize, Undo, Redo };

// The keys of a shortcut, the first one the one shown to the user.
QList<QKeySequence> editorShortcutKeys(EditorShortcut shortcut);

// One Up or Down press in a value field: a hundredth of the slider's range,
// kept inside it.
float steppedFieldValue(float value, float minimum, float maximum, int direction);

} // namespace lumivo
