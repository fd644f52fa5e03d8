#include "photos_extension/ExtensionController.h"

#include "editor/DocumentsController.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "imagefiles/PhotoFile.h"
#include "model/SettingArchive.h"
#include "photos_extension/AdjustmentArchive.h"
#include "photos_extension/RenderedContent.h"
#include "platform/qt/NotificationCenter.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <utility>

namespace lumivo::extension {

namespace {
// How often a pending load or finish looks at the editor again.
constexpr int kWatchIntervalMs = 20;
// The host's window settles on its size before a photo is loaded into it, and
// a person sees the editor appear before the load sheet covers it.
constexpr double kStartDelaySeconds = 0.3;
// A window that has not changed size for this long has ended its live resize.
constexpr int kEndResizeMs = 250;
} // namespace

ExtensionController::ExtensionController(std::filesystem::path stringsDirectory)
    : dictLanguageTokens_(LocalizedStrings::fromEnvironment(std::move(stringsDirectory))) {
    // The editor reaches its state owner on every access: this controller,
    // from before the editor exists until after it is gone.
    StateOwner::setShared(this);
    renderPool_.setMaxThreadCount(1);
    endResizeTimer_.setSingleShot(true);
    endResizeTimer_.setInterval(kEndResizeMs);
    connect(&endResizeTimer_, &QTimer::timeout, this, [this] {
        if (editor_) {
            editor_->windowDidEndLiveResize();
        }
    });
    watchTimer_.setInterval(kWatchIntervalMs);
    connect(&watchTimer_, &QTimer::timeout, this, &ExtensionController::watchEditor);
}

ExtensionController::~ExtensionController() {
    watchTimer_.stop();
    initialSetup_.cancel();
    // An unattended render under way writes nothing more, and ends before
    // anything it uses goes.
    unattendedCancelled_ = true;
    renderPool_.waitForDone();
    stopObservingWindow();
    if (completionHandlerBlock_) {
        // The host hears back once even when the extension goes away first.
        isExportingPhoto_ = false;
        callToCompletionHandlerBlock(nullptr);
    }
    delete editor_.data();
    if (StateOwner::shared() == this) {
        StateOwner::setShared(nullptr);
    }
}

bool ExtensionController::canHandleAdjustmentData(const AdjustmentData& /*data*/) const {
    // Earlier edits are never resumed: the host hands over the photo as it is now.
    return false;
}

MainScreenViewController& ExtensionController::editor() const {
    if (!editorMade_) {
        editorMade_ = true;
        // Owned by this controller and deleted with it. The host puts the view
        // into its window; should the window be destroyed first, the pointer clears.
        editor_ = new MainScreenViewController(nullptr, EditorRole::Extension);
    }
    return *editor_;
}

QWidget* ExtensionController::view() const {
    if (!editorMade_) {
        editor();
    }
    return editor_.data();
}

std::string ExtensionController::getLocalizedStringForKey(const std::string& key) const {
    return dictLanguageTokens_.getLocalizedStringForKey(key);
}

void ExtensionController::startContentEditing(const ContentEditingInput& input) {
    qInfo("startContentEditingWithInput");
    input_ = input;
    if (input.unattended) {
        // Nobody sees an editor: none is set up, and the photo is opened on
        // the next turn of the event loop.
        initialSetup_ = performAfterDelay(this, 0.0, [this] { loadUnattended(); });
        return;
    }
    MainScreenViewController& editor = this->editor();
    editor.initialSetupView();
    editor.setupAdjustParamView();
    // The split view's notification, and the resizes of the window that holds
    // the editor now (the host's). Nothing else: the host supplies the window.
    editor.subscribeToNotifications();
    stopObservingWindow();
    observedWindow_ = editor.window();
    if (observedWindow_ && observedWindow_ != editor_) {
        observedWindow_->installEventFilter(this);
    }
    initialSetup_ =
        performAfterDelay(this, kStartDelaySeconds, [this] { performInitialViewSetup(); });
}

void ExtensionController::loadUnattended() {
    if (unattended_) {
        return;
    }
    setState(EditingState::Loading);
    unattended_ = std::make_shared<UnattendedRender>(input_.fullSizeImagePath, settingsFile_);
    if (!unattended_->error().empty()) {
        qWarning("An error occured: %s: %s", input_.fullSizeImagePath.c_str(),
                 unattended_->error().c_str());
        setState(EditingState::Failed);
        return;
    }
    setSelectedImageFile(std::make_shared<PhotoFile>(unattended_->record()));
    setArraySelectedImagesToProcess({selectedImageFile()});
    setState(EditingState::Editing);
}

void ExtensionController::renderUnattended() {
    if (state_ == EditingState::Starting) {
        // Finished before the load's turn came: it is made now.
        initialSetup_.cancel();
        loadUnattended();
    }
    if (state_ != EditingState::Editing || !unattended_) {
        completeFinish(false);
        return;
    }
    renderStarted_ = true;
    renderPool_.start([this, render = unattended_, output = input_.renderedContentPath] {
        const std::string failure = render->renderTo(output, unattendedCancelled_);
        QMetaObject::invokeMethod(
            this,
            [this, failure] {
                if (failure.empty()) {
                    qInfo("Enhancing Done !!");
                }
                completeFinish(failure.empty(), failure);
            },
            Qt::QueuedConnection);
    });
}

void ExtensionController::performInitialViewSetup() {
    qInfo("performInitialViewSetup");
    // Only the path is needed until the editor's load, which reads the file
    // and replaces this record with a full one.
    const auto record =
        std::make_shared<PhotoFile>(PhotoFile::describing(input_.fullSizeImagePath, 0, 0, nullptr));
    setArraySelectedImagesToProcess({record});
    setState(EditingState::Loading);
    if (!arraySelectedImagesToProcess().empty()) {
        editor().documents().open(
            QString::fromStdString(arraySelectedImagesToProcess().front()->filePath));
    }
    watchTimer_.start();
}

void ExtensionController::setState(EditingState state) {
    if (state_ != state) {
        state_ = state;
        emit editingStateChanged(state);
        tellWhenReady();
    }
}

void ExtensionController::whenReadyToFinish(std::function<void(bool failed)> ready) {
    readyToFinish_ = std::move(ready);
    tellWhenReady();
}

void ExtensionController::tellWhenReady() {
    if (!readyToFinish_ || (state_ != EditingState::Editing && state_ != EditingState::Failed)) {
        return;
    }
    // From the event loop: the caller may finish or end the request, which
    // must not happen inside the state change.
    QMetaObject::invokeMethod(
        this,
        [ready = std::exchange(readyToFinish_, nullptr), failed = state_ == EditingState::Failed] {
            ready(failed);
        },
        Qt::QueuedConnection);
}

void ExtensionController::watchEditor() {
    if (!editor_) {
        // No editor (never made, or gone with the host's window): a waiting
        // finish hears that there is nothing to render.
        watchTimer_.stop();
        if (completionHandlerBlock_) {
            completeFinish(false);
        }
        return;
    }
    const bool loadSheetUp =
        editor_->loadProgressSheet() != nullptr && editor_->loadProgressSheet()->isVisible();
    // Before the photo's load starts there is nothing to wait for.
    const bool quiet = state_ == EditingState::Starting || (editor_->isSettled() && !loadSheetUp);
    if (!quiet) {
        return;
    }
    if (state_ == EditingState::Loading) {
        if (!selectedImageFile_ || !editor_->imgFilteredOriginal()) {
            setState(EditingState::Failed);
        } else if (!settingsFile_.empty() && !settingsApplied_) {
            settingsApplied_ = true;
            try {
                editor_->panel().apply(readSettingObjectFile(settingsFile_));
                editor_->panel().recordChange();
                return; // Editing once the run for the new values has settled.
            } catch (const std::exception& error) {
                qWarning("An error occured: %s", error.what());
                setState(EditingState::Failed);
            }
        } else {
            setState(EditingState::Editing);
        }
    }
    if (completionHandlerBlock_ && !renderStarted_) {
        startRenderWhenSettled();
        return;
    }
    if (!completionHandlerBlock_ && state_ != EditingState::Loading) {
        watchTimer_.stop();
    }
}

void ExtensionController::finishContentEditing(CompletionHandler completion) {
    qInfo("finishContentEditingWithCompletionHandler");
    if (!completion) {
        return;
    }
    if (completionHandlerBlock_) {
        // A finish is under way already; this handler hears back at once.
        completion(std::nullopt);
        return;
    }
    completionHandlerBlock_ = std::move(completion);
    isExportingPhoto_ = true;
    renderStarted_ = false;
    if (input_.unattended) {
        renderUnattended();
        return;
    }
    // The render starts once the editor has nothing pending, so that a run
    // under way (whose result is a preview) finishes first and the render has
    // the values of this moment.
    watchTimer_.start();
    watchEditor();
}

void ExtensionController::startRenderWhenSettled() {
    renderStarted_ = true;
    if (!isExportingPhoto_ || !selectedImageFile_) {
        // Cancelled meanwhile, or there is no photo to render.
        callToCompletionHandlerBlock(nullptr);
        return;
    }
    editor_->exports().renderFullResolution([this](const PictureRef& image) {
        originalPhotoToExportEnhancingCompletedOutputImage(image);
    });
}

void ExtensionController::originalPhotoToExportEnhancingCompletedOutputImage(
    const PictureRef& image) {
    if (image) {
        qInfo("Enhancing Done !!");
    }
    callToCompletionHandlerBlock(image);
}

void ExtensionController::callToCompletionHandlerBlock(const PictureRef& render) {
    if (!completionHandlerBlock_ || !isExportingPhoto_ || !render || !selectedImageFile_) {
        completeFinish(false);
        return;
    }
    qInfo("output.renderedContentURL %s", input_.renderedContentPath.c_str());
    const std::string error = writeRenderedContent(*render, input_.renderedContentPath);
    completeFinish(error.empty(), error);
}

void ExtensionController::completeFinish(bool written, const std::string& failure) {
    CompletionHandler handler = std::exchange(completionHandlerBlock_, nullptr);
    renderStarted_ = false;
    const bool exporting = std::exchange(isExportingPhoto_, false);
    if (!failure.empty()) {
        qWarning("An error occured: %s", failure.c_str());
    }
    if (!handler) {
        return;
    }
    if (!written || !exporting || !selectedImageFile_) {
        handler(std::nullopt);
        return;
    }
    ContentEditingOutput output = ContentEditingOutput::forInput(input_);
    output.adjustmentData = adjustmentDataForPhoto(selectedImageFile_->filePath);
    handler(std::move(output));
}

void ExtensionController::cancelContentEditing() {
    isExportingPhoto_ = false;
    unattendedCancelled_ = true;
    if (editor_) {
        NotificationCenter::defaultCenter().removeObservers(editor_.data());
    }
    stopObservingWindow();
}

void ExtensionController::stopObservingWindow() {
    if (observedWindow_) {
        observedWindow_->removeEventFilter(this);
    }
    observedWindow_.clear();
    endResizeTimer_.stop();
}

bool ExtensionController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == observedWindow_ && event->type() == QEvent::Resize && editor_) {
        editor_->windowDidResize();
        endResizeTimer_.start();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumivo::extension
