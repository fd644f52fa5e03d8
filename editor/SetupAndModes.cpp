// Set-up of the editor, its localized labels, the running and default modes,
// the editor's alert and the rating prompt after a save.
#include "editor/DocumentsController.h"
#include "editor/EditorShortcuts.h"
#include "editor/EditorText.h"
#include "editor/ExportController.h"
#include "editor/FloatSlider.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelBinding.h"
#include "editor/PanelController.h"
#include "editor/PreviewGeometry.h"
#include "editor/PreviewView.h"
#include "editor/RatingPrompt.h"
#include "editor/RunProgress.h"
#include "editor/ValueFieldKeys.h"
#include "model/SettingObject.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "ui_MainScreenViewController.h"
#include "widgets/CaptionKeys.h"
#include "widgets/CollapsingBar.h"
#include "widgets/CustomScroll.h"
#include "widgets/CustomizedSplitView.h"
#include "widgets/DraggingView.h"
#include "widgets/FileDraggingView.h"
#include "widgets/FormatterValidators.h"
#include "widgets/IMGButton.h"
#include "widgets/LookResources.h"
#include "widgets/SplitGeometry.h"
#include "widgets/TitleBarWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QWindow>
#include <array>

namespace lumivo {

namespace {

// The bottom bar's buttons: grey three-slice looks; the buttons that choose a mode
// are teal while on. The icon is named by the button's "iconName" property.
void setupBarButton(IMGButton* button) {
    const std::array<QString, 9> off = {
        QStringLiteral("bar-off_St"),       QStringLiteral("bar-off_Md"),
        QStringLiteral("bar-off_En"),       QStringLiteral("bar-off-press_St"),
        QStringLiteral("bar-off-press_Md"), QStringLiteral("bar-off-press_En"),
        QStringLiteral("bar-off-dis_St"),   QStringLiteral("bar-off-dis_Md"),
        QStringLiteral("bar-off-dis_En")};
    const std::array<QString, 9> hover = {
        QStringLiteral("bar-hover_St"),     QStringLiteral("bar-hover_Md"),
        QStringLiteral("bar-hover_En"),     QStringLiteral("bar-off-press_St"),
        QStringLiteral("bar-off-press_Md"), QStringLiteral("bar-off-press_En"),
        QStringLiteral("bar-off-dis_St"),   QStringLiteral("bar-off-dis_Md"),
        QStringLiteral("bar-off-dis_En")};
    const std::array<QString, 9> on = {
        QStringLiteral("bar-on_St"),       QStringLiteral("bar-on_Md"),
        QStringLiteral("bar-on_En"),       QStringLiteral("bar-on-press_St"),
        QStringLiteral("bar-on-press_Md"), QStringLiteral("bar-on-press_En"),
        QStringLiteral("bar-on-dis_St"),   QStringLiteral("bar-on-dis_Md"),
        QStringLiteral("bar-on-dis_En")};
    // A button without a mode is never on; its on slices serve as the hover look.
    button->setButtonImages(button->isCheckable() ? on : hover, off);
    button->setImgMouseHover(button->isCheckable() ? QStringLiteral("bar-on_En")
                                                   : QStringLiteral("bar-hover_En"));
    button->setIcon(lookIcon(button->property("iconName").toString()));
    button->setIconSize(QSize(18, 18));
    button->setMargins({12, 12, 7, 7, 2, 2});
    button->setFixedHeight(30);
    if (button->text().isEmpty()) {
        button->setFixedWidth(36);
    } else {
        // In a narrow window the title gives way to the icon alone (its tool tip stays).
        button->setTitleCollapses(true);
        button->setMinimumWidth(36);
    }
}

// The title bar's window buttons (minimise, maximise and close at the right end,
// as Linux desktops place them): one image per look, the hover image over the
// whole button.
void setupWindowButton(IMGButton* button, const QString& normal, const QString& pressed,
                       const QString& hover) {
    button->setButtonsImages({QString(), normal, QString(), QString(), pressed, QString(),
                              QString(), normal, QString()});
    button->setImgMouseHover(hover);
    button->setFixedSize(24, 24);
}

// A button's action the way a click sends it: only while the button is on.
void press(QAbstractButton* button) {
    if (button->isEnabled()) {
        button->click();
    }
}

} // namespace

void MainScreenViewController::connectActions() {
    Ui::MainScreenViewController& u = *ui_;
    // Window buttons, drawn by the editor.
    // While a run is under way they send no action.
    connect(u.btnCloseWindow, &QAbstractButton::clicked, this, [this] {
        if (!windowButtonsInert()) {
            documents_->closeWindow();
        }
    });
    connect(u.btnMinimizeWindow, &QAbstractButton::clicked, this, [this] {
        if (!windowButtonsInert()) {
            documents_->minimizeWindow();
        }
    });
    connect(u.btnZoomWindow, &QAbstractButton::clicked, this, [this] {
        if (!windowButtonsInert()) {
            documents_->zoomWindow();
        }
    });
    // Photo commands.
    connect(u.btnAddPhoto, &QAbstractButton::clicked, documents_, &DocumentsController::addPhoto);
    connect(u.btnExport, &QAbstractButton::clicked, this,
            [this] { exports_->save(ui_->btnExport); });
    connect(u.btnShareService, &QAbstractButton::clicked, exports_, &ExportController::share);
    connect(u.btnRateUs, &QAbstractButton::clicked, rating_, &RatingPrompt::rate);
    // Preview controls.
    connect(u.btnZoomIn, &QAbstractButton::clicked, view_, &PreviewView::btnZoomInTapped);
    connect(u.btnZoomOut, &QAbstractButton::clicked, view_, &PreviewView::btnZoomOutTapped);
    connect(u.btnSingleMode, &QAbstractButton::clicked, this,
            [this] { view_->btnSingleSplitDualModeTapped(0); });
    connect(u.btnSplitMode, &QAbstractButton::clicked, this,
            [this] { view_->btnSingleSplitDualModeTapped(1); });
    // History.
    connect(u.btnPreviousStep, &QAbstractButton::clicked, panel_, &PanelController::undo);
    connect(u.btnNextStep, &QAbstractButton::clicked, panel_, &PanelController::redo);
    connect(u.btnResetSteps, &QAbstractButton::clicked, panel_, &PanelController::revertAll);
    // Panel (the sliders and switches are the panel controller's own).
    for (QAbstractButton* tab : {static_cast<QAbstractButton*>(u.btnColorFilterHue),
                                 static_cast<QAbstractButton*>(u.btnColorFilterSaturation),
                                 static_cast<QAbstractButton*>(u.btnColorFilterLuminance)}) {
        connect(tab, &QAbstractButton::clicked, this,
                [this, tab] { panel_->colorFilterTabClicked(tab->property("tag").toInt()); });
    }
    for (QAbstractButton* reset : u.vwSettings->findChildren<QAbstractButton*>()) {
        if (reset->objectName().startsWith(QLatin1String("btnReset_"))) {
            connect(reset, &QAbstractButton::clicked, this,
                    [this, reset] { panel_->resetSection(reset->property("tag").toInt()); });
        }
    }
    auto* fieldKeys = new ValueFieldKeys(this);
    for (QLineEdit* field : u.vwSettings->findChildren<QLineEdit*>()) {
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { panel_->fieldEdited(field); });
        fieldKeys->watch(field);
    }
    // Undo and redo reach the editor's history from a value field too.
    connect(fieldKeys, &ValueFieldKeys::undoRequested, this,
            [this] { press(ui_->btnPreviousStep); });
    connect(fieldKeys, &ValueFieldKeys::redoRequested, this, [this] { press(ui_->btnNextStep); });
    connect(fieldKeys, &ValueFieldKeys::stepRequested, panel_, &PanelController::stepField);
    connectKeyboardShortcuts();
    // Sheets.

