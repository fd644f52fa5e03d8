// EditorProbe: what tests and benchmarks read of the editor's inner state.
//
// The window around the editor needs none of this; tests need it to tell
// what the editor is doing (its mode, how many runs it made, which sheet is
// up) and to order overlapping background work.
#pragma once

#include "editor/DocumentsController.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PreviewView.h"
#include "editor/RatingPrompt.h"
#include "editor/RunProgress.h"

#include <QDialog>

namespace lumivo {

class EditorProbe {
public:
    explicit EditorProbe(MainScreenViewController& editor) : editor_(editor) {}

    EditorMode editorMode() const { return editor_.runState_.mode(); }
    bool isExportingPhoto() const { return editor_.runState_.exporting(); }
    bool hasPendingOpen() const { return editor_.runState_.pending() == DeferredWork::Open; }
    int runCount() const { return editor_.runs_.runCount(); }
    int exportRunCount() const { return editor_.runs_.exportRunCount(); }
    // The editor's background work (tests hold it to order overlapping tasks).
    BackgroundTasks& backgroundTasks() { return editor_.tasks_; }
    bool progressBarVisible() const { return editor_.progress_->progressBarVisible(); }
    void setBenchmarkImagePath(const QString& path) {
        editor_.progress_->setBenchmarkImagePath(path);
    }

    float currentZoomFactor() const { return editor_.view_->zoomFactor(); }
    std::int64_t previewStyle() const { return editor_.view_->previewStyle(); }
    PictureRef previewCut() const { return editor_.previewCut_; }

    PictureRef lastExportedImage() const { return editor_.exports_->session().result(); }
    QDialog* saveChangesSheet() const { return editor_.documents_->saveChangesSheet(); }
    QDialog* rateUsSheet() const { return editor_.rating_->sheet(); }
    // A photo waits for the save-changes sheet's answer before it replaces the loaded one.
    bool hasReplacementWaiting() const { return editor_.documents_->replacementWaiting(); }

private:
    MainScreenViewController& editor_;
};

} // namespace lumivo
