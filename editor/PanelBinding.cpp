#include "editor/PanelBinding.h"

#include "editor/EditorText.h"
#include "editor/FloatSlider.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

namespace lumivo {

namespace {

QString qstr(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

PanelBinding::PanelBinding(QWidget* panel, QAbstractButton* colorEnhance,
                           QAbstractButton* contrastEnhance, QLabel* tabStrip, QObject* parent)
    : QObject(parent), colorEnhance_(colorEnhance), contrastEnhance_(contrastEnhance),
      tabStrip_(tabStrip) {
    for (const PanelSliderRow& row : panelSliderRows()) {
        FloatSlider* s = panel->findChild<FloatSlider*>(qstr(row.sliderName));
        sliders_[index(row.slider)] = s;
        fields_[index(row.slider)] = panel->findChild<QLineEdit*>(qstr(row.valueFieldName));
        if (s != nullptr) {
            values_[row.slider] = s->floatValue();
            connect(s, &FloatSlider::floatValueChanged, this, [this, which = row.slider](float v) {
                values_[which] = v;
                emit sliderMoved(which);
            });
        }
    }
    for (std::size_t i = 0; i < colorFilterTabRows().size(); ++i) {
        tabButtons_[i] =
            panel->findChild<QAbstractButton*>(qstr(colorFilterTabRows()[i].buttonName));
        tabBoxes_[i] = panel->findChild<QWidget*>(qstr(colorFilterTabRows()[i].boxName));
    }
    values_.colorEnhance = colorEnhance_->isChecked();
    values_.contrastEnhance = contrastEnhance_->isChecked();
    // A switch holds its state whoever changes it; only a click is passed on.
    connect(colorEnhance_, &QAbstractButton::toggled, this,
            [this](bool on) { values_.colorEnhance = on; });
    connect(contrastEnhance_, &QAbstractButton::toggled, this,
            [this](bool on) { values_.contrastEnhance = on; });
    connect(colorEnhance_, &QAbstractButton::clicked, this,
            [this] { emit switchClicked(PanelCheckBox::ColorEnhance); });
    connect(contrastEnhance_, &QAbstractButton::clicked, this,
            [this] { emit switchClicked(PanelCheckBox::ContrastEnhance); });
}

void PanelBinding::setValues(const PanelValues& values) {
    for (const PanelSliderRow& row : panelSliderRows()) {
        setSliderValue(row.slider, values[row.slider]);
    }
    colorEnhance_->setChecked(values.colorEnhance);
    contrastEnhance_->setChecked(values.contrastEnhance);
    values_.colorFilterMode = values.colorFilterMode;
    showFieldTexts();
}

void PanelBinding::setSliderValue(PanelSlider which, float value) {
    // Limited to the slider's range, the range the table gives the control.
    values_[which] = clampToSlider(which, value);
    if (FloatSlider* s = slider(which)) {
        s->setFloatValue(values_[which]);
    }
}

void PanelBinding::setColorFilterMode(std::int64_t mode) {
    values_.colorFilterMode = mode;
}

void PanelBinding::showFieldTexts() {
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (QLineEdit* f = field(row.slider)) {
            f->setText(localDecimalText(formatSliderValue(row.slider, values_[row.slider])));
        }
    }
}

void PanelBinding::showColorFilterTab(bool stripImage) {
    const ColorFilterTabRow& chosen = colorFilterTabSelection(values_.colorFilterMode);
    for (std::size_t i = 0; i < colorFilterTabRows().size(); ++i) {
        const bool on = colorFilterTabRows()[i].tab == chosen.tab;
        if (tabButtons_[i] != nullptr) {
            tabButtons_[i]->setChecked(on);
        }
        if (tabBoxes_[i] != nullptr) {
            tabBoxes_[i]->setVisible(on);
        }
    }
    if (stripImage && tabStrip_ != nullptr) {
        tabStrip_->setProperty("imageName", qstr(chosen.stripImage));
    }
}

void PanelBinding::applyRanges() {
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (FloatSlider* s = slider(row.slider)) {
            s->setFloatRange(row.minimum, row.maximum);
            s->setProperty("trackTag", row.trackTag);
        }
        setSliderValue(row.slider, values_[row.slider]);
    }
}

std::optional<PanelSlider> PanelBinding::sliderOfField(const QLineEdit* f) const {
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (f != nullptr && field(row.slider) == f) {
            return row.slider;
        }
    }
    return std::nullopt;
}

} // namespace lumivo
