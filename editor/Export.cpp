// Save, export and share: the photo is enhanced once more at full resolution
// (unless the kept result is still valid) and written by the image writer
// with the source's pixel size, orientation and metadata, or shared.
#include "editor/ExportFormats.h"
#include "editor/MainScreenViewController.h"
#include "editor/PictureImage.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/TemporaryImageFile.h"
#include "platform/TempDirectory.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/DelayedPerform.h"
#include "platform/qt/FileLock.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "ui_ExportOptionsSheet.h"
#include "ui_MainScreenViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QProcess>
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

bool MainScreenViewController::sourceChecksPass(const char* titleKey) {
    const PhotoFileRef source = owner().selectedImageFile();
    const QString path = source ? QString::fromStdString(source->filePath) : QString();
    const char* problem = nullptr;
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

void MainScreenViewController::buildFormatList() {
    const PhotoFileRef source = owner().selectedImageFile();
    const ExportFormatList list =
        exportFormatsForSourceExtension(source ? source->fileExtension : std::string());
    arrformatsSupportedByIM_ = list.types;
    formatTitles_ = list.titles;
}

void MainScreenViewController::startExportRun() {
    runState_.setExporting(true);
    seletedPhotoToBeFilteredIsChanged();
    if (!runState_.runInProgress()) {
        // No run could start (the processing file is gone): nothing is left half-set.
        runState_.setExporting(false);
        isSocialShareTapped_ = false;
    }
}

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
    const std::optional<Hooks::SaveChoice> choice = hooks_.savePanel(
        arrformatsSupportedByIM_, QString::fromStdString(deletingPathExtension(source->fileName)));
    if (sender != nullptr) {
        sender->setChecked(false);
    }
    if (!choice || choice->path.isEmpty()) {
        return;
    }
    QString path = choice->path;
    if (choice->formatIndex && *choice->formatIndex >= 0 &&
        *choice->formatIndex < int(arrformatsSupportedByIM_.size())) {
        // A chosen format restricts the name to that type.
        const QString type =
            QString::fromStdString(arrformatsSupportedByIM_[size_t(*choice->formatIndex)]);
        if (QFileInfo(path).suffix().compare(type, Qt::CaseInsensitive) != 0) {
            path += QLatin1Char('.') + type;
        }
    }
    exportQuality_ = choice->quality;
    fileTypeToExportImage_ = QFileInfo(path).suffix();
    pathToExportImage_ = path;
    if (!sourceChecksPass("ERROR_CANT_SAVE_IMAGE")) {
        return;
    }
    if (!lastExportedImage_) {
        startExportRun();
        return;
    }
    runState_.setExporting(true);
    saveEnhancedImageInDirectoryPath(pathToExportImage_, lastExportedImage_);
    runState_.setExporting(false);
}

void MainScreenViewController::renderFullResolution(
    std::function<void(const PictureRef& image)> done) {
    if (!done) {
        return;
    }
    if (fullResolutionDone_ || runState_.busy() || !owner().selectedImageFile()) {
        performAfterDelay(this, 0, [done = std::move(done)] { done(nullptr); });
        return;
    }
    fullResolutionDone_ = std::move(done);
    startExportRun();
    if (!runState_.runInProgress()) {
        // No run could start: the caller still hears back once.
        performAfterDelay(this, 0,
                          [done = std::exchange(fullResolutionDone_, nullptr)] { done(nullptr); });
    }
}

void MainScreenViewController::originalPhotoToExportEnhancingCompletedOutputImage(
    const PictureRef& image) {
    runState_.setExporting(false);
    if (fullResolutionDone_) {
        // The extension's render: kept, and handed to the one who asked for it.
        const auto done = std::exchange(fullResolutionDone_, nullptr);
        if (image) {
            lastExportedImage_ = image;
            performAfterDelay(this, 0.1, [this] { enableActionsInDeafultMode(); });
        } else {
            performAfterDelay(this, 0.1, [this] { finishRunWithoutResult(); });
        }
        done(image);
        return;
    }
    if (!image) {
        endRunWithoutImage(false);
        return;
    }
    lastExportedImage_ = image;
    if (isSocialShareTapped_) {
        isSocialShareTapped_ = false;
        enableActionsInDeafultMode();
        performAfterDelay(this, 0.3,
                          [this] { showSharingServicePickerWithImage(lastExportedImage_); });
        return;
    }
    saveEnhancedImageInDirectoryPath(pathToExportImage_, image);
    performAfterDelay(this, 0.1, [this] { enableActionsInDeafultMode(); });
}

void MainScreenViewController::saveEnhancedImageInDirectoryPath(const QString& path,
                                                                const PictureRef& image) {
    const PhotoFileRef source = owner().selectedImageFile();
    std::string type = fileTypeToExportImage_.toStdString();
    if (type.empty() && source) {
        type = QString::fromStdString(source->fileExtension).toLower().toStdString();
    }
    ImageWriteOptions options;
    options.jpegQuality = exportQuality_;
    // The writer reports whether it wrote the file; an older file at the path proves nothing.
    const WriteResult result =
        source ? saveEnhancedImage(image, path.toStdString(), type, *source, options)
               : WriteResult{false, "no photo is loaded"};
    if (result.ok) {
        showProgressBarCompleted();
        ui_->progressBar->setValue(ui_->progressBar->maximum());
    } else {
        qWarning("An error occured: %s", result.error.c_str());
        showAlertWithTitle(
            QStringLiteral("\n %1").arg(localized("ERROR_CANT_SAVE_IMAGE")),
            QStringLiteral("\n %1").arg(localized("ERROR_ACCESS_DENIED_DEST_FOLDER")));
    }
    emit saveFinished(result.ok);
    if (isExportingWithAddingNewImage_) {
        processNewlyAddedImageAfterOldExport();
        return;
    }
    const UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.hasKey(QString::fromLatin1(UserDefaults::kAppVersion)) ||
        defaults.stringForKey(QString::fromLatin1(UserDefaults::kAppVersion)) != bundleVersion()) {
        performAfterDelay(this, 0.3, [this] { showAlertForRateApp(); });
    }
}

