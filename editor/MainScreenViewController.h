// MainScreenViewController: the editor.
//
// The editor wires the widgets of its interface file to the widget-free layers
// below it: the settings record, history and panel table (model/), the filter
// pipeline (pipeline/), photo files and the writer (imagefiles/) and the
// engine. Its work is split over one source file per concern, and over
// controllers that are the editor's own parts:
//
//   SetupAndModes.cpp   set-up, localized labels, running and default modes, alerts
//   RunController.cpp   enhancement runs on a background thread and their delivery
//   Panel.cpp           the runs' view of the panel (PanelController: values, history)
//   Documents.cpp       a newly loaded photo's preview (DocumentsController: open,
//                       load, close and their sheets)
//   Preview.cpp         the visible-part cut and the before/after composition
//   PreviewView         preview area, zoom, pan, window resizing, style and divider
//   ExportController    save, export and share
//   RatingPrompt        the rating prompt after a good save
//   RunProgress         run time estimate and progress bar
//
// All methods run on the main thread. A run's background task touches no
// widget: it gets copies of what it needs and hands its result back by a
// queued call to the main thread; the main thread never waits for it.
#pragma once

#include "editor/BackgroundTasks.h"
#include "editor/DisplayColour.h"
#include "editor/EnhanceRun.h"
#include "editor/RunState.h"
#include "editor/RunTracker.h"
#include "editor/StateOwner.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoLoad.h"
#include "model/PanelTable.h"
#include "model/PanelValues.h"
#include "pipeline/DeepExport.h"
#include "platform/Picture.h"
#include "platform/qt/DelayedPerform.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class QDialog;
class QWheelEvent;
class QMouseEvent;
class QLineEdit;
class QAbstractButton;
class QLabel;
class QImage;
class QMenu;

namespace Ui {
class MainScreenViewController;
class ExportOptions;
} // namespace Ui

namespace lumivo {

class FloatSlider;
class PreviewPipeline;
struct PreviewFrame;
class PanelController;
class DocumentsController;
class RatingPrompt;
class ExportController;
class RunProgress;
class PreviewView;

// Where the editor works: in the application's own window, or as the editing
// extension in a window another program supplies. The extension's editor is
// set up by its controller when editing starts, observes only the split view's
// notification, builds no title-bar controls, shows no drag-and-drop hint and
// does not zoom with the wheel.
enum class EditorRole { Application, Extension };

class MainScreenViewController : public QWidget {
    Q_OBJECT
    friend class EditorProbe;
    friend class DocumentsController;
    friend class ExportController;
    friend class RunProgress;
    friend class PreviewView;

public:
    // The hooks through which the editor reaches the user in ways that block
    // or leave the process: tests replace them.
    struct Hooks {
        // A modal warning alert with one "OK" button.
        std::function<void(const QString& title, const QString& message)> alert;
        // The open panel: returns the chosen path, or nothing when cancelled.
        std::function<std::optional<QString>()> openPanel;
        // The save panel: given the offered types (first = default) and the
        // suggested base name, returns the chosen path and the selected format
        // index (nullopt when the user did not touch the format), or nothing.
        struct SaveChoice {
            QString path;
            std::optional<int> formatIndex;
            float quality = 0.9F;
        };
        std::function<std::optional<SaveChoice>(const std::vector<std::string>& types,
                                                const QString& baseName)>
            savePanel;
        // Opens a web address; returns true when it was opened.
        std::function<bool(const QString& url)> openUrl;
        // A question with the accepting button's title and Cancel; true when accepted.
        std::function<bool(const QString& title, const QString& message, const QString& accept)>
            ask;
        // Shows the share menu for the kept full-resolution result.
        std::function<void(const PictureRef& image)> sharePicker;
        // Closes the editor's window.
        std::function<void()> closeWindow;
        // The background work of a run, in two steps called off the main thread:
        // the engine (also what the rate benchmark measures), then the
        // adjustments on its output. Null means no image.
        std::function<PictureRef(const PictureRef& image, const RunSwitches& switches)> engine =
            runEngine;
        std::function<PictureRef(const PictureRef& image, const SettingObject& preset)> adjust =
            adjustEngineOutput;
        // Decodes a picture file upright (the photo for a save when it is not
        // in memory, the benchmark picture); called off the main thread.
        std::function<DecodeResult(const std::string& path)> decode = decodeUprightPicture;
        // Reads an opened photo's record and decodes it upright, reading the
        // file once; called off the main thread.
        std::function<LoadedPhoto(const std::string& path)> load = loadPhoto;
        // Saves a photo of more than 8 bits into a format that holds them on
        // the high-bit path (decode, engine, adjustments, write); called off
        // the main thread.
        std::function<WriteResult(const std::string& photo, const std::string& output,
                                  const std::string& type, const PhotoFile& source,
                                  const RunSwitches& switches, const SettingObject& preset,
                                  const ImageWriteOptions& options)>
            deepSave = saveDeepPhoto;
    };

