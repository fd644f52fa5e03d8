#include "app/PromotionWindow.h"

#include "app/PageDots.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "ui_PromotionWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMouseEvent>

namespace lumivo {

namespace {
constexpr int kLogoSize = 128;

void setPointSize(QWidget* widget, double points, bool bold) {
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    widget->setFont(font);
}
} // namespace

PromotionWindow::PromotionWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::PromotionWindow>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    setPointSize(ui_->lblRecommendedTitle, 15, true);
    setPointSize(ui_->lblAppName, 20, true);
    setPointSize(ui_->lblAppDesc, 11, false);
    ui_->imgViewAppLogo->setCursor(Qt::PointingHandCursor);
    ui_->imgViewAppLogo->installEventFilter(this);
    ui_->lblDontRemind->installEventFilter(this);

    control_ = new PageDots(this);
    connect(control_, &PageDots::pageSelected, this,
            &PromotionWindow::pageControlDidSelectPageAtIndex);

    timerOfApps_.setInterval(kRotationMsec);
    connect(&timerOfApps_, &QTimer::timeout, this, &PromotionWindow::changeAppDetail);
    connect(ui_->btnOpenSuggestedApp, &QPushButton::clicked, this,
            &PromotionWindow::btnOpenSuggestedAppTapped);
    connect(ui_->btnQuitAppPromotion, &QPushButton::clicked, this, &PromotionWindow::btnQuitApp);
}

PromotionWindow::~PromotionWindow() = default;

void PromotionWindow::setEntries(std::vector<PromotionEntry> entries) {
    arrOurApps_ = std::move(entries);
    selectedRecommendedAppIndex_ = 0;
    control_->setNumberOfPages(static_cast<int>(arrOurApps_.size()));
    control_->setCurrentPage(0);
    control_->setVisible(!arrOurApps_.empty());
    placePageControl();
    if (!arrOurApps_.empty()) {
        showEntry(0);
    }
}

void PromotionWindow::setLocalizedStrings(const std::function<QString(const char* key)>& lookup) {
    setWindowTitle(lookup("RECOMMENDED_APPS"));
    ui_->lblRecommendedTitle->setText(lookup("RECOMMENDED_APPS"));
    ui_->btnQuitAppPromotion->setText(lookup("QUIT"));
    ui_->lblDontRemind->setText(lookup("DONT_REMIND_AGAIN"));
    ui_->btnOpenSuggestedApp->setText(lookup("INSTALL_APP"));
}

void PromotionWindow::startRotation() {
    if (!rotationStopped_ && arrOurApps_.size() > 1) {
        timerOfApps_.start();
    }
}

void PromotionWindow::changeAppDetail() {
    if (arrOurApps_.empty()) {
        return;
    }
    const int count = static_cast<int>(arrOurApps_.size());
    showEntry((selectedRecommendedAppIndex_ + 1) % count);
}

void PromotionWindow::pageControlDidSelectPageAtIndex(int index) {
    rotationStopped_ = true;
    timerOfApps_.stop();
    if (index >= 0 && index < static_cast<int>(arrOurApps_.size())) {
        showEntry(index);
    }
}

void PromotionWindow::btnOpenSuggestedAppTapped() {
    const auto index = static_cast<size_t>(selectedRecommendedAppIndex_);
    if (index < arrOurApps_.size()) {
        openURL(arrOurApps_[index].url);
    }
}

void PromotionWindow::btnQuitApp() {
    rememberDontShow();
    timerOfApps_.stop();
    if (!finished_) {
        finished_ = true;
        emit finished();
    }
}

void PromotionWindow::rememberDontShow() {
    if (ui_->btnCheckDontShow->isChecked()) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setBool(QString::fromLatin1(UserDefaults::kNotShowPromotionWindow), true);
        defaults.synchronize();
    }
}

void PromotionWindow::showEntry(int index) {
    selectedRecommendedAppIndex_ = index;
    control_->setCurrentPage(index);
    const PromotionEntry& entry = arrOurApps_[static_cast<size_t>(index)];
    ui_->lblAppName->setText(entry.appName);
    ui_->lblAppDesc->setText(entry.desc);
    ui_->imgViewAppLogo->setToolTip(entry.url.toString());
    // A missing picture leaves the logo empty.
    const QString path = pathForResource(entry.imageName, QString());
    ui_->imgViewAppLogo->setPixmap(path.isEmpty() ? QPixmap()
                                                  : QIcon(path).pixmap(kLogoSize, kLogoSize));
}

void PromotionWindow::placePageControl() {
    // Centred, its bottom edge kDotsBottomOffset above the window's bottom.
    const QSize natural = control_->sizeHint();
    control_->resize(natural);
    control_->move((width() - natural.width()) / 2,
                   height() - kDotsBottomOffset - natural.height());
    control_->raise();
}

void PromotionWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePageControl();
}

void PromotionWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    btnQuitApp();
}

bool PromotionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->imgViewAppLogo) {
            btnOpenSuggestedAppTapped();
            return true;
        }
        if (watched == ui_->lblDontRemind) {
            ui_->btnCheckDontShow->toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumivo
