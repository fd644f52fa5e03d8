// Save, export and share: the photo is enhanced once more at full resolution
// (unless the kept result is still valid) and written by the image writer
// with the source's pixel size, orientation and metadata, or shared.
#include "editor/DocumentsController.h"
#include "editor/ExportFormats.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelBinding.h"
#include "editor/PanelController.h"
#include "editor/PictureImage.h"
#include "editor/RatingPrompt.h"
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

bool MainScreenViewController::checkForFileAvailabilityAtFilePath(const QString& path) const {
    return QFileInfo::exists(path);
}

bool MainScreenViewController::checkForLockedFile(const QString& path) const {
    return isLockedFile(path);
}

// Shared gate for saving and sharing. It shows the alert itself, under the title the caller names,
// so a caller that gets false has just to return.
bool MainScreenViewController::sourceChecksPass(const char* titleKey) {
    const PhotoFileRef source = owner().selectedImageFile();
    const QString path = source ? QString::fromStdString(source->filePath) : QString();
    const char* problem = nullptr;
    // Absence is tested before the lock, so the lock is asked about only for a path that exists.
    // With no photo the path is empty and the first test already decides.
    if (!source || !checkForFileAvailabilityAtFilePath(path)) {
        problem = "ERROR_PHOTO_NOT_AVAILABLE";
    } else if (checkForLockedFile(path)) {
        problem = "ERROR_ACCESS_DENIED_SOURCE";
    }
    if (problem != nullptr) {
        showAlertWithTitle(localized(titleKey), QStringLiteral("\n %1").arg(localized(problem)));
        return false;
    }
    return true;
}

// With no photo loaded the session is offered an empty extension rather than being skipped.
void MainScreenViewController::buildFormatList() {
    const PhotoFileRef source = owner().selectedImageFile();
    exports_.offerFormatsFor(source ? source->fileExtension : std::string());
}

// Starts the run through selectedPhotoChanged and learns from the run state, right after the call,
// whether one began. The exporting flag has to be up before that call, so that the run is started
// as an export.
void MainScreenViewController::startExportRun() {
    runState_.setExporting(true);
    selectedPhotoChanged();
    if (!runState_.runInProgress()) {
        // No run could start (the preview has no cut yet): nothing is left half-set.
        runState_.setExporting(false);
        // The answer is dropped on purpose: the call is made to clear a waiting share request,
        // which would otherwise turn the next save's picture into a share.
        exports_.takeShareRequest();
    }
}

// Asks for a target, checks source and format, then either writes the kept picture at once or
// starts a full-size run whose delivery does the writing. The sender may be null; when there is
// one, its checked state is undone on refusal and after the panel closes.
void MainScreenViewController::btnExportHDRImageTapped(QAbstractButton* sender) {
    const PhotoFileRef source = owner().selectedImageFile();
    if (!source || runState_.busy()) {
        if (sender != nullptr) {
            sender->setChecked(false);
        }
        return;
    }
    buildFormatList();
    if (!hooks_.savePanel) {
        return;
    }
    // The suggested name loses its extension, so "beach.png" is offered as "beach" and the chosen
    // format supplies the new one.
    const std::optional<Hooks::SaveChoice> choice = hooks_.savePanel(
        exports_.types(), QString::fromStdString(deletingPathExtension(source->fileName)));
    if (sender != nullptr) {
        sender->setChecked(false);
    }
    // No value means the panel was dismissed; an empty path is treated the same way, without an
    // alert.
    if (!choice || choice->path.isEmpty()) {
        return;
    }
    // The choice goes into the session before the checks, because type(), path() and quality() are
    // read back from there, by this method and by the later delivery.
    exports_.choose(choice->path, choice->formatIndex, choice->quality);
    if (!sourceChecksPass("ERROR_CANT_SAVE_IMAGE")) {
        return;
    }
    {
        // A name whose extension no writer has is refused before the full-size render.
        const PhotoFileRef source = owner().selectedImageFile();
        const std::string type = exports_.type(source ? source->fileExtension : std::string());
        if (!saveFormatNamed(type)) {
            showAlertWithTitle(QStringLiteral("\n %1").arg(localized("ERROR_CANT_SAVE_IMAGE")),
                               QStringLiteral("\n \"%1\" is not a format Lumivo saves (use %2)")
                                   .arg(QString::fromStdString(type),
                                        QString::fromStdString(saveFormatExtensionList())));
            return;
        }
    }
    // A kept result has 8 bits: a save that keeps more renders anew.
    if (!exports_.result() || nextSaveIsDeep()) {
        // The write is not done here: it follows when the run delivers its picture, or in
        // saveDeepInBackground for a deep save.
        startExportRun();
        return;
    }
    // The kept picture is written within this call, and the exporting flag stays up until the
    // report on it has returned.
    runState_.setExporting(true);
    saveEnhancedImageInDirectoryPath(exports_.path(), exports_.result());
    runState_.setExporting(false);
}