    explicit MainScreenViewController(QWidget* parent = nullptr,
                                      EditorRole role = EditorRole::Application);
    ~MainScreenViewController() override;

    EditorRole role() const { return role_; }

    Hooks& hooks() { return hooks_; }

    // The generated interface: the outlets, named as the editor's fields.
    Ui::MainScreenViewController* ui() const { return ui_.get(); }

    // ---- Set-up, labels and modes -------------------------------------------------
    void initialSetupView();
    void setLocalizedStrings();
    void setupTitleBarViewForWindow(QWidget* window);
    void disableActionsInRunningMode();
    void composeDeliveredPreview();
    void enableActionsAfterRun();
    void showAlertWithTitle(const QString& title, const QString& message);
    // The rating prompt after a good save.
    RatingPrompt& rating() { return *rating_; }

    // ---- Enhancement runs ------------------------------------------------------------
    void enhanceImageWithSliderValue(int amount);
    void enhancingProcessStarted();
    void settingUpUIElementsForCurrentSelections();
    void applyHDRAlgorithmWithSliderValue(int level);

    // ---- Adjustment panel and history --------------------------------------------
    // The panel's values, its history and the user's changes.
    PanelController& panel() { return *panel_; }
    // The empty editor before a photo: no preview, panel or photo commands.
    void setupAdjustParamView();

    // ---- Documents ---------------------------------------------------------------------
    // Opening, loading and closing the photo, and their sheets.
    DocumentsController& documents() { return *documents_; }
    // Opens a photo dropped on the editor or passed by its window.
    void photoDraggedWithPath(const QString& path);
    // The preview's cut changed: the file line, then a run.
    void selectedPhotoChanged();

    // ---- Preview -----------------------------------------------------------------------
    void configurePreviewForSelectedStyle(std::int64_t style);
    void setupPreviewOnMovingSplitviewDivider();
    void getVisiblePartOfImageAndProcess(const PhotoFileRef& record);
    void setUpPreviewForEnhancedImage();

    // ---- Zoom and pan ----------------------------------------------------------------
    // The preview area's zoom, pan and resizing.
    PreviewView& view() { return *view_; }
    // The window's live resizing (the extension's host window reports it too).
    void windowDidResize();
    void windowDidEndLiveResize();

    // ---- Save, export and share ---------------------------------------------------
    ExportController& exports() { return *exports_; }

    // ---- Run time estimate and progress bar ---------------------------------------
    RunProgress& progress() { return *progress_; }

    // ---- Notifications ---------------------------------------------------------------
    // Registers the editor's notifications: in the extension role only the split
    // view's; in the application also the menus, the title bar and the window's.
    void subscribeToNotifications();

