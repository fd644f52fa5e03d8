#include "photos_extension/host/HostSession.h"

#include "engine/AtomicFile.h"
#include "photos_extension/AdjustmentArchive.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#ifndef LUMIVO_EXTENSION_INSTALL_DIR
#define LUMIVO_EXTENSION_INSTALL_DIR "../lib/lumivo"
#endif

namespace lumivo::extension {

namespace {

constexpr const char* kPluginFile = "lumivo-photos-extension.so";

// The host's window: closing it is Cancel.
class HostWindow : public QWidget {
public:
    explicit HostWindow(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (onClose_) {
            onClose_();
        }
        event->accept();
    }

private:
    std::function<void()> onClose_;
};

} // namespace

QString locateExtensionPlugin(const QString& hostProgram) {
    const QString fromEnvironment = qEnvironmentVariable("LUMIVO_PHOTOS_EXTENSION");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const QDir programDir = QFileInfo(hostProgram).absoluteDir();
    const QString beside = programDir.filePath(QString::fromLatin1(kPluginFile));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    return QDir::cleanPath(programDir.filePath(QStringLiteral(LUMIVO_EXTENSION_INSTALL_DIR "/") +
                                               QString::fromLatin1(kPluginFile)));
}

HostSession::HostSession(ContentEditingExtension& extension, HostOptions options)
    : extension_(extension), options_(std::move(options)) {
    applyTimer_.setInterval(20);
    connect(&applyTimer_, &QTimer::timeout, this, &HostSession::watchApply);
    alertTimer_.setInterval(50);
    connect(&alertTimer_, &QTimer::timeout, this, &HostSession::dismissAlerts);
}

HostSession::~HostSession() {
    // The controller owns the editor view inside the window: it goes first.
    controller_.reset();
    window_.reset();
}

void HostSession::buildWindow() {
    window_ = std::make_unique<HostWindow>([this] {
        if (!ended_ && !finishing_) {
            cancel();
        }
    });
    window_->setWindowTitle(QStringLiteral("Lumivo — %1")
                                .arg(QFileInfo(QString::fromStdString(options_.input)).fileName()));
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(controller_->view(), 1);
    // The host's own strip under the editor, dark like the editor around it.
    auto* strip = new QWidget(window_.get());
    strip->setObjectName(QStringLiteral("hostControls"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#hostControls { background: #262626; }"));
    auto* bar = new QHBoxLayout(strip);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), strip);
    doneButton_ = new QPushButton(QStringLiteral("Done"), strip);
    doneButton_->setDefault(true);
    bar->addWidget(cancelButton_);
    bar->addWidget(doneButton_);
    layout->addWidget(strip);
    connect(cancelButton_, &QPushButton::clicked, this, &HostSession::cancel);
    connect(doneButton_, &QPushButton::clicked, this, &HostSession::done);
    window_->resize(1300, 860);
}

int HostSession::run() {
    controller_ = extension_.makeContentEditingController();
    if (!controller_) {
        std::fprintf(stderr, "lumivo-photos-host: the extension made no editor\n");
        return kExitNoOutput;
    }
    if (options_.apply && !options_.settings.empty()) {
        extension_.setStartingSettingsFile(*controller_, options_.settings);
    }
    buildWindow();
    window_->show();
    ContentEditingInput input;
    input.fullSizeImagePath =
        QFileInfo(QString::fromStdString(options_.input)).absoluteFilePath().toStdString();
    input.renderedContentPath =
        QFileInfo(QString::fromStdString(options_.output)).absoluteFilePath().toStdString();
    controller_->startContentEditing(input);
    if (options_.apply) {
        // No one is at the controls: the editor's alerts go to the error stream.
        alertTimer_.start();
        applyTimer_.start();
    }
    if (!ended_) {
        QApplication::exec();
    }
    return exitCode_;
}

void HostSession::watchApply() {
    bool failed = false;
    if (extension_.isReadyToFinish(*controller_, failed)) {
        applyTimer_.stop();
        done();
    } else if (failed) {
        applyTimer_.stop();
        std::fprintf(stderr, "lumivo-photos-host: the photo could not be loaded: %s\n",
                     options_.input.c_str());
        controller_->cancelContentEditing();
        end(kExitNoOutput);
    }
}

void HostSession::dismissAlerts() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            std::fprintf(stderr, "lumivo-photos-host: %s %s\n", qPrintable(box->text()),
                         qPrintable(box->informativeText()));
            box->done(0);
        }
    }
}

void HostSession::done() {
    if (finishing_ || ended_) {
        return;
    }
    finishing_ = true;
    if (doneButton_) {
        doneButton_->setEnabled(false);
    }
    if (cancelButton_) {
        cancelButton_->setEnabled(false);
    }
    controller_->finishContentEditing(
        [this](std::optional<ContentEditingOutput> output) { handOver(std::move(output)); });
}

void HostSession::cancel() {
    if (ended_) {
        return;
    }
    // No confirmation is asked for: the extension never wants one.
    controller_->cancelContentEditing();
    end(kExitNoOutput);
}

void HostSession::handOver(std::optional<ContentEditingOutput> output) {
    if (!output) {
        std::fprintf(stderr, "lumivo-photos-host: the extension handed back no photo\n");
        end(kExitNoOutput);
        return;
    }
    if (!options_.adjustmentData.empty()) {
        const std::string error = writeFileAtomically(
            options_.adjustmentData, encodeAdjustmentRecord(output->adjustmentData));
        if (!error.empty()) {
            std::fprintf(stderr, "lumivo-photos-host: cannot write %s: %s\n",
                         options_.adjustmentData.c_str(), error.c_str());
            end(kExitNoOutput);
            return;
        }
    }
    end(kExitDone);
}

void HostSession::end(int code) {
    if (ended_) {
        return;
    }
    ended_ = true;
    exitCode_ = code;
    applyTimer_.stop();
    // Leaves the event loop once the current call has returned.
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace lumivo::extension