    // The preview's drop target pans and zooms; both drop targets open photos.
    connect(u.vwDragging, &DraggingView::mousePressed, view_, &PreviewView::previewMouseDown);
    connect(u.vwDragging, &DraggingView::mouseDragged, view_, &PreviewView::previewMouseDragged);
    connect(u.vwDragging, &DraggingView::mouseReleased, view_, &PreviewView::previewMouseUp);
    connect(u.vwDragging, &DraggingView::wheelTurned, view_, &PreviewView::scrollWheelView);
    for (ImageDropWidget* target : {static_cast<ImageDropWidget*>(u.vwDragging),
                                    static_cast<ImageDropWidget*>(u.vwMainContainer)}) {
        connect(target, &ImageDropWidget::photoDropped, this,
                &MainScreenViewController::photoDraggedWithPath);
    }

    // The split divider reports its moves; the panes are see-through for the mouse.
    connect(u.splitView, &QSplitter::splitterMoved, this,
            [this] { view_->splitViewPositionChanged(); });
    u.splitPaneLeft->setAttribute(Qt::WA_TransparentForMouseEvents);
    u.splitPaneRight->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QLabel* image : {static_cast<QLabel*>(u.imgPreviewPhoto),
                          static_cast<QLabel*>(u.imgFilteredImgVWLeft), u.imgFilteredImgVWRight}) {
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void MainScreenViewController::connectKeyboardShortcuts() {
    // The zoom keys act anywhere in the editor. In the application, undo and
    // redo are the Edit menu's; the extension's host window has no menu, so
    // there the editor takes the keys itself.
    const auto shortcut = [this](const QKeySequence& keys, const std::function<void()>& act) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, act);
    };
    for (const QKeySequence& keys : editorShortcutKeys(EditorShortcut::ZoomIn)) {
        shortcut(keys, [this] { press(ui_->btnZoomIn); });
    }
    for (const QKeySequence& keys : editorShortcutKeys(EditorShortcut::ZoomOut)) {
        shortcut(keys, [this] { press(ui_->btnZoomOut); });
    }
    for (const QKeySequence& keys : editorShortcutKeys(EditorShortcut::ActualSize)) {
        shortcut(keys, [this] { view_->zoomToActualSize(); });
    }
    if (role_ == EditorRole::Extension) {
        for (const QKeySequence& keys : editorShortcutKeys(EditorShortcut::Undo)) {
            shortcut(keys, [this] { press(ui_->btnPreviousStep); });
        }
        for (const QKeySequence& keys : editorShortcutKeys(EditorShortcut::Redo)) {
            shortcut(keys, [this] { press(ui_->btnNextStep); });
        }
    }
}