void MainScreenViewController::btnSocialShareImageTapped() {
    if (runState_.busy() || !owner().selectedImageFile()) {
        return;
    }
    if (!sourceChecksPass("ERROR_CANT_SHARE_IMAGE")) {
        return;
    }
    if (lastExportedImage_) {
        showSharingServicePickerWithImage(lastExportedImage_);
        return;
    }
    isSocialShareTapped_ = true;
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
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const std::string& type : types) {
        patterns << QStringLiteral("*.") + QString::fromStdString(type);
    }
    panel.setNameFilter(patterns.join(QLatin1Char(' ')));
    panel.setDefaultSuffix(QString::fromStdString(types.front()));
    // Starts beside the photo.
    if (const PhotoFileRef source = owner().selectedImageFile()) {
        panel.setDirectory(QFileInfo(QString::fromStdString(source->filePath)).absolutePath());
    }
    panel.selectFile(baseName);
    // The format pop-up below chooses the type; the panel's own type list goes.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"}) {
        if (auto* widget = panel.findChild<QWidget*>(QString::fromLatin1(name))) {
            widget->hide();
        }
    }

    QWidget options;
    Ui::ExportOptions ui;
    ui.setupUi(&options);
    ui.lblFormat->setText(localized("FORMAT"));
    ui.lblQuality->setText(localized("QUALITY"));
    ui.lblLow->setText(localized("LOW"));
    ui.lblHigh->setText(localized("HIGH"));
    for (const std::string& title : formatTitles_) {
        ui.btnPopupFileFormat->addItem(QString::fromStdString(title));
    }
    ui.viewExportQuality->setVisible(isJpegType(types.front()));
    std::optional<int> chosen;
    connect(ui.btnPopupFileFormat, &QComboBox::activated, &panel, [&](int index) {
        // selectFormat: the panel takes only the chosen type.
        const QString type = QString::fromStdString(types[size_t(index)]);
        ui.viewExportQuality->setVisible(isJpegType(types[size_t(index)]));
        panel.setNameFilter(QStringLiteral("*.") + type);
        panel.setDefaultSuffix(type);
        chosen = index;
    });
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        grid->addWidget(&options, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    Hooks::SaveChoice choice;
    choice.path = panel.selectedFiles().front();
    choice.formatIndex = chosen;
    choice.quality = float(ui.sliderExportQuality->value()) / 100.0F;
    return choice;
}

QString MainScreenViewController::writeSharedCopy(const PictureRef& image) {
    const PhotoFileRef source = owner().selectedImageFile();
    if (!source || !image) {
        return {};
    }
    const std::string path =
        temporaryDirectory() + deletingPathExtension(source->fileName) + "_enhanced.jpg";
    ImageWriteOptions options;
    options.jpegQuality = 0.9F;
    if (!saveEnhancedImage(image, path, "jpg", *source, options).ok) {
        return {};
    }
    sharedCopies_.push_back(path);
    return QString::fromStdString(path);
}

void MainScreenViewController::runShareMenu(const PictureRef& image) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy image"));
    QAction* open = menu.addAction(tr("Open with the default image application"));
    QAction* mail = menu.addAction(tr("Send by e-mail"));
    QAction* saveCopy = menu.addAction(tr("Save a copy…"));
    QAction* picked =
        menu.exec(ui_->btnShareService->mapToGlobal(QPoint(0, ui_->btnShareService->height())));
    if (picked == nullptr || !image) {
        return;
    }
    if (picked == copy) {
        QApplication::clipboard()->setImage(toQImage(*image));
        return;
    }
    const QString file = writeSharedCopy(image);
    if (file.isEmpty()) {
        showAlertWithTitle(
            localized("ERROR_CANT_SHARE_IMAGE"),
            QStringLiteral("\n %1").arg(localized("ERROR_ACCESS_DENIED_DEST_FOLDER")));
        return;
    }
    if (picked == open) {
        if (!openURL(QUrl::fromLocalFile(file))) {
            showAlertWithTitle(localized("ERROR_CANT_SHARE_IMAGE"),
                               QStringLiteral("\n %1").arg(localized("ERROR_NO_IMAGE_APP")));
        }
    } else if (picked == mail) {
        QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), file});
    } else if (picked == saveCopy) {
        const QString target = QFileDialog::getSaveFileName(
            this, localized("SAVE_IMAGE"), QFileInfo(file).fileName(), QStringLiteral("*.jpg"));
        if (!target.isEmpty()) {
            QFile::remove(target);
            QFile::copy(file, target);
        }
    }
}

} // namespace lumivo
