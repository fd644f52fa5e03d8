// CustomTextField: a rounded text field that reports arrow-key releases.
//
// Releasing the right or up arrow sends upArrowKeyOnTextField, the left or down
// arrow downArrowKeyOnTextField, once per release (auto-repeat releases are not
// reports). Selected text shows on dark grey.
#pragma once

#include <QLineEdit>

namespace lumivo {

class CustomTextField;

class CustomTextFieldDelegate {
public:
    virtual ~CustomTextFieldDelegate() = default;
    // Both optional; the defaults do nothing.
    virtual void upArrowKeyOnTextField(CustomTextField* /*field*/) {}
    virtual void downArrowKeyOnTextField(CustomTextField* /*field*/) {}
};

class CustomTextField : public QLineEdit {
    Q_OBJECT
public:
    // The corner radius that style sheets give these fields.
    static constexpr int kCornerRadius = 8;

    explicit CustomTextField(QWidget* parent = nullptr);

    // The delegate is not owned and must outlive the field (or be reset first).
    void setDelegate(CustomTextFieldDelegate* delegate) { delegate_ = delegate; }
    CustomTextFieldDelegate* delegate() const { return delegate_; }

    // Gives selected text a dark grey background.
    void setSelectionHighlightColor();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    CustomTextFieldDelegate* delegate_ = nullptr;
};

// Which report a released key makes: +1 up, -1 down, 0 none.
int arrowKeyDirection(int qtKey);

} // namespace lumivo
