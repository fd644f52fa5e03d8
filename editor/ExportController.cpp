/*
 * Drives saving, sharing and full-size rendering for the editor, working on the editor's run
 * state, hooks, tasks and progress bar. A request stores what it wants in the session or in
 * renderDone_ and then starts a run; resultDelivered reads these to decide whether the picture
 * goes to a caller, the share picker or a file. The picture is kept in the session, so a later
 * request may be served without a run. Deep saves go through a background task instead, and each
 * save, deep or not, ends in reportSave. What a request wants must be set before startExportRun.
 */
#include "editor/ExportController.h"

#include "editor/DocumentsController.h"
#include "editor/ExportFormats.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelBinding.h"
#include "editor/PanelController.h"
#include "editor/PictureImage.h"
#include "editor/RatingPrompt.h"
#include "editor/RunProgress.h"
#include "editor/SaveFailure.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/TemporaryImageFile.h"
#include "platform/TempDirectory.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/DelayedPerform.h"
#include "platform/qt/FileLock.h"
#include "platform/qt/ShareMenu.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "ui_ExportOptionsSheet.h"
#include "ui_MainScreenViewController.h"
#include "widgets/DialogLook.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QProgressBar>
#include <QUrl>
#include <utility>

namespace lumivo {

// The editor becomes the QObject parent and so deletes this object; the reference relies on that.
ExportController::ExportController(MainScreenViewController& editor)
    : QObject(&editor), editor_(editor) {}

// Takes the list out of the session while deleting, so a second call does not go over the same
// paths again.
void ExportController::removeTemporaryFiles() {
    // The preview's cut is never written: only shared copies are files.
    for (const std::string& path : session_.takeSharedCopies()) {
        deleteFileAtPath(path);
    }
}

// Alerts with the caller's title and the problem found, so callers simply stop on false.
bool ExportController::sourceChecksPass(const char* titleKey) {
    const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile();
    const QString path = source ? QString::fromStdString(source->filePath) : QString();
    const char* problem = nullptr;
    // The first test covers both no photo and a vanished file; the lock is looked at only when the
    // file exists.
    if (!source || !QFileInfo::exists(path)) {
        problem = "ERROR_PHOTO_NOT_AVAILABLE";
    } else if (isLockedFile(path)) {
        problem = "ERROR_ACCESS_DENIED_SOURCE";
    }
    if (problem != nullptr) {
        editor_.showAlertWithTitle(editor_.localized(titleKey),
                                   QStringLiteral("\n %1").arg(editor_.localized(problem)));
        return false;
    }
    return true;
}

// The flag goes up first so that selectedPhotoChanged starts the run as an export. Since that call
// gives no answer here, runInProgress tells whether a run began.
void ExportController::startExportRun() {
    editor_.runState_.setExporting(true);
    editor_.selectedPhotoChanged();
    if (!editor_.runState_.runInProgress()) {
        // No run could start (the preview has no cut yet): nothing is left half-set.
        editor_.runState_.setExporting(false);
        // Called for its effect: a share request left behind would divert the picture of a later
        // save to the share picker.
        session_.takeShareRequest();
    }
}

// Collects the user's choice, checks it, and either writes the kept picture straight away or
// starts a run that ends in the write. `sender` may be null; otherwise it is unchecked when the
// save is refused or the panel has closed.
void ExportController::save(QAbstractButton* sender) {
    const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile();
    if (!source || editor_.runState_.busy()) {
        if (sender != nullptr) {
            sender->setChecked(false);
        }
        return;
    }
    // The formats must be offered before the panel opens, because types() and the titles shown in
    // it come from the session.
    session_.offerFormatsFor(source->fileExtension);
    if (!editor_.hooks_.savePanel) {
        return;
    }
    const std::optional<MainScreenViewController::Hooks::SaveChoice> choice =
        editor_.hooks_.savePanel(session_.types(),
                                 QString::fromStdString(deletingPathExtension(source->fileName)));
    if (sender != nullptr) {
        sender->setChecked(false);
    }
    // A dismissed panel and an empty path both end the save quietly.
    if (!choice || choice->path.isEmpty()) {
        return;
    }
    // From here on type, path and quality are read back from the session, also by a run that
    // finishes long after this method has returned.
    session_.choose(choice->path, choice->formatIndex, choice->quality);
    if (!sourceChecksPass("ERROR_CANT_SAVE_IMAGE")) {
        return;
    }
    {
        // A name whose extension no writer has is refused before the full-size render.
        const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile();
        const std::string type = session_.type(source ? source->fileExtension : std::string());
        if (!saveFormatNamed(type)) {
            editor_.showAlertWithTitle(
                QStringLiteral("\n %1").arg(editor_.localized("ERROR_CANT_SAVE_IMAGE")),
                QStringLiteral("\n \"%1\" is not a format Lumivo saves (use %2)")
                    .arg(QString::fromStdString(type),
                         QString::fromStdString(saveFormatExtensionList())));
            return;
        }
    }
    // A kept result has 8 bits: a save that keeps more renders anew.
    if (!session_.result() || nextSaveIsDeep()) {
        // The file is written later, by resultDelivered or by saveDeepInBackground.
        startExportRun();
        return;
    }
    // No run is needed, so the flag is raised by hand around the write and its report.
    editor_.runState_.setExporting(true);
    saveResult(session_.path(), session_.result());
    editor_.runState_.setExporting(false);
}

// Hands a full-size picture to `done` instead of writing it. An empty function is ignored. A
// refusal comes back as null after a zero delay, so the caller is not re-entered during its own
// call.
void ExportController::renderFullResolution(std::function<void(const PictureRef& image)> done) {
    if (!done) {
        return;
    }
    // renderDone_ holds one function, so a second request is refused rather than replacing the
    // first.
    if (renderDone_ || editor_.runState_.busy() ||
        !MainScreenViewController::owner().selectedImageFile()) {
        performAfterDelay(this, 0, [done = std::move(done)] { done(nullptr); });
        return;
    }
    // Has to be in place before the run starts: it makes nextSaveIsDeep false, so a picture is
    // delivered and not a deep file.
    renderDone_ = std::move(done);
    startExportRun();
    // Emptying the slot while handing its function to the delayed call lets the next request in,
    // and keeps a later save's picture from going to this caller.
    if (!editor_.runState_.runInProgress()) {
        // No run could start: the caller still hears back once.
        performAfterDelay(this, 0, [done = std::exchange(renderDone_, nullptr)] { done(nullptr); });
    }
}

// The order of the tests sets who gets the picture: a render caller comes before a share, and a
// share before a save.
void ExportController::resultDelivered(const PictureRef& image) {
    // Cleared once for all branches, including the ones without a picture.
    editor_.runState_.setExporting(false);
    if (renderDone_) {
        // The extension's render: kept, and handed to the one who asked for it.
        const auto done = std::exchange(renderDone_, nullptr);
        if (image) {
            // Keeping it here lets a save or share that follows use the same picture.
            session_.keepResult(image);
            performAfterDelay(this, 0.1, [this] { editor_.composeDeliveredPreview(); });
        } else {
            performAfterDelay(this, 0.1, [this] { editor_.finishRunWithoutResult(); });
        }
        // Called with null when the render failed. renderDone_ was emptied beforehand, so `done`
        // may ask again without meeting its own old request.
        done(image);
        return;
    }
    if (!image) {
        editor_.endRunWithoutImage(false);
        return;
    }
    session_.keepResult(image);
    // A waiting request is used up by this test, so the next delivery is treated as a save unless
    // a new share is asked for.
    if (session_.takeShareRequest()) {
        editor_.composeDeliveredPreview();
        // Looks up the kept result when the delay of 0.3 seconds is over, so the picker shows what
        // the session holds then.
        performAfterDelay(this, 0.3, [this] { showSharePicker(session_.result()); });
        return;
    }
    saveResult(session_.path(), image);
    performAfterDelay(this, 0.1, [this] { editor_.composeDeliveredPreview(); });
}

// Writes the picture and reports the outcome; a missing photo or a refused path is reported like a
// failed write. The path check reads the session and not `path`, so the two must agree, as they do
// for both callers.
void ExportController::saveResult(const QString& path, const PictureRef& image) {
    const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile();
    const std::string type = session_.type(source ? source->fileExtension : std::string());
    ImageWriteOptions options;
    options.jpegQuality = session_.quality();
    // The writer reports whether it wrote the file; an older file at the path proves nothing.
    const std::string refused = source ? session_.pathProblem(source->filePath) : "";
    // The null test has to stay in front, as the writer's arm dereferences source; the refusal
    // comes next so that the writer is not started for it.
    const WriteResult result =
        !source ? WriteResult{false, "no photo is loaded"}
        : !refused.empty()
            ? WriteResult{false, "cannot write " + path.toStdString() + ": " + refused}
            : saveEnhancedImage(image, path.toStdString(), type, *source, options);
    reportSave(result, type);
}

// Asks whether the coming run should write a file of more than 8 bits. Renders and shares answer
// no, since both want a picture back.
bool ExportController::nextSaveIsDeep() const {
    const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile();
    return source && !renderDone_ && !session_.shareRequested() &&
           savesDeep(*source, session_.type(source->fileExtension));
}

// Copies the session's choice on the calling thread, so the task does not read the session while
// the user may change it. Expects a photo, as source is dereferenced at once.
void ExportController::saveDeepInBackground(const PhotoFileRef& source, const RunSwitches& switches,
                                            const SettingObject& preset) {
    const std::string type = session_.type(source->fileExtension);
    const std::string output = session_.path().toStdString();
    const std::string refused = session_.pathProblem(source->filePath);
    ImageWriteOptions options;
    options.jpegQuality = session_.quality();
    editor_.tasks_.start([this, source, switches, preset, type, output, refused, options,
                          save = editor_.hooks_.deepSave](const BackgroundTasks::TokenRef& token) {
        // Three outcomes in order: a refused path, the hook's own result, or a failure when no
        // hook is set. The first two tests keep the costly work from starting needlessly.
        const WriteResult result =
            !refused.empty() ? WriteResult{false, "cannot write " + output + ": " + refused}
            : save ? save(source->filePath, output, type, *source, switches, preset, options)
                   : WriteResult{false, "no writer for photos of more than 8 bits"};
        // The editor's widgets and state are left to this handed-over function. It enables the
        // controls and clears the exporting flag before the report, because the report can open a
        // replacement photo.
        BackgroundTasks::handOver(token, [this, result, type] {
            editor_.panel_->binding().showFieldTexts();
            editor_.panel_->setControlsEnabled(true);
            editor_.runState_.setExporting(false);
            reportSave(result, type);
            performAfterDelay(this, 0.1, [this] { editor_.composeDeliveredPreview(); });
        });
    });
}

// Common end of a save: shows the outcome, tells listeners, lets a waiting replacement photo open,
// and may finally ask for a rating.
void ExportController::reportSave(const WriteResult& result, const std::string& type) {
    if (result.ok) {
        editor_.progress_->showProgressBarCompleted();
        editor_.ui_->progressBar->setValue(editor_.ui_->progressBar->maximum());
    } else {
        qWarning("An error occured: %s", result.error.c_str());
        // A name whose extension is no format Lumivo saves is the user's to mend: say so.
        // Otherwise what went wrong: a full disk, a folder we may not write, or the reason.
        const QString reason = QString::fromStdString(result.error);
        // An unknown type shows the raw reason, a recognised failure just its localized text, and
        // Other both: the localized text, an empty line, then the reason.
        const SaveFailure failure = classifySaveError(result.error);
        QString message =
            !saveFormatNamed(type) ? reason : editor_.localized(saveFailureMessageKey(failure));
        if (saveFormatNamed(type) && failure == SaveFailure::Other) {
            message += QStringLiteral("\n\n") + reason;
        }
        editor_.showAlertWithTitle(
            QStringLiteral("\n %1").arg(editor_.localized("ERROR_CANT_SAVE_IMAGE")),
            QStringLiteral("\n %1").arg(message));
    }
    // Emitted before the early returns, so it goes out for failed saves and for those followed by
    // a replacement too.
    emit editor_.saveFinished(result.ok);
    // An opened replacement ends the method here, and no prompt comes up over the new photo.
    if (editor_.documents_->openReplacementAfterSave()) {
        return;
    }
    if (!result.ok) {
        return; // no rating prompt after a failed save
    }
    // Asks when the stored version is absent or unlike the running one; with "2.0" stored and
    // "2.0" running nothing is asked.
    const UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.hasKey(QString::fromLatin1(UserDefaults::kAppVersion)) ||
        defaults.stringForKey(QString::fromLatin1(UserDefaults::kAppVersion)) != bundleVersion()) {
        // Leaves the completed bar visible for 0.3 seconds and hides it before the prompt.
        performAfterDelay(this, 0.3, [this] {
            editor_.progress_->hide();
            editor_.rating_->ask();
        });
    }
}