    // ---- State read by the window around the editor ----------------------------
    // (Tests and benchmarks read the rest through EditorProbe.)
    bool isRunningAlgorithm() const { return runState_.runInProgress(); }
    PictureRef imgFilteredOriginal() const { return imgFilteredOriginal_; }
    QDialog* loadProgressSheet() const;
    // Nothing is pending: no run, cut, scaling, composition or re-cut timer,
    // so the preview shows what the current photo, view and values give.
    bool isSettled() const;

    // The state owner of this process (must be registered before the editor is built).
    static StateOwner& owner();
    QString localized(const char* key) const;

signals:
    // A run delivered (or ended without) its result and the editor is back in default mode.
    void runFinished();
    // A save wrote (true) or failed to write (false) its file.
    void saveFinished(bool written);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Set-up helpers
    void connectActions();
    void connectKeyboardShortcuts();
    void layoutMainContainer();
    // The title bar's window buttons send no action while a run is under way.
    bool windowButtonsInert() const;
    void setWindowResizable(bool resizable);

    // Panel helpers
    bool imageLoaded() const;

    // Run helpers
    RunSwitches currentSwitches(int level) const;
    void endRunWithoutImage(bool exporting);
    PreviewPipeline& previewPipeline();
    // Asks the preview pipeline for the frame of a preview run.
    void requestPreviewFrame(const RunTicket& ticket, const RunSwitches& switches);
    // The latest preview run's frame: the result and its composition, shown at once.
    void showPreviewFrame(const PreviewFrame& frame);
    void finishRunWithoutResult();
    void startPendingOpenIfIdle();

    // Document helpers
    // The preview and panel made ready for a newly loaded photo.
    void showNewPhoto(const PhotoFileRef& record, PictureRef picture);

    // Preview helpers
    void showPicture(QLabel* label, const PictureRef& picture);
    void queueVisiblePartCut();
    // Shows a composed result: `after` right of the divider, `crop` of `before` left of it.
    void showComposition(const PictureRef& after, const PictureRef& crop, const PictureRef& before,
                         const QImage& afterImage, const QImage& cropImage);
    // The unprocessed side of the composition: the cut the result was made from.
    PictureRef beforePicture() const;

    std::unique_ptr<Ui::MainScreenViewController> ui_;
    RatingPrompt* rating_ = nullptr;
    Hooks hooks_;
    EditorRole role_ = EditorRole::Application;

    // Run state
    // The editor's mode (idle, decoding, measuring, running, refreshing), whether
    // the run is an export, and the work that waits for the run.
    RunState runState_;

    // Images
    PictureRef previewCut_;
    PictureRef imgFilteredOriginal_;
    PictureRef beforeSplitPicture_;

    // Serial numbers name the pictures runs are made from: the loaded photo
    // and each new cut. A run's result is shown only when it was made from the
    // current cut; the engine's output is kept per picture and switches.
    RunTracker runs_;
    // Only the latest of overlapping background cuts, scalings, compositions and
    // divider crops is shown.
    std::uint64_t cutRequestSerial_ = 0;
    std::uint64_t compositionSerial_ = 0;
    std::uint64_t dividerSerial_ = 0;

    // Panel and history: the one home of the panel's values.
    PanelController* panel_ = nullptr;

    // Documents: open, load, close and their sheets.
    DocumentsController* documents_ = nullptr;

    // Preview
    DelayedPerform pendingCut_;

    // Zoom and pan: the preview area's fit, scaling and re-cut timer.
    PreviewView* view_ = nullptr;

    // Export
    // Save, export and share, the kept full-resolution result.
    ExportController* exports_ = nullptr;
    // The photo's colours turned into the screen's, for what the preview draws.
    DisplayColour displayColour_;

    // The run progress bar and its time estimate.
    RunProgress* progress_ = nullptr;

    // Decoding, measuring, save runs, scaling, cuts and compositions off the main thread.
    BackgroundTasks tasks_;
    // The preview runs: result and composition, latest request wins. Made at
    // the first preview run; its thread ends with the editor.
    std::unique_ptr<PreviewPipeline> pipeline_;
};

} // namespace lumivo