void MainScreenViewController::subscribeToNotifications() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QString::fromLatin1(notifications::kSpliviewPositionMoved), this,
                       [this](const Notification&) { view_->splitViewPositionChanged(); });
    if (role_ == EditorRole::Extension) {
        return;
    }
    center.addObserver(QString::fromLatin1(notifications::kOpenPhotoFromMenuTapped), this,
                       [this](const Notification&) { documents_->addPhoto(); });
    center.addObserver(QString::fromLatin1(notifications::kClosePhotoFromMenuTapped), this,
                       [this](const Notification&) { documents_->closeWindow(); });
    center.addObserver(QString::fromLatin1(notifications::kSavePhotoFromMenuTapped), this,
                       [this](const Notification&) { exports_->save(ui_->btnExport); });
    center.addObserver(
        QString::fromLatin1(notifications::kSetupHeader), this, [this](const Notification& n) {
            setupTitleBarViewForWindow(qobject_cast<QWidget*>(windowFromUserInfo(n.userInfo)));
        });
    center.addObserver(QString::fromLatin1(notifications::kWindowResized), this,
                       [this](const Notification&) { windowDidResize(); });
    center.addObserver(QString::fromLatin1(notifications::kWindowEndResizing), this,
                       [this](const Notification&) { windowDidEndLiveResize(); });
}

void MainScreenViewController::layoutMainContainer() {
    // The progress bar runs along the top edge of the main container.
    ui_->progressBar->setGeometry(0, 0, ui_->vwMainContainer->width(), 3);
    ui_->txtAddPhoto->setGeometry(0, 0, ui_->vwMainContainer->width(),
                                  ui_->vwMainContainer->height());
    view_->setupPreviewContainerFrame();
}

void MainScreenViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMainContainer();
}

bool MainScreenViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->vwMainContainer && event->type() == QEvent::Resize) {
        layoutMainContainer();
    }
    return QWidget::eventFilter(watched, event);
}

void MainScreenViewController::initialSetupView() {
    Ui::MainScreenViewController& u = *ui_;
    setStyleSheet(lookStyleSheet());

    // Window buttons: their looks by state.
    setupWindowButton(u.btnCloseWindow, QStringLiteral("close-normal"),
                      QStringLiteral("close-press"), QStringLiteral("close-hover"));
    setupWindowButton(u.btnMinimizeWindow, QStringLiteral("min-normal"),
                      QStringLiteral("min-press"), QStringLiteral("min-hover"));
    setupWindowButton(u.btnZoomWindow, QStringLiteral("max-normal"), QStringLiteral("max-press"),
                      QStringLiteral("max-hover"));
    for (IMGButton* button : u.vwBottom->findChildren<IMGButton*>()) {
        setupBarButton(button);
    }
    if (u.vwBottom->findChild<CollapsingBar*>() == nullptr) {
        new CollapsingBar(u.vwBottom); // owned by the bar
    }
    // The panel scrolls with a thin scroll bar over a clear track.
    auto* panelScroll = new CustomScroll(Qt::Vertical, u.scrollViewSetting);
    panelScroll->setTag(CustomScroll::kClearTrackTag);
    u.scrollViewSetting->setVerticalScrollBar(panelScroll);
    // Tab goes through the panel's controls (the area scrolls to the focused
    // one); the area itself is no stop of its own.
    u.scrollViewSetting->setFocusPolicy(Qt::NoFocus);
    u.vwTopContainer->setCursor(Qt::ArrowCursor);

    view_->setPreviewStyle(0);
    view_->resetZoom();
    u.txtZoomLevel->setText(zoomLabelText(localized("ZOOM"), 1.0F));
    u.btnZoomIn->setChecked(false);
    u.btnZoomOut->setChecked(false);

    view_->fit().liveResizeEnded();
    u.progressBar->hide();
    u.progressBar->setMinimum(0);
    u.progressBar->setTextVisible(false);

    view_->configureMainVerticalSplitView();

    panel_->setUp();
    u.vwHeaderFileInfo->hide();
    u.txtAddPhoto->setVisible(role_ == EditorRole::Application);
    if (role_ == EditorRole::Extension) {
        // The host program supplies the window and its title bar, the photo
        // and the saving of the result: the buttons for those stay hidden.
        for (QWidget* hostOwned :
             {static_cast<QWidget*>(u.btnCloseWindow), static_cast<QWidget*>(u.btnMinimizeWindow),
              static_cast<QWidget*>(u.btnZoomWindow), static_cast<QWidget*>(u.btnAddPhoto),
              static_cast<QWidget*>(u.btnExport), static_cast<QWidget*>(u.btnShareService),
              static_cast<QWidget*>(u.btnRateUs)}) {
            hostOwned->hide();
        }
    }
    u.imgColorFilterMode->setProperty("imageName", "tab_right_sel");

    panel_->scrollToTop();
    setLocalizedStrings();
}

void MainScreenViewController::setLocalizedStrings() {
    // Every label, title and tool tip of the interface files names its string-table
    // key; the sheets are children of the editor and are set with it.
    applyCaptionKeys(this,
                     [this](const QString& key) { return localized(key.toLatin1().constData()); });
    exports_->buildShareMenu();
    // The zoom label keeps the width of its widest text, so that the buttons
    // around it stay in place while the zoom changes.
    QLabel* zoom = ui_->txtZoomLevel;
    zoom->setMinimumWidth(
        zoom->fontMetrics().horizontalAdvance(zoomLabelText(localized("ZOOM"), 2.0F)) + 12);
}

