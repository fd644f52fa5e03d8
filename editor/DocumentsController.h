// DocumentsController: opening, loading and closing the editor's photo.
//
// It owns the two sheets of that work: the load sheet, shown while a photo is
// read and until its first run has delivered, and the save-changes sheet,
// asked before the loaded photo is closed or replaced. A photo opened while
// a run is going on waits for the run's end; one opened over a loaded photo
// waits for the save-changes sheet's answer (and a save asked for there).
// The controller is the editor's own part: it reaches the editor's run state,
// hooks and preview through its back-reference.
#pragma once

#include "platform/Picture.h"
#include "platform/qt/DelayedPerform.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QDialog;
class QTimer;

namespace Ui {
class LoadProgressSheet;
class SaveChangesSheet;
} // namespace Ui

namespace lumivo {

class MainScreenViewController;
class PhotoFile;
using PhotoFileRef = std::shared_ptr<PhotoFile>;

class DocumentsController : public QObject {
    Q_OBJECT
public:
    explicit DocumentsController(MainScreenViewController& editor);
    ~DocumentsController() override;

    // The add-photo button and the Open menu item: the open panel, then the photo.
    void addPhoto();
    // A photo to open (dropped, or passed by the window): now, after the
    // save-changes sheet, or when the run going on has ended.
    void request(const QString& path);
    // The same on the next turn of the event loop.
    void requestLater(const QString& path);
    // Reads and checks the photo off the main thread with the load sheet up,
    // then loads it (or says why it cannot).
    void open(const QString& path);

    // The close button and the Close menu item: asks to save changes first.
    void closeWindow();
    void minimizeWindow();
    void zoomWindow();
    // The save-changes sheet's three answers.
    void dontSave();
    void saveChanges();
    void cancelChanges();
    // After a save: opens the photo that waited for it; false when none did.
    bool openReplacementAfterSave();

    QDialog* loadSheet() const { return loadSheet_; }
    QDialog* saveChangesSheet() const { return saveSheet_; }
    bool replacementWaiting() const { return replacementPath_.has_value(); }
    // A checked photo is about to replace the loaded one.
    bool loadPending() const { return pendingLoad_.isPending(); }
    // The load sheet waits for the new photo's first run.
    bool loadWaitsForRun() const { return loadSheetState_ == LoadSheetState::Loading; }
    // The new photo's first run has delivered: the sheet closes when its bar
    // has run to the end.
    void firstRunDelivered();
    void closeLoadSheet();

private:
    void showLoadSheet();
    void advanceLoadSheet();
    void endSaveChangesSheet();
    void closeEditorWindow();

    MainScreenViewController& editor_;
    std::unique_ptr<Ui::LoadProgressSheet> uiLoadSheet_;
    std::unique_ptr<Ui::SaveChangesSheet> uiSaveSheet_;
    QDialog* loadSheet_;
    QDialog* saveSheet_;

    // The load sheet: Loading until the new photo's first run has delivered,
    // then Delivered until its bar has run to the end.
    enum class LoadSheetState { Hidden, Loading, Delivered };
    LoadSheetState loadSheetState_ = LoadSheetState::Hidden;
    QTimer* loadSheetTimer_; // moves the load sheet's bar
    double loadSheetProgress_ = 0.0;
    // The photo that replaces the loaded one once the save-changes sheet is
    // answered (and a save asked for there has ended).
    std::optional<QString> replacementPath_;
    DelayedPerform pendingLoad_; // the checked photo replaces the old one shortly
};

} // namespace lumivo