// Renders the photo for a caller that wants the picture and no file. Refusals answer with null
// through a zero delay, so the caller's function is not entered before this method has returned.
void MainScreenViewController::renderFullResolution(
    std::function<void(const PictureRef& image)> done) {
    if (!done) {
        return;
    }
    // There is one slot for a waiting function, so a second request is refused while the first is
    // open, as is one made during a run or without a photo.
    if (fullResolutionDone_ || runState_.busy() || !owner().selectedImageFile()) {
        performAfterDelay(this, 0, [done = std::move(done)] { done(nullptr); });
        return;
    }
    // Stored before the run starts, since nextSaveIsDeep and the delivery both look at this slot
    // to tell a render from a save.
    fullResolutionDone_ = std::move(done);
    startExportRun();
    // The exchange below empties the slot at once. Left filled, it would refuse the next request
    // and claim the picture of the next save.
    if (!runState_.runInProgress()) {
        // No run could start: the caller still hears back once.
        performAfterDelay(this, 0,
                          [done = std::exchange(fullResolutionDone_, nullptr)] { done(nullptr); });
    }
}

// Receives the outcome of an export run and decides whose it is, in this order: a waiting render
// request, a failure, a waiting share, and last a plain save.
void MainScreenViewController::originalPhotoToExportEnhancingCompletedOutputImage(
    const PictureRef& image) {
    // Lowered ahead of the branches, so that each way out leaves the flag clear.
    runState_.setExporting(false);
    if (fullResolutionDone_) {
        // The extension's render: kept, and handed to the one who asked for it.
        const auto done = std::exchange(fullResolutionDone_, nullptr);
        if (image) {
            // Kept as well as handed over, so a following save or share can use it without another
            // run.
            exports_.keepResult(image);
            performAfterDelay(this, 0.1, [this] { composeDeliveredPreview(); });
        } else {
            performAfterDelay(this, 0.1, [this] { finishRunWithoutResult(); });
        }
        // The slot is already empty here, so a new request made from inside done is not refused on
        // its account. A failed render reaches the caller as null.
        done(image);
        return;
    }
    if (!image) {
        endRunWithoutImage(false);
        return;
    }
    exports_.keepResult(image);
    // Taking the request both tells whether a share was waiting and clears it, so one request
    // claims one picture.
    if (exports_.takeShareRequest()) {
        composeDeliveredPreview();
        // The picker opens 0.3 seconds later, after the preview has been composed, and reads the
        // kept result at that moment instead of holding this picture.
        performAfterDelay(this, 0.3,
                          [this] { showSharingServicePickerWithImage(exports_.result()); });
        return;
    }
    saveEnhancedImageInDirectoryPath(exports_.path(), image);
    performAfterDelay(this, 0.1, [this] { composeDeliveredPreview(); });
}

// Failures found before writing are put into a WriteResult too, so each outcome passes through
// reportSave. pathProblem is given no target, so `path` is expected to be exports_.path(), which
// both callers pass.
void MainScreenViewController::saveEnhancedImageInDirectoryPath(const QString& path,
                                                                const PictureRef& image) {
    const PhotoFileRef source = owner().selectedImageFile();
    const std::string type = exports_.type(source ? source->fileExtension : std::string());
    ImageWriteOptions options;
    options.jpegQuality = exports_.quality();
    // The writer reports whether it wrote the file; an older file at the path proves nothing.
    const std::string refused = source ? exports_.pathProblem(source->filePath) : "";
    // The order of the tests matters: the last arm dereferences source, so the missing photo has
    // to be caught first, and a refused path must stop the writer from being called.
    const WriteResult result =
        !source ? WriteResult{false, "no photo is loaded"}
        : !refused.empty()
            ? WriteResult{false, "cannot write " + path.toStdString() + ": " + refused}
            : saveEnhancedImage(image, path.toStdString(), type, *source, options);
    reportSave(result, type);
}