// Uses the kept picture if there is one, whatever the photo's bit depth; otherwise it starts a run
// and the picker opens on delivery.
void ExportController::share() {
    if (editor_.runState_.busy() || !MainScreenViewController::owner().selectedImageFile()) {
        return;
    }
    if (!sourceChecksPass("ERROR_CANT_SHARE_IMAGE")) {
        return;
    }
    if (session_.result()) {
        showSharePicker(session_.result());
        return;
    }
    // Set ahead of the run, as both nextSaveIsDeep and resultDelivered depend on it.
    session_.requestShare();
    startExportRun();
}

// Without a picker hook the share ends here silently.
void ExportController::showSharePicker(const PictureRef& image) {
    if (editor_.hooks_.sharePicker) {
        editor_.hooks_.sharePicker(image);
    }
}

// ---- The dialogs behind the hooks ----------------------------------------------------

std::optional<MainScreenViewController::Hooks::SaveChoice>
ExportController::runSavePanel(const std::vector<std::string>& types, const QString& baseName) {
    QFileDialog panel(&editor_, editor_.localized("SAVE_IMAGE"));
    // The format row and the hidden type list below depend on the dialog being made of Qt widgets,
    // which a native one is not.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    sizeFileDialog(panel, &editor_);
    // The starting filter accepts each offered type at once, for example "*.jpg *.png"; picking a
    // format narrows it to one.
    QStringList patterns;
    for (const std::string& type : types) {
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    }
    panel.setNameFilter(patterns.join(QLatin1Char(' ')));
    // Needs at least one type. The suffix is added by Qt when the typed name has none: "beach" is
    // returned as "beach.png" for png.
    panel.setDefaultSuffix(QString::fromStdString(types.front()));
    // Starts beside the photo.
    if (const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile()) {
        panel.setDirectory(QFileInfo(QString::fromStdString(source->filePath)).absolutePath());
    }
    panel.selectFile(baseName);
    // The format pop-up below chooses the type; the panel's own type list goes.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"}) {
        // The names belong to Qt's own dialog, so a widget that is not found is simply skipped.
        if (auto* widget = panel.findChild<QWidget*>(QString::fromLatin1(name))) {
            widget->hide();
        }
    }

    // The grid below makes the panel its parent. Declared later, it is destroyed earlier and
    // leaves the panel's children in time; the other order would have the panel delete a stack
    // object.
    QWidget options;
    Ui::ExportOptions ui;
    ui.setupUi(&options);
    ui.lblFormat->setText(editor_.localized("FORMAT"));
    ui.lblQuality->setText(editor_.localized("QUALITY"));
    ui.lblLow->setText(editor_.localized("LOW"));
    ui.lblHigh->setText(editor_.localized("HIGH"));
    // The pop-up's row number serves as index into `types`, so titles and types must match one to
    // one and in order.
    for (const std::string& title : session_.titles()) {
        ui.btnPopupFileFormat->addItem(QString::fromStdString(title));
    }
    // The quality row keeps its room while hidden, so the dialog does not jump
    // when a lossless format is picked.
    QSizePolicy keepRoom = ui.viewExportQuality->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    ui.viewExportQuality->setSizePolicy(keepRoom);
    ui.viewExportQuality->setVisible(takesQuality(types.front()));
    // Filled by a user's pick alone, as code changes do not send activated; empty means the preset
    // format was left as it was.
    std::optional<int> chosen;
    // The captured locals outlive the connection's use, because the dialog runs inside this
    // function.
    connect(ui.btnPopupFileFormat, &QComboBox::activated, &panel, [&](int index) {
        // selectFormat: the panel takes only the chosen type.
        const QString type = QString::fromStdString(types[size_t(index)]);
        ui.viewExportQuality->setVisible(takesQuality(types[size_t(index)]));
        panel.setNameFilter(QStringLiteral("*.") + type);
        panel.setDefaultSuffix(type);
        chosen = index;
    });
    // Placed in a new last row across all columns; with a layout of another kind the row would be
    // left out.
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        grid->addWidget(&options, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    MainScreenViewController::Hooks::SaveChoice choice;
    choice.path = panel.selectedFiles().front();
    choice.formatIndex = chosen;
    // Turns the slider's integer into a fraction, so 70 becomes 0.7.
    choice.quality = float(ui.sliderExportQuality->value()) / 100.0F;
    return choice;
}

