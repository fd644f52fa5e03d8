/*
 * Asks for a rating in a window-modal sheet and turns a yes into opening the store page through
 * the editor's hooks. Showing the sheet returns at once; the answer arrives later through the
 * button signals. If the store page does not open, a second question can lead to the web page, and
 * the app version is not stored.
 */
#include "editor/RatingPrompt.h"

#include "editor/MainScreenViewController.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/UserDefaults.h"
#include "ui_RateUsSheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>

namespace lumivo {

// The editor owns this object and the dialog as Qt children; ui_ only points to widgets that the
// dialog owns.
RatingPrompt::RatingPrompt(MainScreenViewController& editor)
    : QObject(&editor), editor_(editor), ui_(std::make_unique<Ui::RateUsSheet>()),
      sheet_(new QDialog(&editor)) {
    // A window-modal sheet on the editor's window.
    ui_->setupUi(sheet_);
    sheet_->setWindowModality(Qt::WindowModal);
    connect(ui_->btnYesOnRateus, &QAbstractButton::clicked, this, &RatingPrompt::accept);
    connect(ui_->btnNoOnRateus, &QAbstractButton::clicked, this, &RatingPrompt::decline);
}

RatingPrompt::~RatingPrompt() = default;

void RatingPrompt::ask() {
    ui_->lblRateusTitle->setText(editor_.localized("RATEUS_TITLE"));
    ui_->lblRateusMsg->setText(editor_.localized("RATEUS_MSG"));
    ui_->btnYesOnRateus->setText(editor_.localized("YES"));
    ui_->btnNoOnRateus->setText(editor_.localized("NO"));
    sheet_->open();
}

void RatingPrompt::decline() {
    sheet_->hide();
}

void RatingPrompt::accept() {
    sheet_->hide();
    rate();
}

void RatingPrompt::rate() {
    const auto& openUrl = editor_.hooks().openUrl;
    // An unset hook and one that returns false both end in the web page offer.
    if (openUrl && openUrl(QStringLiteral(LUMIVO_STORE_URL))) {
        UserDefaults::standard().setString(QString::fromLatin1(UserDefaults::kAppVersion),
                                           bundleVersion());
        return;
    }
    offerProjectWebPage();
}

void RatingPrompt::offerProjectWebPage() {
    const MainScreenViewController::Hooks& hooks = editor_.hooks();
    if (hooks.ask &&
        hooks.ask(editor_.localized("RATEUS_TITLE"), editor_.localized("STORE_PAGE_NOT_OPENED"),
                  editor_.localized("OPEN_WEB_PAGE"))) {
        if (hooks.openUrl) {
            hooks.openUrl(QStringLiteral(LUMIVO_WEB_URL));
        }
    }
}

} // namespace lumivo
