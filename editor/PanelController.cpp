#include "editor/PanelController.h"

#include "editor/EditorShortcuts.h"
#include "editor/EditorText.h"
#include "editor/FloatSlider.h"
#include "editor/PanelBinding.h"
#include "model/SnapshotDate.h"
#include "ui_MainScreenViewController.h"
#include "widgets/FormatterValidators.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>

namespace lumivo {

PanelController::PanelController(Ui::MainScreenViewController& ui,
                                 std::function<bool()> photoLoaded, QObject* parent)
    : QObject(parent), ui_(ui), photoLoaded_(std::move(photoLoaded)),
      binding_(new PanelBinding(ui.vwSettings, ui.checkColorEnhance, ui.checkContrastEnhance,
                                ui.imgColorFilterMode, this)) {
    connect(binding_, &PanelBinding::sliderMoved, this, &PanelController::sliderMoved);
    connect(binding_, &PanelBinding::switchClicked, this, [this](PanelCheckBox which) {
        if (which == PanelCheckBox::ColorEnhance) {
            colorEnhanceClicked();
        } else {
            contrastEnhanceClicked();
        }
    });
}

const PanelValues& PanelController::values() const {
    return binding_->values();
}

// ---- History --------------------------------------------------------------------------

SettingObject PanelController::snapshot(const std::string& title) const {
    if (!record_ || record_->first != values()) {
        record_.emplace(values(), createPresetObjectFromSettingWithTitle(values(), "", ""));
    }
    SettingObject record = record_->second;
    record.setStrPresetTitle(BoxedValue::ofString(title));
    record.setDateString(BoxedValue::ofString(snapshotDateString()));
    return record;
}

void PanelController::apply(const SettingObject& record) {
    const AppliedPreset applied = changeSettingAccordingToPreset(record);
    binding_->setValues(applied.values);
    strength_ = applied.strengthValue;
    selectColorFilterTab(applied.values.colorFilterMode, true);
    emit runRequested();
}

void PanelController::showHistoryButtons() {
    const HistoryButtons b = history_.buttons();
    ui_.btnPreviousStep->setEnabled(b.undo);
    ui_.btnNextStep->setEnabled(b.redo);
    ui_.btnResetSteps->setEnabled(b.reset);
}

void PanelController::recordChange() {
    history_.add(snapshot("Action Monitor"));
    showHistoryButtons();
}

void PanelController::applyRecordOf(const std::optional<SettingObject>& record) {
    if (record) {
        apply(*record);
    }
    showHistoryButtons();
}

void PanelController::undo() {
    applyRecordOf(history_.undo());
}

void PanelController::redo() {
    applyRecordOf(history_.redo());
}

void PanelController::revertAll() {
    applyRecordOf(history_.reset());
}

void PanelController::showHistoryAfterRun() {
    history_.updateButtonsAfterRun();
    showHistoryButtons();
}

// ---- Set-up and a new photo -------------------------------------------------------------

void PanelController::setUp() {
    // One decimal-number formatter for every value field except glow and the two check-box amounts.
    if (numberFormatter_ == nullptr) {
        numberFormatter_ = new OnlyDecimalNumberValidator(this);
    }
    for (const PanelSliderRow& row : panelSliderRows()) {
        QLineEdit* field = binding_->field(row.slider);
        if (field != nullptr && row.valueFieldName != "txtGlow") {
            field->setValidator(numberFormatter_);
        }
    }
    binding_->applyRanges();
    selectColorFilterTab(1, false);
}

void PanelController::startForNewPhoto() {
    history_.clear();
    strength_ = panelSliderRow(PanelSlider::HDRAmount).loadValue;
    const PanelValues load = panelLoadValues();
    binding_->setValues(load);
    selectColorFilterTab(load.colorFilterMode, true);
}

void PanelController::setControlsEnabled(bool enabled) {
    for (QWidget* child : ui_.vwSettings->findChildren<QWidget*>()) {
        child->setEnabled(enabled);
    }
}

void PanelController::scrollToTop() {
    ui_.scrollViewSetting->verticalScrollBar()->setValue(0);
}

// ---- The user's actions -------------------------------------------------------------------

void PanelController::sliderMoved(PanelSlider slider) {
    if (slider == PanelSlider::HDRAmount) {
        strengthMoved();
        return;
    }
    if (!photoLoaded_()) {
        return;
    }
    recordChange();
    binding_->showFieldTexts();
    emit runRequested();
}

void PanelController::strengthMoved() {
    strength_ = values()[PanelSlider::HDRAmount];
    if (!photoLoaded_()) {
        return;
    }
    // Also during a run: the change is recorded, and its run follows this one.
    recordChange();
    emit runRequested();
}

void PanelController::colorEnhanceClicked() {
    recordChange();
    emit runRequested();
}

void PanelController::contrastEnhanceClicked() {
    recordChange();
    emit runRequested();
}

void PanelController::selectColorFilterTab(std::int64_t mode, bool stripImage) {
    binding_->setColorFilterMode(mode);
    binding_->showColorFilterTab(stripImage);
}

void PanelController::colorFilterTabClicked(int mode) {
    PanelValues chosen = values();
    if (!chooseColorFilterTab(chosen, mode)) {
        // The tab that is already chosen: the button stays on.
        binding_->showColorFilterTab(false);
        return;
    }
    selectColorFilterTab(chosen.colorFilterMode, false);
    recordChange();
    emit runRequested();
}

void PanelController::resetSection(int tag) {
    PanelValues reset = values();
    if (tag == int(PanelSection::ColorFilter)) {
        binding_->showColorFilterTab(true);
    }
    float strength = strength_;
    if (!resetPanelSection(reset, strength, defaultHdrSetting_, tag)) {
        return;
    }
    binding_->setValues(reset);
    strength_ = strength;
    emit runRequested();
    recordChange();
}

void PanelController::fieldEdited(QLineEdit* field) {
    if (field == nullptr) {
        return;
    }
    const std::optional<PanelSlider> slider = binding_->sliderOfField(field);
    if (!slider) {
        return;
    }
    bool ok = false;
    const float typed = QLocale().toFloat(field->text(), &ok);
    const float value = ok ? typed : field->text().toFloat();
    const TypedValue accepted = acceptTypedValue(*slider, value);
    // Return and then leaving the field both finish the edit, and so does
    // leaving a field that was only visited: a value that reads as the one
    // shown is no change, and makes no history entry and no run.
    const QString shown = localDecimalText(formatSliderValue(*slider, values()[*slider]));
    if (localDecimalText(formatSliderValue(*slider, accepted.sliderValue)) == shown) {
        field->setText(shown);
        return;
    }
    binding_->setSliderValue(*slider, accepted.sliderValue);
    // In the slider's own format, as on load and after a move: the noise
    // reduction's field keeps its three decimals after a typed value too.
    field->setText(localDecimalText(formatSliderValue(*slider, values()[*slider])));
    if (*slider == PanelSlider::HDRAmount) {
        strengthMoved();
        return;
    }
    if (photoLoaded_()) {
        recordChange();
        emit runRequested();
    }
}

void PanelController::stepField(QLineEdit* field, int direction) {
    const std::optional<PanelSlider> slider = binding_->sliderOfField(field);
    if (!slider || !field->isEnabled()) {
        return;
    }
    const PanelSliderRow& row = panelSliderRow(*slider);
    const float value = steppedFieldValue(values()[*slider], row.minimum, row.maximum, direction);
    field->setText(localDecimalText(formatTypedSliderValue(*slider, value)));
    fieldEdited(field);
}

} // namespace lumivo