void MainScreenViewController::setupTitleBarViewForWindow(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    // The editor's own 40-point title bar; moving and resizing go through the window system.
    ui_->vwTopContainer->setFixedHeight(40);
    ui_->vwTopContainer->setCursor(Qt::ArrowCursor);
    if (QScreen* screen = window->screen()) {
        const QRect visible = screen->availableGeometry();
        const QRect full = screen->geometry();
        // Frames count from the lower left of the screen; Qt's from the top left.
        const RectF frame =
            editorWindowFrame({double(visible.x()), double(full.height() - visible.bottom() - 1),
                               double(visible.width()), double(visible.height())});
        window->setMaximumSize(full.size());
        // On a screen narrower than the window's minimum width the window keeps
        // to the visible area instead of running off its right edge.
        QRect geometry(int(frame.x), int(full.height() - frame.y - frame.height), int(frame.width),
                       int(frame.height));
        if (geometry.width() > visible.width()) {
            geometry.setLeft(visible.left());
            geometry.setWidth(visible.width());
        }
        window->setGeometry(geometry);
    }
    window->setAttribute(Qt::WA_TranslucentBackground);
    ui_->mainBG->show();
    ui_->headerBG->show();
}

bool MainScreenViewController::windowButtonsInert() const {
    // From a run's start until its result is on screen.
    return runState_.runInProgress() || runState_.mode() == EditorMode::Refreshing;
}

void MainScreenViewController::setWindowResizable(bool resizable) {
    if (auto* w = qobject_cast<TitleBarWindow*>(window())) {
        w->setResizable(resizable);
    }
}

void MainScreenViewController::disableActionsInRunningMode() {
    Ui::MainScreenViewController& u = *ui_;
    view_->fit().runStarted();
    u.vwDragging->hide();
    setWindowResizable(false);
    if (runState_.exporting()) {
        for (QWidget* w :
             {static_cast<QWidget*>(u.btnAddPhoto), static_cast<QWidget*>(u.btnExport),
              static_cast<QWidget*>(u.btnShareService), static_cast<QWidget*>(u.btnSingleMode),
              static_cast<QWidget*>(u.btnSplitMode), static_cast<QWidget*>(u.btnPreviousStep),
              static_cast<QWidget*>(u.btnNextStep), static_cast<QWidget*>(u.btnResetSteps),
              static_cast<QWidget*>(u.btnRateUs)}) {
            w->setEnabled(false);
        }
        // A zoom click would wait for the save's end unanswered: off meanwhile.
        view_->updateZoomButtons(false);
        panel_->setControlsEnabled(false);
    }
}

void MainScreenViewController::composeDeliveredPreview() {
    runState_.delivered();
    setUpPreviewForEnhancedImage();
}

void MainScreenViewController::enableActionsAfterRun() {
    runState_.finished();
    if (runState_.runInProgress()) {
        // A newer run was accepted while this result was composed: the
        // controls come back when that one has ended.
        return;
    }
    Ui::MainScreenViewController& u = *ui_;
    progress_->showProgressBarCompleted();
    progress_->updateProgress();
    for (QWidget* w :
         {static_cast<QWidget*>(u.btnAddPhoto), static_cast<QWidget*>(u.btnExport),
          static_cast<QWidget*>(u.btnShareService), static_cast<QWidget*>(u.btnSingleMode),
          static_cast<QWidget*>(u.btnSplitMode), static_cast<QWidget*>(u.btnRateUs)}) {
        w->setEnabled(true);
    }
    view_->updateZoomButtons(imageLoaded());
    setWindowResizable(true);
    u.vwDragging->show();
    // The drag overlay comes back above the photo, and the split divider above it.
    view_->raiseOverlays();
    // One pass over the panel's controls turns them all back on.
    panel_->setControlsEnabled(true);
    panel_->showHistoryAfterRun();
    emit runFinished();
    startPendingOpenIfIdle();
}

void MainScreenViewController::showAlertWithTitle(const QString& title, const QString& message) {
    // The texts come laid out for a sheet ("\n " before each); an alert box
    // shows them without the blank first line.
    if (hooks_.alert) {
        hooks_.alert(title.trimmed(), message.trimmed());
    }
}

} // namespace lumivo