// A waiting render function or share request makes this false, because both need a picture
// delivered, whereas a deep save ends in a file. The null test comes first as the last term
// dereferences source.
bool MainScreenViewController::nextSaveIsDeep() const {
    const PhotoFileRef source = owner().selectedImageFile();
    return source && !fullResolutionDone_ && !exports_.shareRequested() &&
           savesDeep(*source, exports_.type(source->fileExtension));
}

// Type, path, refusal and quality are read from the session before the task starts and travel as
// copies, so a later change of the choice does not reach a save under way. `source` must not be
// null.
void MainScreenViewController::saveDeepInBackground(const PhotoFileRef& source,
                                                    const RunSwitches& switches,
                                                    const SettingObject& preset) {
    const std::string type = exports_.type(source->fileExtension);
    const std::string output = exports_.path().toStdString();
    const std::string refused = exports_.pathProblem(source->filePath);
    ImageWriteOptions options;
    options.jpegQuality = exports_.quality();
    tasks_.start([this, source, switches, preset, type, output, refused, options,
                  save = hooks_.deepSave](const BackgroundTasks::TokenRef& token) {
        // A refused path is decided before the hook is looked at, so nothing is rendered for a
        // file that cannot be written. A missing hook becomes an ordinary failed result.
        const WriteResult result =
            !refused.empty() ? WriteResult{false, "cannot write " + output + ": " + refused}
            : save ? save(source->filePath, output, type, *source, switches, preset, options)
                   : WriteResult{false, "no writer for photos of more than 8 bits"};
        // Widgets and run state are touched in the handed-over function, not in the task body. The
        // controls return and the exporting flag falls before reportSave, which may go on to open
        // another photo.
        BackgroundTasks::handOver(token, [this, result, type] {
            panel_->binding().showFieldTexts();
            panel_->setControlsEnabled(true);
            runState_.setExporting(false);
            reportSave(result, type);
            performAfterDelay(this, 0.1, [this] { composeDeliveredPreview(); });
        });
    });
}

// Ends a save in a fixed order: progress bar or alert, then the signal, then a replacement photo
// waiting to be opened, and last the rating prompt.
void MainScreenViewController::reportSave(const WriteResult& result, const std::string& type) {
    if (result.ok) {
        showProgressBarCompleted();
        ui_->progressBar->setValue(ui_->progressBar->maximum());
    } else {
        qWarning("An error occured: %s", result.error.c_str());
        // A name whose extension is no format Lumivo saves is the user's to mend: say so.
        // Otherwise what went wrong: a full disk, a folder we may not write, or the reason.
        const QString reason = QString::fromStdString(result.error);
        // For a type without a writer the bare reason is shown. For a known type, a recognised
        // failure shows its localized text alone, and Other shows that text, an empty line and the
        // raw reason.
        const SaveFailure failure = classifySaveError(result.error);
        QString message =
            !saveFormatNamed(type) ? reason : localized(saveFailureMessageKey(failure));
        if (saveFormatNamed(type) && failure == SaveFailure::Other) {
            message += QStringLiteral("\n\n") + reason;
        }
        showAlertWithTitle(QStringLiteral("\n %1").arg(localized("ERROR_CANT_SAVE_IMAGE")),
                           QStringLiteral("\n %1").arg(message));
    }
    // Sent for success and failure alike, ahead of the returns below, so listeners hear of each
    // reported save.
    emit saveFinished(result.ok);
    // When a replacement is opened, the rating prompt is skipped even after a successful save.
    if (documents_->openReplacementAfterSave()) {
        return;
    }
    if (!result.ok) {
        return; // no rating prompt after a failed save
    }
    // The prompt is due when no version is stored or the stored one differs from the running one:
    // stored "1.0" with "1.1" running asks, "1.1" with "1.1" does not.
    const UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.hasKey(QString::fromLatin1(UserDefaults::kAppVersion)) ||
        defaults.stringForKey(QString::fromLatin1(UserDefaults::kAppVersion)) != bundleVersion()) {
        // The full bar stays in view for 0.3 seconds; the timer is stopped and the bar hidden
        // before the prompt appears.
        performAfterDelay(this, 0.3, [this] {
            progressTimer_->stop();
            ui_->progressBar->hide();
            rating_->ask();
        });
    }
}

