#include "app/AppDelegate.h"

#include "app/AboutBox.h"
#include "app/ActionFollowsButton.h"
#include "app/AppLinks.h"
#include "app/MainWinController.h"
#include "app/MainWindow.h"
#include "app/MenuTitles.h"
#include "app/PromotionWindow.h"
#include "app/RatingPrompt.h"
#include "app/RecommendedApps.h"
#include "editor/MainScreenViewController.h"
#include "editor/RatingPrompt.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/DelayedPerform.h"
#include "platform/qt/Dispatch.h"
#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "ui_MainScreenViewController.h"
#include "ui_MainWindow.h"
#include "widgets/DialogLook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

namespace lumivo {

namespace {

std::filesystem::path stringsDirectory() {
    const QString resources = resourcesDirectory();
    return resources.isEmpty() ? std::filesystem::path()
                               : std::filesystem::path(resources.toStdString()) / "strings";
}

void post(const char* name) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// Presses an editor button the way the user would: only when it is enabled.
void press(QAbstractButton* button) {
    if (button != nullptr && button->isEnabled() && button->isVisible()) {
        button->click();
    }
}

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent), dictLanguageTokens_(LocalizedStrings::fromEnvironment(stringsDirectory())),
      terminate_([] { QCoreApplication::exit(0); }) {
    StateOwner::setShared(this);
}

AppDelegate::~AppDelegate() {
    windowPromotion_.reset();
    myWindowController_.reset();
    if (StateOwner::shared() == this) {
        StateOwner::setShared(nullptr);
    }
}

std::string AppDelegate::getLocalizedStringForKey(const std::string& key) const {
    return dictLanguageTokens_.getLocalizedStringForKey(key);
}

QString AppDelegate::text(const char* key) const {
    return QString::fromStdString(getLocalizedStringForKey(key));
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& photoPaths) {
    openMainWindow();
    promotionWindowSetup();
    checkForRateupPopup();
    setLocalizedStrings();
    if (!photoPaths.isEmpty()) {
        const QString path = QFileInfo(photoPaths.first()).absoluteFilePath();
        // Once the window is up: the same open request as a drop on the editor.
        dispatchAsyncToMain(this, [this, path] {
            if (myWindowController_ && myWindowController_->mainScreenViewController()) {
                myWindowController_->mainScreenViewController()->photoDraggedWithPath(path);
            }
        });
    }
}

void AppDelegate::openMainWindow() {
    if (!myWindowController_) {
        myWindowController_ = std::make_unique<MainWinController>();
        connect(myWindowController_.get(), &MainWinController::windowWillClose, this,
                &AppDelegate::handleWindowClose);
        connectMenuActions();
        fillRecommendedAppsMenu();
    }
    myWindowController_->showWindow();
}

void AppDelegate::connectMenuActions() {
    Ui::MainWindow* ui = myWindowController_->ui();
    const auto bind = [this](QAction* action, void (AppDelegate::*method)()) {
        connect(action, &QAction::triggered, this, [this, method] { (this->*method)(); });
    };
    bind(ui->btnOpenOnMenu, &AppDelegate::openTapped);
    bind(ui->btnCloseApp, &AppDelegate::closeTapped);
    // Kept under its old name in the interface file: "Close Window", like Close.
    bind(ui->btnDeleteOnMenu, &AppDelegate::closeTapped);
    bind(ui->btnSaveOnMenu, &AppDelegate::saveTapped);
    bind(ui->btnSaveAsApp, &AppDelegate::saveAsTapped);
    bind(ui->btnQuitApp, &AppDelegate::quitTapped);
    bind(ui->btnUndoOnMenu, &AppDelegate::undoTapped);
    bind(ui->btnRedoOnMenu, &AppDelegate::redoTapped);
    if (MainScreenViewController* editor = myWindowController_->mainScreenViewController()) {
        new ActionFollowsButton(ui->btnUndoOnMenu, editor->ui()->btnPreviousStep);
        new ActionFollowsButton(ui->btnRedoOnMenu, editor->ui()->btnNextStep);
    }
    bind(ui->btnHelpApp, &AppDelegate::showHelp);
    bind(ui->btnRateMeApp, &AppDelegate::rateUsTapped);
    connect(ui->btnAboutApp, &QAction::triggered, this, [this] {
        if (aboutBox_) {
            aboutBox_->raise();
            return;
        }
        aboutBox_ = makeAboutBox(
            myWindowController_->windowMain(), [this](const char* key) { return text(key); },
            {QUrl(QStringLiteral(LUMIVO_WEB_URL)),
             helpPage(QString::fromStdString(dictLanguageTokens_.language()))});
        aboutBox_->open();
    });
}

void AppDelegate::fillRecommendedAppsMenu() {
    QMenu* menu = myWindowController_->ui()->btnRecommendedApps;
    const std::vector<RecommendedProduct>& products = recommendedProducts();
    for (size_t i = 0; i < products.size() && i < kRecommendedAppTags.size(); ++i) {
        const int tag = kRecommendedAppTags[i];
        connect(menu->addAction(products[i].appName), &QAction::triggered, this,
                [this, tag] { helpMenuItemTapped(tag); });
    }
}

void AppDelegate::openTapped() {
    post(notifications::kOpenPhotoFromMenuTapped);
}

void AppDelegate::closeTapped() {
    post(notifications::kClosePhotoFromMenuTapped);
}

void AppDelegate::saveTapped() {
    post(notifications::kSavePhotoFromMenuTapped);
}

void AppDelegate::saveAsTapped() {
    post(notifications::kSavePhotoFromMenuTapped);
}

void AppDelegate::undoTapped() {
    if (MainScreenViewController* editor = myWindowController_->mainScreenViewController()) {
        press(editor->ui()->btnPreviousStep);
    }
}

void AppDelegate::redoTapped() {
    if (MainScreenViewController* editor = myWindowController_->mainScreenViewController()) {
        press(editor->ui()->btnNextStep);
    }
}

void AppDelegate::quitTapped() {
    // Through the window's close, so that unsaved changes are asked about first;
    // the program ends when the window has closed, without the recommendations.
    quitting_ = true;
    myWindowController_->requestClose();
}

void AppDelegate::showHelp() {
    openURL(helpPage(QString::fromStdString(dictLanguageTokens_.language())));
}

void AppDelegate::rateUsTapped() {
    if (openURL(appStorePage())) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setString(UserDefaults::kAppVersion, bundleVersion());
        defaults.synchronize();
    } else {
        offerProjectWebPage();
    }
}

