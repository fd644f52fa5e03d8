// The adjustment panel and the history of changes: the widgets are kept in
// line with the model's PanelValues; every rule (load values, snapshot, apply,
// resets, typed values, the history's index and buttons) is the model's.
#include "editor/EditorShortcuts.h"
#include "editor/EditorText.h"
#include "editor/FloatSlider.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelBinding.h"
#include "model/ActionHistory.h"
#include "model/PanelTable.h"
#include "model/PanelValues.h"
#include "ui_MainScreenViewController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace lumivo {

PanelValues MainScreenViewController::panelValues() const {
    return panel_->values();
}

std::int64_t MainScreenViewController::flagColorFilterMode() const {
    return panel_->values().colorFilterMode;
}

bool MainScreenViewController::imageLoaded() const {
    return owner().selectedImageFile() != nullptr;
}

int MainScreenViewController::sigmaAmount() const {
    return int(strengthValue_); // truncated toward zero
}

// ---- History --------------------------------------------------------------------------

SettingObject
MainScreenViewController::createPresetObjectFromSettingWithTitle(const std::string& title) const {
    return lumivo::createPresetObjectFromSettingWithTitle(panelValues(), title);
}

void MainScreenViewController::changeSettingAccordingToPreset(const SettingObject& record) {
    const AppliedPreset applied = lumivo::changeSettingAccordingToPreset(record);
    panel_->setValues(applied.values);
    strengthValue_ = applied.strengthValue;
    selectColorFilterTab(applied.values.colorFilterMode, true);
    enhanceImageWithSliderValue(sigmaAmount());
}

void MainScreenViewController::updateHistoryButtons() {
    const HistoryButtons b = history_->buttons();
    ui_->btnPreviousStep->setEnabled(b.undo);
    ui_->btnNextStep->setEnabled(b.redo);
    ui_->btnResetSteps->setEnabled(b.reset);
}

void MainScreenViewController::addActionToBeMonitored() {
    history_->add(createPresetObjectFromSettingWithTitle("Action Monitor"));
    updateHistoryButtons();
}

void MainScreenViewController::btnPrevStepTapped() {
    if (std::optional<SettingObject> record = history_->undo()) {
        changeSettingAccordingToPreset(*record);
    }
    updateHistoryButtons();
}

void MainScreenViewController::btnNextStepTapped() {
    if (std::optional<SettingObject> record = history_->redo()) {
        changeSettingAccordingToPreset(*record);
    }
    updateHistoryButtons();
}

void MainScreenViewController::btnResetStepsTapped() {
    if (std::optional<SettingObject> record = history_->reset()) {
        changeSettingAccordingToPreset(*record);
    }
    updateHistoryButtons();
}

// ---- Panel ----------------------------------------------------------------------------

void MainScreenViewController::setupViewForCustomEnhance(bool loadValues) {
    if (loadValues) {
        const PanelValues load = panelLoadValues();
        panel_->setValues(load);
        selectColorFilterTab(load.colorFilterMode, true);
    }
    setAllTextsForSliders();
    setupSettingsSlidersUIForRadioActions();
}

void MainScreenViewController::setAllTextsForSliders() {
    panel_->showFieldTexts();
}

void MainScreenViewController::setupSettingsSlidersUIForRadioActions() {
    panel_->setSectionsEnabled(true);
}

void MainScreenViewController::handleSliderCustomEnhance() {
    if (!imageLoaded()) {
        return;
    }
    addActionToBeMonitored();
    setAllTextsForSliders();
    applyCustomEnhanceFilter();
}

void MainScreenViewController::sliderHDRAmountValueChanged() {
    strengthValue_ = panel_->values()[PanelSlider::HDRAmount];
    if (owner().arraySelectedImagesToProcess().empty()) {
        return;
    }
    // Also during a run: the change is recorded, and its run follows this one.
    addActionToBeMonitored();
    enhanceImageWithSliderValue(sigmaAmount());
}

