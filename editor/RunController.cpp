// Enhancement runs: a request is accepted only when no run is going on (one
// made meanwhile is kept, the latest replacing the earlier, and runs when the
// editor is free). A preview run is a request to the preview pipeline, which
// makes the result and its composition in one trip off the main thread and
// delivers the frame by a queued signal; a save run works on the editor's
// background tasks and hands its result back the same way.
#include "editor/DocumentsController.h"
#include "editor/EnhanceRun.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelBinding.h"
#include "editor/PanelController.h"
#include "editor/PreviewPipeline.h"
#include "editor/PreviewView.h"
#include "editor/RunProgress.h"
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
        progress_->measureEngineRateThenRun(level);
        return;
    }
    progress_->setupAndShowProgressBarViewForCurrentImage();
    applyHDRAlgorithmWithSliderValue(level);
}

void MainScreenViewController::enhancingProcessStarted() {
    dispatchAsyncToMain(this, [this] { disableActionsInRunningMode(); });
}

void MainScreenViewController::settingUpUIElementsForCurrentSelections() {
    if (view_->previewStyle() == 1) {
        ui_->btnSingleMode->setChecked(false);
        ui_->btnSplitMode->setChecked(true);
    } else if (view_->previewStyle() == 0) {
        ui_->btnSingleMode->setChecked(true);
        ui_->btnSplitMode->setChecked(false);
    }
    if (view_->zoomFactor() == 1.0F) {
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
    if (!exporting) {
        const RunTicket ticket = runs_.startRun(false, switches, panel_->values());
        if (!ticket.input) {
            // The preview runs on the cut in memory; without one there is nothing to show.
            endRunWithoutImage(false);
            return;
        }
        requestPreviewFrame(ticket, switches);
        return;
    }
    const SettingObject preset = panel_->snapshot("");
    if (exports_->nextSaveIsDeep()) {
        exports_->saveDeepInBackground(record, switches, preset);
        return;
    }
    const RunTicket ticket = runs_.startRun(true, switches, panel_->values());
    // A save run reads the photo as loaded; only when none is in memory is the
    // original file decoded.
    const std::string photoPath = record->filePath;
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
            runs_.keepEngineOutput(ticket, engineOutput);
            if (!inputLoaded || !output) {
                endRunWithoutImage(true);
                return;
            }
            panel_->binding().showFieldTexts();
            exports_->resultDelivered(output);
        });
    });
}

PreviewPipeline& MainScreenViewController::previewPipeline() {
    if (!pipeline_) {
        pipeline_ = std::make_unique<PreviewPipeline>();
        connect(pipeline_.get(), &PreviewPipeline::frameReady, this,
                &MainScreenViewController::showPreviewFrame);
    }
    return *pipeline_;
}

void MainScreenViewController::requestPreviewFrame(const RunTicket& ticket,
                                                   const RunSwitches& switches) {
    PreviewPipeline& pipeline = previewPipeline();
    pipeline.setSteps({hooks_.engine, hooks_.adjust});
    PreviewRequest request;
    request.source = ticket.input;
    request.sourceSerial = ticket.key.pictureSerial;
    request.crop = {0, 0, ticket.input->size().width, ticket.input->size().height};
    request.switches = switches;
    request.values = panel_->values();
    request.divider = view_->dividerPosition();
    request.containerWidth = ui_->vwImageContainer->width();
    request.display = displayColour_;
    pipeline.render(std::move(request));
}

void MainScreenViewController::showPreviewFrame(const PreviewFrame& frame) {
    if (!frame.output) {
        endRunWithoutImage(false);
        return;
    }
    const PreviewRequest& asked = previewPipeline().latestRequest();
    const float divider = view_->dividerPosition();
    const double containerWidth = ui_->vwImageContainer->width();
    if (frame.hasResult() && (asked.divider != divider || asked.containerWidth != containerWidth)) {
        // The divider or the view moved while the frame was made (a new photo's
        // view is laid out after its first run was asked for): composed again,
        // which reuses everything else the pipeline made.
        PreviewRequest again = asked;
        again.divider = divider;
        again.containerWidth = containerWidth;
        previewPipeline().render(std::move(again));
        return;
    }
    panel_->binding().showFieldTexts();
    const RunVerdict verdict = runs_.verdict(panel_->values());
    if (verdict != RunVerdict::Show) {
        // Made for a view that is no longer shown (dropped), or with values the
        // panel has moved on from (shown for now): a run brings it up to date.
        runState_.defer(DeferredWork::Run);
    }
    if (verdict == RunVerdict::Drop) {
        composeDeliveredPreview();
        return;
    }
    imgFilteredOriginal_ = frame.output;
    beforeSplitPicture_ = frame.output;
    documents_->firstRunDelivered();
    runState_.delivered();
    // Compositions asked for before this frame would bring back an older picture.
    ++compositionSerial_;
    if (!frame.hasResult()) {
        enableActionsAfterRun();
        return;
    }
    showComposition(frame.output, frame.before, frame.cut, frame.afterImage, frame.beforeImage);
    enableActionsAfterRun();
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

} // namespace lumivo
