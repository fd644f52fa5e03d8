// The adjustment panel and the history of changes: the widgets are kept in
// line with the model's PanelValues; every rule (load values, snapshot, apply,
// resets, typed values, the history's index and buttons) is the model's.
#include "editor/FloatSlider.h"
#include "editor/MainScreenViewController.h"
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

namespace {

QString qstr(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

FloatSlider* MainScreenViewController::sliderFor(PanelSlider slider) const {
    return findChild<FloatSlider*>(qstr(panelSliderRow(slider).sliderName));
}

QLineEdit* MainScreenViewController::fieldFor(PanelSlider slider) const {
    return findChild<QLineEdit*>(qstr(panelSliderRow(slider).valueFieldName));
}

std::vector<FloatSlider*> MainScreenViewController::allPanelSliders() const {
    std::vector<FloatSlider*> sliders;
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (FloatSlider* s = sliderFor(row.slider)) {
            sliders.push_back(s);
        }
    }
    return sliders;
}

void MainScreenViewController::applySliderRanges() {
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (FloatSlider* s = sliderFor(row.slider)) {
            s->setFloatRange(row.minimum, row.maximum);
            s->setProperty("trackTag", row.trackTag);
        }
    }
}

PanelValues MainScreenViewController::panelValues() const {
    PanelValues values;
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (FloatSlider* s = sliderFor(row.slider)) {
            values[row.slider] = s->floatValue();
        }
    }
    values.colorEnhance = ui_->checkColorEnhance->isChecked();
    values.contrastEnhance = ui_->checkContrastEnhance->isChecked();
    values.colorFilterMode = flag_color_filter_Mode_;
    return values;
}

void MainScreenViewController::setPanelValues(const PanelValues& values) {
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (FloatSlider* s = sliderFor(row.slider)) {
            s->setFloatValue(values[row.slider]);
        }
    }
    ui_->checkColorEnhance->setChecked(values.colorEnhance);
    ui_->checkContrastEnhance->setChecked(values.contrastEnhance);
    flag_color_filter_Mode_ = values.colorFilterMode;
}

bool MainScreenViewController::imageLoaded() const {
    return owner().selectedImageFile() != nullptr;
}

int MainScreenViewController::sigmaAmount() const {
    return int(currentSigmaValue_); // truncated toward zero
}

// ---- History --------------------------------------------------------------------------

SettingObject
MainScreenViewController::createPresetObjectFromSettingWithTitle(const std::string& title) const {
    return lumivo::createPresetObjectFromSettingWithTitle(panelValues(), title);
}

void MainScreenViewController::changeSettingAccordingToPreset(const SettingObject& record) {
    const AppliedPreset applied = lumivo::changeSettingAccordingToPreset(record);
    setPanelValues(applied.values);
    currentSigmaValue_ = applied.currentSigmaValue;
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
        setPanelValues(load);
        selectColorFilterTab(load.colorFilterMode, true);
    }
    setAllTextsForSliders();
    setupSettingsSlidersUIForRadioActions();
}

void MainScreenViewController::setAllTextsForSliders() {
    for (const PanelSliderRow& row : panelSliderRows()) {
        FloatSlider* s = sliderFor(row.slider);
        QLineEdit* f = fieldFor(row.slider);
        if (s != nullptr && f != nullptr) {
            f->setText(QString::fromStdString(formatSliderValue(row.slider, s->floatValue())));
        }
    }
}

void MainScreenViewController::setupSettingsSlidersUIForRadioActions() {
    for (const PanelSectionRow& row : panelSectionRows()) {
        if (QWidget* section = findChild<QWidget*>(qstr(row.viewName))) {
            setSubviewsEnabled(section, true);
        }
    }
}

void MainScreenViewController::handleSliderCustomEnhance(FloatSlider* /*slider*/) {
    if (!imageLoaded()) {
        return;
    }
    addActionToBeMonitored();
    setAllTextsForSliders();
    applyCustomEnhanceFilter();
}

void MainScreenViewController::sliderHDRAmountValueChanged() {
    currentSigmaValue_ = ui_->sliderHDRAmount->floatValue();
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
    const ColorFilterTabRow& chosen = colorFilterTabSelection(mode);
    for (const ColorFilterTabRow& row : colorFilterTabRows()) {
        const bool on = row.tab == chosen.tab;
        if (auto* button = findChild<QAbstractButton*>(qstr(row.buttonName))) {
            button->setChecked(on);
        }
        if (auto* box = findChild<QWidget*>(qstr(row.boxName))) {
            box->setVisible(on);
        }
    }
    if (setImage) {
        ui_->imgColorFilterMode->setProperty("imageName", qstr(chosen.stripImage));
    }
}

void MainScreenViewController::btnColorFilterModeTapped(int mode) {
    PanelValues values = panelValues();
    if (!chooseColorFilterTab(values, mode)) {
        // The tab that is already chosen: the button stays on.
        selectColorFilterTab(flag_color_filter_Mode_, false);
        return;
    }
    flag_color_filter_Mode_ = values.colorFilterMode;
    selectColorFilterTab(flag_color_filter_Mode_, false);
    addActionToBeMonitored();
    applyCustomEnhanceFilter();
}

void MainScreenViewController::btnResetCustomEnhanceTapped(int tag) {
    PanelValues values = panelValues();
    if (tag == int(PanelSection::ColorFilter)) {
        selectColorFilterTab(flag_color_filter_Mode_, true);
    }
    float sigma = currentSigmaValue_;
    if (!resetPanelSection(values, sigma, *defaultHdrSetting_, tag)) {
        return;
    }
    setPanelValues(values);
    currentSigmaValue_ = sigma;
    setAllTextsForSliders();
    setupSettingsSlidersUIForRadioActions();
    enhanceImageWithSliderValue(sigmaAmount());
    addActionToBeMonitored();
}

void MainScreenViewController::textFieldInSettingViewUpdated(QLineEdit* field) {
    if (field == nullptr) {
        return;
    }
    const std::optional<PanelSlider> slider =
        panelSliderForValueField(field->objectName().toStdString());
    if (!slider) {
        return;
    }
    bool ok = false;
    const float typed = QLocale().toFloat(field->text(), &ok);
    const float value = ok ? typed : field->text().toFloat();
    const TypedValue accepted = acceptTypedValue(*slider, value);
    sliderFor(*slider)->setFloatValue(accepted.sliderValue);
    field->setText(QString::fromStdString(accepted.text));
    if (*slider == PanelSlider::HDRAmount) {
        sliderHDRAmountValueChanged();
        return;
    }
    if (imageLoaded()) {
        addActionToBeMonitored();
        applyCustomEnhanceFilter();
    }
}

void MainScreenViewController::setupAdjustParamView() {
    runState_.setExporting(false);
    const QRect r = ui_->vwPreviewContainer->geometry();
    actualPreviewSize_ = {double(r.width()), double(r.height())};
    ui_->vwPreviewContainer->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->btnExport), static_cast<QWidget*>(ui_->btnShareService),
          static_cast<QWidget*>(ui_->btnSingleMode), static_cast<QWidget*>(ui_->btnSplitMode),
          static_cast<QWidget*>(ui_->btnPreviousStep), static_cast<QWidget*>(ui_->btnNextStep),
          static_cast<QWidget*>(ui_->btnResetSteps)}) {
        w->setEnabled(false);
    }
    ui_->vwSidebarSetting->hide();
}

void MainScreenViewController::updateUIForMinimizeAndMaximizeSettingControls() {
    scrollSettingsToTop();
}

void MainScreenViewController::scrollSettingsToTop() {
    ui_->scrollViewSetting->verticalScrollBar()->setValue(0);
}

} // namespace lumivo
