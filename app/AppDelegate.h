// AppDelegate: the application's delegate and the process's state owner.
//
// It keeps the editor's state (the loaded photo's record, the processing file's
// record, the measured engine rate and the list of loaded photos) and the string
// table for the life of the process, opens the main window, gives the main menu
// its titles and actions, counts launches for the rating prompt, and when the main
// window closes either shows the recommended-applications window or ends the
// program.
#pragma once

#include "editor/StateOwner.h"
#include "platform/LocalizedStrings.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;

namespace lumivo {

class MainWinController;
class PromotionWindow;

class AppDelegate : public QObject, public StateOwner {
    Q_OBJECT
public:
    // Registers itself as the process's state owner.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Start-up: opens the main window, prepares the recommended-applications
    // window, counts the launch (perhaps asking for a rating 0.2 s later), titles
    // the menus, then opens the photo of `photoPaths` (the first; the editor works
    // on one photo) as a drop would.
    void applicationDidFinishLaunching(const QStringList& photoPaths = {});
    void openMainWindow();
    MainWinController* windowController() const { return myWindowController_.get(); }
    PromotionWindow* windowPromotion() const { return windowPromotion_.get(); }

    // The rating prompt: counted at every launch, shown on the main window.
    void checkForRateupPopup();
    void showAlertForRateApp();
    // The prompt while it is up (tests answer it).
    QMessageBox* rateAlert() const { return rateAlert_; }
    // The About box while it is open.
    QMessageBox* aboutBox() const { return aboutBox_; }

    // Builds the recommended-applications list afresh, leaving out what is installed.
    void promotionWindowSetup();

    // Menu actions.
    void openTapped();
    void closeTapped();
    void saveTapped();
    void saveAsTapped();
    void showHelp();
    void rateUsTapped();
    // The store page did not open: the editor says so and offers the web page.
    void offerProjectWebPage();
    void helpMenuItemTapped(int tag);
    void undoTapped();
    void redoTapped();
    void quitTapped();
    void setLocalizedStrings();

    // The main window is closing; the decision waits one turn of the event loop:
    // the recommended-applications window, or the end of the program when the list
    // is empty, the user turned the window off, or Quit was chosen.
    void handleWindowClose();
    void handleWindowClose_Main();

    // How the program ends; tests replace it.
    void setTerminateHandler(std::function<void()> terminate) { terminate_ = std::move(terminate); }

    // StateOwner
    PhotoFileRef selectedImageFile() const override { return selectedImageFile_; }
    void setSelectedImageFile(PhotoFileRef file) override { selectedImageFile_ = std::move(file); }
    PhotoFileRef previewCutFile() const override { return previewCutFile_; }
    void setPreviewCutFile(PhotoFileRef file) override { previewCutFile_ = std::move(file); }
    std::int64_t pixelsProcessRate() const override { return pixelsProcessRate_; }
    void setPixelsProcessRate(std::int64_t rate) override { pixelsProcessRate_ = rate; }
    std::vector<PhotoFileRef> arraySelectedImagesToProcess() const override {
        return arraySelectedImagesToProcess_;
    }
    void setArraySelectedImagesToProcess(std::vector<PhotoFileRef> files) override {
        arraySelectedImagesToProcess_ = std::move(files);
    }
    std::string getLocalizedStringForKey(const std::string& key) const override;

private:
    void connectMenuActions();
    void fillRecommendedAppsMenu();
    void terminate();
    QString text(const char* key) const;

    LocalizedStrings dictLanguageTokens_;
    std::function<void()> terminate_;

    PhotoFileRef selectedImageFile_;
    PhotoFileRef previewCutFile_;
    std::int64_t pixelsProcessRate_ = 0;
    std::vector<PhotoFileRef> arraySelectedImagesToProcess_;

    std::unique_ptr<PromotionWindow> windowPromotion_;
    QPointer<QMessageBox> rateAlert_; // a child of the main window while it is up
    bool quitting_ = false;
    QPointer<QMessageBox> aboutBox_;

    // Last, so that the window and the editor go before the state they reach.
    std::unique_ptr<MainWinController> myWindowController_;
};

} // namespace lumivo
