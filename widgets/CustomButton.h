// CustomButton: a flat segment button (the colour-band panel's tabs).
//
// Its title is centred in its own font, white while the button is on
// (checked) and grey (136, 137, 135) while off; the pointer over it shows the
// pointing hand. The segment behind the title is left to the style sheet.
#pragma once

#include <QPushButton>

namespace lumivo {

class CustomButton : public QPushButton {
    Q_OBJECT
public:
    static QColor onTitleColor();
    static QColor offTitleColor();

    explicit CustomButton(QWidget* parent = nullptr);

    QColor titleColor() const { return isChecked() ? onTitleColor() : offTitleColor(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumivo
