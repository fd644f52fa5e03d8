// Enhancement runs: a request is accepted only when no run is going on; the
// run's inputs (picture, switches, settings snapshot) are taken on the main
// thread, the work runs on the global queue, and the result is handed back to
// the main thread with a blocking call.
#include "editor/DocumentsController.h"
#include "editor/EnhanceRun.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelBinding.h"
#include "editor/PanelController.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/EnhanceSteps.h"
#include "platform/qt/DelayedPerform.h"
#include "platform/qt/Dispatch.h"
#include "ui_LoadProgressSheet.h"
#include "ui_MainScreenViewController.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QTimer>

namespace lumivo {

void MainScreenViewController::enhanceImageWithSliderValue(int amount) {
    const int level = engineLevelFor(float(amount));
    const bool measure = owner().pixelsProcessRate() == 0 || runState_.exporting();
    if (!runState_.beginRun(measure)) {
        // The request is not lost: when the editor is free, one more run
        // brings the preview up to the values and view of that moment.
        if (!runState_.exporting()) {
            runState_.defer(DeferredWork::Run);
        }
        return;
    }
    enhancingProcessStarted();
    exports_->session().forgetResult();
    if (measure) {
        // The run starts when the benchmark, off the main thread, has measured the rate.
        measureEngineRateThenRun(level);
        return;
    }
    setupAndShowProgressBarViewForCurrentImage();
    applyHDRAlgorithmWithSliderValue(level);
}

void MainScreenViewController::enhancingProcessStarted() {
    dispatchAsyncToMain(this, [this] { disableActionsInRunningMode(); });
}

void MainScreenViewController::settingUpUIElementsForCurrentSelections() {
    if (previewStyle_ == 1) {
        ui_->btnSingleMode->setChecked(false);
        ui_->btnSplitMode->setChecked(true);
    } else if (previewStyle_ == 0) {
        ui_->btnSingleMode->setChecked(true);
        ui_->btnSplitMode->setChecked(false);
    }
    if (zoom_.factor() == 1.0F) {
        ui_->btnZoomOut->setChecked(false);
        ui_->btnZoomIn->setChecked(false);
    }
}

RunSwitches MainScreenViewController::currentSwitches(int level) const {
    const PanelValues& values = panel_->values();
    RunSwitches switches = engineSwitchesFor(values[PanelSlider::HDRAmount], values.colorEnhance,
                                             values.contrastEnhance);
    switches.level = level; // the run's level, taken with its amount when the run was asked for
    return switches;
}

void MainScreenViewController::applyHDRAlgorithmWithSliderValue(int level) {
    settingUpUIElementsForCurrentSelections();

    const bool exporting = runState_.exporting();
    const PhotoFileRef record = exporting ? owner().selectedImageFile() : owner().previewCutFile();
    if (!record) {
        endRunWithoutImage(exporting);
        return;
    }
    // Everything the background work needs, taken here on the main thread.
    const RunSwitches switches = currentSwitches(level);
    const SettingObject preset = panel_->snapshot("");
    if (exporting && exports_->nextSaveIsDeep()) {
        exports_->saveDeepInBackground(record, switches, preset);
        return;
    }
    const RunTicket ticket = runs_.startRun(exporting, switches, panel_->values());
    if (!exporting && !ticket.input) {
        // The preview runs on the cut in memory; without one there is nothing to show.
        endRunWithoutImage(false);
        return;
    }
    // A save run reads the photo as loaded; only when none is in memory is the
    // original file decoded. The preview's cut never is a file.
    const std::string photoPath = exporting ? record->filePath : std::string();
    tasks_.start([this, photoPath, switches, preset, ticket, engine = hooks_.engine,
                  adjust = hooks_.adjust,
                  decode = hooks_.decode](const BackgroundTasks::TokenRef& token) {
        PictureRef engineOutput = ticket.engineOutput;
        bool inputLoaded = true;
        if (!engineOutput) {
            const PictureRef input = ticket.input                   ? ticket.input
                                     : decode && !photoPath.empty() ? decode(photoPath).picture
                                                                    : nullptr;
            inputLoaded = input != nullptr;
            if (input && engine) {
                engineOutput = engine(input, switches);
            }
        }
        const PictureRef output = engineOutput && adjust ? adjust(engineOutput, preset) : nullptr;
        BackgroundTasks::handOver(token, [this, output, inputLoaded, engineOutput, ticket] {
            const bool exporting = ticket.exporting;
            runs_.keepEngineOutput(ticket, engineOutput);
            if (!inputLoaded || !output) {
                endRunWithoutImage(exporting);
                return;
            }
            panel_->binding().showFieldTexts();
            if (exporting) {
                exports_->resultDelivered(output);
            } else {
                enhancingProcessCompletedWithOutputImage(output);
            }
        });
    });
}

void MainScreenViewController::enhancingProcessCompletedWithOutputImage(const PictureRef& image) {
    if (!image) {
        endRunWithoutImage(false);
        return;
    }
    const RunVerdict verdict = runs_.verdict(panel_->values());
    if (verdict != RunVerdict::Show) {
        // Made for a view that is no longer shown (dropped), or with values the
        // panel has moved on from (shown for now): a run brings it up to date.
        runState_.defer(DeferredWork::Run);
    }
    if (verdict == RunVerdict::Drop) {
        dispatchAsyncToMain(this, [this] { composeDeliveredPreview(); });
        return;
    }
    imgFilteredOriginal_ = image;
    beforeSplitPicture_ = image;
    dispatchAsyncToMain(this, [this] { composeDeliveredPreview(); });
    dispatchAsyncToMain(this, [this] { documents_->firstRunDelivered(); });
}

void MainScreenViewController::endRunWithoutImage(bool exporting) {
    // A run that delivers nothing must not leave the editor locked: the run
    // ends, the controls come back and, when this was the first run of a
    // load, the load sheet closes with an alert.
    qWarning() << "An error occured:"
               << "the enhancement run delivered no image";
    if (exporting && exports_->renderWaiting()) {
        exports_->resultDelivered(nullptr);
        return;
    }
    if (exporting) {
        runState_.setExporting(false);
        const bool share = exports_->session().takeShareRequest();
        performAfterDelay(this, 0.1, [this, share] {
            finishRunWithoutResult();
            showAlertWithTitle(
                localized(share ? "ERROR_CANT_SHARE_IMAGE" : "ERROR_CANT_SAVE_IMAGE"),
                QStringLiteral("\n %1").arg(localized("ERROR_DAMAGED_FILE")));
        });
        return;
    }
    performAfterDelay(this, 0.1, [this] { finishRunWithoutResult(); });
}

void MainScreenViewController::finishRunWithoutResult() {
    runState_.delivered();
    const bool loadWaiting = documents_->loadWaitsForRun();
    if (loadWaiting) {
        documents_->closeLoadSheet();
    }
    // The previous result, if any, is shown again.
    if (!imgFilteredOriginal_ && beforeSplitPicture_) {
        imgFilteredOriginal_ = beforeSplitPicture_;
    }
    if (imgFilteredOriginal_) {
        setUpPreviewForEnhancedImage();
    } else {
        enableActionsAfterRun();
    }
    if (loadWaiting) {
        showAlertWithTitle(localized("ERROR_CANT_OPEN"), localized("ERROR_DAMAGED_FILE"));
    }
}

// ---- Re-cut after zoom and pan ----------------------------------------------------

void MainScreenViewController::startTimerEvent() {
    timer_->start(500);
}

void MainScreenViewController::stopTimerEvent() {
    timer_->stop();
}

void MainScreenViewController::performHdrOperation() {
    timer_->stop();
    zoom_.endGesture();
    previewCut_ = zoomedImage_;
    showScaledPreview();
    queueVisiblePartCut();
}

} // namespace lumivo
