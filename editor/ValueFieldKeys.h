// ValueFieldKeys: the editor's keys inside the panel's value fields.
//
// A line edit keeps Ctrl+Z and Ctrl+Shift+Z for its own text, so the editor's
// undo and redo would never be reached while a value field has the focus. This
// filter takes those keys from the fields and reports them as the editor's
// undo and redo; Up and Down report one step of the field's value.
#pragma once

#include <QObject>

class QLineEdit;

namespace lumivo {

class ValueFieldKeys : public QObject {
    Q_OBJECT
public:
    explicit ValueFieldKeys(QObject* parent = nullptr) : QObject(parent) {}

    // Starts watching `field`'s keys.
    void watch(QLineEdit* field);

signals:
    void undoRequested();
    void redoRequested();
    // Up (+1) or Down (−1) in `field`.
    void stepRequested(QLineEdit* field, int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lumivo