void MainScreenViewController::checkColorEnhanceTapped() {
    addActionToBeMonitored();
    enhanceImageWithSliderValue(sigmaAmount());
}

void MainScreenViewController::checkContrastEnhanceTapped() {
    addActionToBeMonitored();
    enhanceImageWithSliderValue(sigmaAmount());
}

void MainScreenViewController::applyCustomEnhanceFilter() {
    enhanceImageWithSliderValue(sigmaAmount());
}

void MainScreenViewController::selectColorFilterTab(std::int64_t mode, bool setImage) {
    panel_->setColorFilterMode(mode);
    panel_->showColorFilterTab(setImage);
}

void MainScreenViewController::btnColorFilterModeTapped(int mode) {
    PanelValues values = panelValues();
    if (!chooseColorFilterTab(values, mode)) {
        // The tab that is already chosen: the button stays on.
        panel_->showColorFilterTab(false);
        return;
    }
    selectColorFilterTab(values.colorFilterMode, false);
    addActionToBeMonitored();
    applyCustomEnhanceFilter();
}

void MainScreenViewController::btnResetCustomEnhanceTapped(int tag) {
    PanelValues values = panelValues();
    if (tag == int(PanelSection::ColorFilter)) {
        panel_->showColorFilterTab(true);
    }
    float sigma = strengthValue_;
    if (!resetPanelSection(values, sigma, *defaultHdrSetting_, tag)) {
        return;
    }
    panel_->setValues(values);
    strengthValue_ = sigma;
    setupSettingsSlidersUIForRadioActions();
    enhanceImageWithSliderValue(sigmaAmount());
    addActionToBeMonitored();
}

void MainScreenViewController::textFieldInSettingViewUpdated(QLineEdit* field) {
    if (field == nullptr) {
        return;
    }
    const std::optional<PanelSlider> slider = panel_->sliderOfField(field);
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
    const QString shown = localDecimalText(formatSliderValue(*slider, panel_->values()[*slider]));
    if (localDecimalText(formatSliderValue(*slider, accepted.sliderValue)) == shown) {
        field->setText(shown);
        return;
    }
    panel_->setSliderValue(*slider, accepted.sliderValue);
    // In the slider's own format, as on load and after a move: the noise
    // reduction's field keeps its three decimals after a typed value too.
    field->setText(localDecimalText(formatSliderValue(*slider, panel_->values()[*slider])));
    if (*slider == PanelSlider::HDRAmount) {
        sliderHDRAmountValueChanged();
        return;
    }
    if (imageLoaded()) {
        addActionToBeMonitored();
        applyCustomEnhanceFilter();
    }
}

void MainScreenViewController::stepValueField(QLineEdit* field, int direction) {
    const std::optional<PanelSlider> slider = panel_->sliderOfField(field);
    if (!slider || !field->isEnabled()) {
        return;
    }
    const PanelSliderRow& row = panelSliderRow(*slider);
    const float value =
        steppedFieldValue(panel_->values()[*slider], row.minimum, row.maximum, direction);
    field->setText(localDecimalText(formatTypedSliderValue(*slider, value)));
    textFieldInSettingViewUpdated(field);
}

void MainScreenViewController::setupAdjustParamView() {
    runState_.setExporting(false);
    ui_->vwPreviewContainer->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->btnExport), static_cast<QWidget*>(ui_->btnShareService),
          static_cast<QWidget*>(ui_->btnSingleMode), static_cast<QWidget*>(ui_->btnSplitMode),
          static_cast<QWidget*>(ui_->btnPreviousStep), static_cast<QWidget*>(ui_->btnNextStep),
          static_cast<QWidget*>(ui_->btnResetSteps)}) {
        w->setEnabled(false);
    }
    updateZoomButtons(false);
    ui_->vwSidebarSetting->hide();
}

void MainScreenViewController::updateUIForMinimizeAndMaximizeSettingControls() {
    scrollSettingsToTop();
}

void MainScreenViewController::scrollSettingsToTop() {
    ui_->scrollViewSetting->verticalScrollBar()->setValue(0);
}

} // namespace lumivo
