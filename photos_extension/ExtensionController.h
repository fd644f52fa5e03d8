// ExtensionController: Lumivo's editor as a content-editing extension.
//
// The controller drives the application's editor (MainScreenViewController in
// its extension role) through one host request: start loads the host's photo,
// the user edits it, finish renders it at full resolution and hands the JPEG
// and the adjustment data back, cancel ends without a hand-over. The editor is
// made when it is first needed: an unattended request never needs it, and is
// rendered as lumivo-cli renders (UnattendedRender), off the main thread.
//
// It is also the editor's state owner for the life of the request: the file
// records, the measured engine rate (0 at every start, so each request
// measures afresh) and the string table, read from the extension's own
// resources folder. While it exists it is the process's one state owner.
#pragma once

#include "editor/MainScreenViewController.h"
#include "editor/StateOwner.h"
#include "photos_extension/ContentEditing.h"
#include "photos_extension/UnattendedRender.h"
#include "platform/LocalizedStrings.h"
#include "platform/Picture.h"
#include "platform/qt/DelayedPerform.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

namespace lumivo::extension {

// Where a request stands, for hosts that drive the extension from a script.
enum class EditingState {
    Starting, // start was called; the photo is loaded shortly
    Loading,  // the photo is being read and first enhanced
    Editing,  // a photo is loaded and nothing is pending
    Failed,   // the photo (or the settings file) could not be read; the editor is empty
};

class ExtensionController : public QObject, public ContentEditingController, public StateOwner {
    Q_OBJECT
public:
    // stringsDirectory holds the extension's BS_<language>.plist files.
    explicit ExtensionController(std::filesystem::path stringsDirectory);
    ~ExtensionController() override;

    // ---- The content-editing contract ---------------------------------------------
    bool canHandleAdjustmentData(const AdjustmentData& data) const override;
    void startContentEditing(const ContentEditingInput& input) override;
    void finishContentEditing(CompletionHandler completion) override;
    void cancelContentEditing() override;
    bool shouldShowCancelConfirmation() const override { return false; }
    QWidget* view() const override;

    // ---- Extension-only operations -------------------------------------------------
    void performInitialViewSetup();
    // Writes the output and calls the handler (with nothing when there is no render).
    void callToCompletionHandlerBlock(const PictureRef& render);
    const ContentEditingInput& input() const { return input_; }
    EditingState editingState() const { return state_; }
    // Calls `ready` once, from the event loop, when the state is Editing (with
    // false) or Failed (with true): soon when it is so already, else when it
    // becomes so. A newer call replaces a waiting one.
    void whenReadyToFinish(std::function<void(bool failed)> ready);
    // The adjustment values the loaded photo starts from: a settings file,
    // applied once after the photo's first enhancement. Empty: the load values.
    void setStartingSettingsFile(const std::string& path) { settingsFile_ = path; }

    // The editor, made on first use (an unattended request makes none).
    MainScreenViewController& editor() const;

    // ---- State owner ------------------------------------------------------------------
    PhotoFileRef selectedImageFile() const override { return selectedImageFile_; }
    void setSelectedImageFile(PhotoFileRef file) override { selectedImageFile_ = std::move(file); }
    PhotoFileRef previewCutFile() const override { return processingFile_; }
    void setPreviewCutFile(PhotoFileRef file) override { processingFile_ = std::move(file); }
    std::int64_t pixelsProcessRate() const override { return pixelsProcessRate_; }
    void setPixelsProcessRate(std::int64_t rate) override { pixelsProcessRate_ = rate; }
    std::vector<PhotoFileRef> arraySelectedImagesToProcess() const override { return images_; }
    void setArraySelectedImagesToProcess(std::vector<PhotoFileRef> files) override {
        images_ = std::move(files);
    }
    std::string getLocalizedStringForKey(const std::string& key) const override;

signals:
    // The editing state changed (see editingState()).
    void editingStateChanged(lumivo::extension::EditingState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadUnattended();
    void renderUnattended();
    // Calls the handler once: with the output when the JPEG was `written` at
    // the input's rendered-content path and the finish still stands, with
    // nothing otherwise. A `failure` is reported.
    void completeFinish(bool written, const std::string& failure = {});
    void watchEditor();
    void setState(EditingState state);
    void startRenderWhenSettled();
    void originalPhotoToExportEnhancingCompletedOutputImage(const PictureRef& image);
    void stopObservingWindow();
    void tellWhenReady();

    ContentEditingInput input_;
    CompletionHandler completionHandlerBlock_;
    bool isExportingPhoto_ = false;
    bool renderStarted_ = false;
    LocalizedStrings dictLanguageTokens_;
    std::string settingsFile_;
    bool settingsApplied_ = false;

    PhotoFileRef selectedImageFile_;
    PhotoFileRef processingFile_;
    std::int64_t pixelsProcessRate_ = 0;
    std::vector<PhotoFileRef> images_;

    mutable QPointer<MainScreenViewController> editor_;
    mutable bool editorMade_ = false;
    // An unattended request: the opened photo and its values, and the pool
    // its render runs on (one thread, waited for before the controller goes).
    std::shared_ptr<UnattendedRender> unattended_;
    std::atomic<bool> unattendedCancelled_{false};
    QThreadPool renderPool_;
    QPointer<QWidget> observedWindow_;
    QTimer endResizeTimer_;
    QTimer watchTimer_;
    DelayedPerform initialSetup_;
    EditingState state_ = EditingState::Starting;
    std::function<void(bool failed)> readyToFinish_;
};

} // namespace lumivo::extension