// Shares the kept picture when there is one and otherwise renders first. Unlike a save, it does
// not look at bit depth, so a kept result is good enough here.
void MainScreenViewController::btnSocialShareImageTapped() {
    if (runState_.busy() || !owner().selectedImageFile()) {
        return;
    }
    if (!sourceChecksPass("ERROR_CANT_SHARE_IMAGE")) {
        return;
    }
    if (exports_.result()) {
        showSharingServicePickerWithImage(exports_.result());
        return;
    }
    // Marked before the run starts: it keeps nextSaveIsDeep false, and the delivery uses it to
    // open the picker instead of writing a file.
    exports_.requestShare();
    startExportRun();
}

void MainScreenViewController::showSharingServicePickerWithImage(const PictureRef& image) {
    if (hooks_.sharePicker) {
        hooks_.sharePicker(image);
    }
}

// ---- The dialogs behind the hooks ----------------------------------------------------

std::optional<MainScreenViewController::Hooks::SaveChoice>
MainScreenViewController::runSavePanel(const std::vector<std::string>& types,
                                       const QString& baseName) {
    QFileDialog panel(this, localized("SAVE_IMAGE"));
    // Qt's own dialog is needed because the code below hides some of its child widgets and adds a
    // row to its layout, which a native dialog does not allow.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    sizeFileDialog(panel, this);
    // All types form one filter at first: jpg and png give "*.jpg *.png".
    QStringList patterns;
    for (const std::string& type : types) {
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    }
    panel.setNameFilter(patterns.join(QLatin1Char(' ')));
    // `types` must not be empty, as front() is used here and below. Qt appends this suffix to a
    // typed name that has none, so "beach" becomes "beach.jpg" for jpg.
    panel.setDefaultSuffix(QString::fromStdString(types.front()));
    // Starts beside the photo.
    if (const PhotoFileRef source = owner().selectedImageFile()) {
        panel.setDirectory(QFileInfo(QString::fromStdString(source->filePath)).absolutePath());
    }
    panel.selectFile(baseName);
    // The format pop-up below chooses the type; the panel's own type list goes.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"}) {
        // These are object names inside Qt's dialog; a name that is not found is passed over.
        if (auto* widget = panel.findChild<QWidget*>(QString::fromLatin1(name))) {
            widget->hide();
        }
    }

    // Adding this widget to the grid makes it a child of the panel. Being declared after the
    // panel, it is destroyed first and detaches itself, so the panel does not delete a stack
    // object.
    QWidget options;
    Ui::ExportOptions ui;
    ui.setupUi(&options);
    ui.lblFormat->setText(localized("FORMAT"));
    ui.lblQuality->setText(localized("QUALITY"));
    ui.lblLow->setText(localized("LOW"));
    ui.lblHigh->setText(localized("HIGH"));
    // Titles must run in the same order as `types`, because the row picked in the pop-up is used
    // as an index into `types`.
    for (const std::string& title : exports_.titles()) {
        ui.btnPopupFileFormat->addItem(QString::fromStdString(title));
    }
    // The quality row keeps its room while hidden, so the dialog does not jump
    // when a lossless format is picked.
    QSizePolicy keepRoom = ui.viewExportQuality->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    ui.viewExportQuality->setSizePolicy(keepRoom);
    ui.viewExportQuality->setVisible(takesQuality(types.front()));
    // Stays empty unless the user picks a format, since activated is not sent for changes made by
    // code. The session can thus tell a picked format from the preset one.
    std::optional<int> chosen;
    // Capturing locals by reference is fine here because the connection belongs to the panel,
    // which runs and ends within this function.
    connect(ui.btnPopupFileFormat, &QComboBox::activated, &panel, [&](int index) {
        // selectFormat: the panel takes only the chosen type.
        const QString type = QString::fromStdString(types[size_t(index)]);
        ui.viewExportQuality->setVisible(takesQuality(types[size_t(index)]));
        panel.setNameFilter(QStringLiteral("*.") + type);
        panel.setDefaultSuffix(type);
        chosen = index;
    });
    // The row goes below the existing ones and spans all columns. If the layout were no grid, the
    // dialog would open without the format row.
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        grid->addWidget(&options, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    Hooks::SaveChoice choice;
    choice.path = panel.selectedFiles().front();
    choice.formatIndex = chosen;
    // The slider's whole numbers become a fraction: 85 gives 0.85.
    choice.quality = float(ui.sliderExportQuality->value()) / 100.0F;
    return choice;
}