// Makes a JPEG file of the picture for the services that take a path. No photo, no picture or a
// failed write gives an empty string.
QString ExportController::writeSharedCopy(const PictureRef& image) {
    const PhotoFileRef source = MainScreenViewController::owner().selectedImageFile();
    if (!source || !image) {
        return {};
    }
    // Built from the photo's name: "lake.tiff" yields "lake_enhanced.jpg" in the temporary
    // directory.
    const std::string path =
        temporaryDirectory() + deletingPathExtension(source->fileName) + "_enhanced.jpg";
    ImageWriteOptions options;
    options.jpegQuality = 0.9F;
    if (!saveEnhancedImage(image, path, "jpg", *source, options).ok) {
        return {};
    }
    // Listing the file hands it to removeTemporaryFiles, which deletes it later; failed writes are
    // not listed.
    session_.addSharedCopy(path);
    return QString::fromStdString(path);
}

// Reuses one menu owned by the editor and clears it before filling, so the entries are not
// repeated.
void ExportController::buildShareMenu() {
    if (shareMenu_ == nullptr) {
        shareMenu_ = new QMenu(&editor_);
        shareMenu_->setObjectName(QStringLiteral("shareMenu"));
    }
    shareMenu_->clear();
    const std::pair<ShareService, const char*> entries[] = {
        {ShareService::Copy, "SHARE_COPY_IMAGE"},
        {ShareService::OpenWithDefaultApp, "SHARE_OPEN_WITH"},
        {ShareService::Mail, "SHARE_MAIL"},
        {ShareService::SaveCopy, "SHARE_SAVE_COPY"},
    };
    for (const auto& [service, key] : entries) {
        // The service is stored in the action, so runShareMenu need not rely on the order or text
        // of the entries.
        shareMenu_->addAction(editor_.localized(key))->setData(int(service));
    }
}