void AppDelegate::offerProjectWebPage() {
    if (MainScreenViewController* editor = myWindowController_->mainScreenViewController()) {
        editor->rating().offerProjectWebPage();
    }
}

void AppDelegate::helpMenuItemTapped(int tag) {
    if (const auto url =
            helpMenuTarget(tag, helpPage(QString::fromStdString(dictLanguageTokens_.language())),
                           appStorePage(), recommendedAppAddresses())) {
        openURL(*url);
    }
}

void AppDelegate::setLocalizedStrings() {
    if (!myWindowController_) {
        return;
    }
    const MenuTitles t = menuTitles([this](const char* key) { return text(key); }, bundleName());
    Ui::MainWindow* ui = myWindowController_->ui();
    ui->btnOpenOnMenu->setText(t.open);
    ui->btnDeleteOnMenu->setText(t.deleteItem);
    ui->btnSaveOnMenu->setText(t.save);
    ui->btnSaveAsApp->setText(t.saveAs);
    ui->btnRateMeApp->setText(t.rateUs);
    ui->btnCloseApp->setText(t.close);
    ui->menuFile->setTitle(t.file);
    ui->menuHelp->setTitle(t.help);
    ui->btnAboutApp->setText(t.about);
    ui->btnQuitApp->setText(t.quit);
    ui->btnHelpApp->setText(t.helpItem);
    ui->btnRecommendedApps->setTitle(t.recommendedApps);
    ui->menuEdit->setTitle(t.edit);
    ui->btnUndoOnMenu->setText(t.undo);
    ui->btnRedoOnMenu->setText(t.redo);
    if (windowPromotion_) {
        windowPromotion_->setLocalizedStrings([this](const char* key) { return text(key); });
    }
}

void AppDelegate::checkForRateupPopup() {
    if (lumivo::checkForRateupPopup(UserDefaults::standard(), bundleVersion())) {
        performAfterDelay(this, 0.2, [this] { showAlertForRateApp(); });
    }
}

void AppDelegate::showAlertForRateApp() {
    if (!myWindowController_ || rateAlert_) {
        return;
    }
    // A sheet on the main window: the question, Yes and No.
    auto* alert = new QMessageBox(myWindowController_->windowMain());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    giveAlertTheApplicationIcon(*alert);
    alert->setWindowTitle(bundleName());
    alert->setText(text("RATE_US_TITLE"));
    alert->setInformativeText(QString());
    QPushButton* yes = alert->addButton(text("YES"), QMessageBox::AcceptRole);
    alert->addButton(text("NO"), QMessageBox::RejectRole);
    alert->setDefaultButton(yes);
    connect(alert, &QMessageBox::finished, this, [this, alert, yes] {
        const RateAnswer answer = alert->clickedButton() == yes ? RateAnswer::Yes : RateAnswer::No;
        alertDidEndClose(answer, UserDefaults::standard(), bundleVersion(), [this] {
            if (openURL(appStorePage())) {
                return true;
            }
            // Once the prompt has gone: the offer is a question of its own.
            dispatchAsyncToMain(this, [this] { offerProjectWebPage(); });
            return false;
        });
    });
    rateAlert_ = alert;
    alert->open();
}

void AppDelegate::promotionWindowSetup() {
    if (!windowPromotion_) {
        windowPromotion_ = std::make_unique<PromotionWindow>();
        connect(windowPromotion_.get(), &PromotionWindow::finished, this, &AppDelegate::terminate);
        windowPromotion_->setLocalizedStrings([this](const char* key) { return text(key); });
    }
    windowPromotion_->setEntries(
        promotionEntries([this](const char* key) { return text(key); }, applicationDirectories()));
}

void AppDelegate::terminate() {
    if (terminate_) {
        terminate_();
    }
}

void AppDelegate::handleWindowClose() {
    // Decide once the close has completed.
    dispatchAsyncToMain(this, [this] { handleWindowClose_Main(); });
}

void AppDelegate::handleWindowClose_Main() {
    const bool turnedOff = UserDefaults::standard().boolForKey(
        QString::fromLatin1(UserDefaults::kNotShowPromotionWindow));
    if (quitting_ || turnedOff || !windowPromotion_ || windowPromotion_->entries().empty()) {
        terminate();
        return;
    }
    // Built afresh: something may have been installed since the start.
    promotionWindowSetup();
    if (windowPromotion_->entries().empty()) {
        terminate();
        return;
    }
    // Where the main window was.
    windowPromotion_->move(myWindowController_->windowMain()->geometry().center() -
                           windowPromotion_->rect().center());
    windowPromotion_->hide();
    windowPromotion_->show();
    windowPromotion_->raise();
    windowPromotion_->activateWindow();
    windowPromotion_->startRotation();
}

} // namespace lumivo
