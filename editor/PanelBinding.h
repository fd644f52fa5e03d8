// PanelBinding: the adjustment panel's controls bound to one PanelValues.
//
// The values are the panel's source of truth. The controls report what the
// user does through their signals, which update the values first and are then
// passed on (sliderMoved, switchClicked); values set from code are written
// into the controls without their signals. The controls are looked up once,
// by the names of the panel table, when the binding is made.
#pragma once

#include "model/PanelTable.h"
#include "model/PanelValues.h"

#include <QObject>
#include <array>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace lumivo {

class FloatSlider;

class PanelBinding : public QObject {
    Q_OBJECT
public:
    // `panel` holds the sliders, value fields, section views and colour-filter
    // tabs; `tabStrip` shows the chosen tab's strip image.
    PanelBinding(QWidget* panel, QAbstractButton* colorEnhance, QAbstractButton* contrastEnhance,
                 QLabel* tabStrip, QObject* parent = nullptr);

    const PanelValues& values() const { return values_; }
    // Shows the values in the controls; the value fields' texts follow.
    void setValues(const PanelValues& values);
    // One slider set from code, e.g. after a typed value; its field is left alone.
    void setSliderValue(PanelSlider slider, float value);
    void setColorFilterMode(std::int64_t mode);

    // Writes each value field from its slider's value.
    void showFieldTexts();
    // Checks the tab button of the current mode and shows its box; with
    // `stripImage` also the strip image above the tabs.
    void showColorFilterTab(bool stripImage);
    // Gives each slider its range and track from the panel table; the values
    // are limited to those ranges.
    void applyRanges();

    FloatSlider* slider(PanelSlider slider) const { return sliders_[index(slider)]; }
    QLineEdit* field(PanelSlider slider) const { return fields_[index(slider)]; }
    // The slider whose value field this is; nullopt for any other field.
    std::optional<PanelSlider> sliderOfField(const QLineEdit* field) const;

signals:
    // The user moved a slider; values() already holds its new value.
    void sliderMoved(PanelSlider slider);
    // The user clicked one of the two switches; values() already holds its state.
    void switchClicked(PanelCheckBox which);

private:
    static std::size_t index(PanelSlider slider) { return static_cast<std::size_t>(slider); }

    PanelValues values_;
    std::array<FloatSlider*, kPanelSliderCount> sliders_{};
    std::array<QLineEdit*, kPanelSliderCount> fields_{};
    std::array<QAbstractButton*, 3> tabButtons_{};
    std::array<QWidget*, 3> tabBoxes_{};
    QAbstractButton* colorEnhance_;
    QAbstractButton* contrastEnhance_;
    QLabel* tabStrip_;
};

} // namespace lumivo