// Writes the picture as a JPEG in the temporary directory for services that need a file. An empty
// string stands for failure.
QString MainScreenViewController::writeSharedCopy(const PictureRef& image) {
    const PhotoFileRef source = owner().selectedImageFile();
    if (!source || !image) {
        return {};
    }
    // "beach.png" becomes "beach_enhanced.jpg"; sharing the same photo again leads to the same
    // path.
    const std::string path =
        temporaryDirectory() + deletingPathExtension(source->fileName) + "_enhanced.jpg";
    ImageWriteOptions options;
    // Fixed for shared copies; the quality chosen in the save panel plays no part.
    options.jpegQuality = 0.9F;
    if (!saveEnhancedImage(image, path, "jpg", *source, options).ok) {
        return {};
    }
    // Entered in the session after a successful write, so the list names files that were really
    // made.
    exports_.addSharedCopy(path);
    return QString::fromStdString(path);
}

// The menu object is made once and refilled on each call, so calling again does not double its
// entries.
void MainScreenViewController::buildShareMenu() {
    if (shareMenu_ == nullptr) {
        shareMenu_ = new QMenu(this);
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
        // The action carries the enum value as an int, which runShareMenu turns back into a
        // ShareService.
        shareMenu_->addAction(localized(key))->setData(int(service));
    }
}

void MainScreenViewController::runShareMenu(const PictureRef& image) {
    if (shareMenu_ == nullptr) {
        buildShareMenu();
    }
    QWidget* anchor = ui_->btnShareService;
    // Opens at the lower left corner of the share button and waits; a null action means the menu
    // was dismissed.
    const QAction* action = shareMenu_->exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    if (action == nullptr || !image) {
        return;
    }
    const std::optional<ShareService> picked = ShareService(action->data().toInt());
    // Copy is dealt with before any file is written, since the clipboard takes the pixels
    // directly.
    if (*picked == ShareService::Copy) {
        copyImageToClipboard(toQImage(*image));
        return;
    }
    const QString file = writeSharedCopy(image);
    if (file.isEmpty()) {
        showAlertWithTitle(
            localized("ERROR_CANT_SHARE_IMAGE"),
            QStringLiteral("\n %1").arg(localized("ERROR_ACCESS_DENIED_DEST_FOLDER")));
        return;
    }
    switch (*picked) {
    // Already handled above; the case is there so that the switch names each service in the menu.
    case ShareService::Copy:
        break;
    case ShareService::OpenWithDefaultApp:
        if (!openURL(QUrl::fromLocalFile(file))) {
            showAlertWithTitle(localized("ERROR_CANT_SHARE_IMAGE"),
                               QStringLiteral("\n %1").arg(localized("ERROR_NO_IMAGE_APP")));
        }
        break;
    case ShareService::Mail:
        if (!composeMailWithAttachment(file)) {
            showAlertWithTitle(localized("ERROR_CANT_SHARE_IMAGE"),
                               QStringLiteral("\n %1").arg(localized("ERROR_NO_MAIL_APP")));
        }
        break;
    case ShareService::SaveCopy: {
        // The dialog suggests the shared copy's name. An empty target means the user cancelled,
        // which brings no alert.
        const QString target = QFileDialog::getSaveFileName(
            this, localized("SAVE_IMAGE"), QFileInfo(file).fileName(), QStringLiteral("*.jpg"));
        if (!target.isEmpty() && !copyFileReplacing(file, target)) {
            showAlertWithTitle(
                localized("ERROR_CANT_SAVE_IMAGE"),
                QStringLiteral("\n %1").arg(localized("ERROR_ACCESS_DENIED_DEST_FOLDER")));
        }
        break;
    }
    }
}

} // namespace lumivo
