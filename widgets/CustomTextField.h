// CustomTextField: a rounded text field that reports arrow-key releases.
//
// Releasing the right or up arrow emits upArrowReleased, the left or down arrow
// downArrowReleased, once per release (auto-repeat releases are not reports). Selected text shows
// on dark grey.
#pragma once

#include <QLineEdit>

namespace lumivo {

class CustomTextField : public QLineEdit {
    Q_OBJECT
public:
    // The corner radius that style sheets give these fields.
    static constexpr int kCornerRadius = 8;

    explicit CustomTextField(QWidget* parent = nullptr);

    // Gives selected text a dark grey background.
    void setSelectionHighlightColor();

signals:
    void upArrowReleased();
    void downArrowReleased();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

// Which report a released key makes: +1 up, -1 down, 0 none.
int arrowKeyDirection(int qtKey);

} // namespace lumivo