void ExportController::runShareMenu(const PictureRef& image) {
    if (shareMenu_ == nullptr) {
        buildShareMenu();
    }
    QWidget* anchor = editor_.ui_->btnShareService;
    // Waits for a pick, with the menu hanging from the button's lower left corner; dismissing it
    // gives null.
    const QAction* action = shareMenu_->exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    if (action == nullptr || !image) {
        return;
    }
    const std::optional<ShareService> picked = ShareService(action->data().toInt());
    // Needs no file, so it leaves before the temporary copy is made.
    if (*picked == ShareService::Copy) {
        copyImageToClipboard(toQImage(*image));
        return;
    }
    const QString file = writeSharedCopy(image);
    // The copy is a condition for the remaining services, so its failure ends the share with an
    // alert.
    if (file.isEmpty()) {
        editor_.showAlertWithTitle(
            editor_.localized("ERROR_CANT_SHARE_IMAGE"),
            QStringLiteral("\n %1").arg(editor_.localized("ERROR_ACCESS_DENIED_DEST_FOLDER")));
        return;
    }
    switch (*picked) {
    // Not reached, as Copy returned above; listed to keep the switch complete.
    case ShareService::Copy:
        break;
    case ShareService::OpenWithDefaultApp:
        if (!openURL(QUrl::fromLocalFile(file))) {
            editor_.showAlertWithTitle(
                editor_.localized("ERROR_CANT_SHARE_IMAGE"),
                QStringLiteral("\n %1").arg(editor_.localized("ERROR_NO_IMAGE_APP")));
        }
        break;
    case ShareService::Mail:
        if (!composeMailWithAttachment(file)) {
            editor_.showAlertWithTitle(
                editor_.localized("ERROR_CANT_SHARE_IMAGE"),
                QStringLiteral("\n %1").arg(editor_.localized("ERROR_NO_MAIL_APP")));
        }
        break;
    case ShareService::SaveCopy: {
        // Cancelling gives an empty target and ends without an alert; a failed copy is reported.
        const QString target =
            QFileDialog::getSaveFileName(&editor_, editor_.localized("SAVE_IMAGE"),
                                         QFileInfo(file).fileName(), QStringLiteral("*.jpg"));
        if (!target.isEmpty() && !copyFileReplacing(file, target)) {
            editor_.showAlertWithTitle(
                editor_.localized("ERROR_CANT_SAVE_IMAGE"),
                QStringLiteral("\n %1").arg(editor_.localized("ERROR_ACCESS_DENIED_DEST_FOLDER")));
        }
        break;
    }
    }
}

} // namespace lumivo
