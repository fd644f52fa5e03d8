#include "photos_extension/host/HostSession.h"

#include "files/AtomicFile.h"
#include "model/SettingArchive.h"
#include "photos_extension/AdjustmentArchive.h"
#include "photos_extension/host/HostCaptions.h"
#include "photos_extension/host/HostWindowSize.h"
#include "platform/LocalizedStrings.h"
#include "platform/TempDirectory.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>

#ifndef LUMIVO_EXTENSION_INSTALL_DIR
#define LUMIVO_EXTENSION_INSTALL_DIR "../lib/lumivo"
#endif

namespace lumivo::extension {

namespace {

constexpr const char* kPluginFile = "lumivo-photos-extension.so";
// The host's dark grey, under the editor and in its strip of buttons.
const QColor kHostBackground(38, 38, 38);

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

// The absolute form of `path`, byte for byte (no round trip through QString,
// which cannot hold a name that is not UTF-8).
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

bool isUtf8(const std::string& text) {
    return QString::fromStdString(text).toStdString() == text;
}

// A name for `path` that the editor can hold: the path itself when it is
// UTF-8, otherwise a symbolic link to it, with a UTF-8 name and the same
// extension, in the process's private temporary folder (removed at exit).
// The editor keeps paths as text, and a name that is not UTF-8 would not
// survive that. "" when no link can be made.
std::string editorReadablePath(const std::string& path) {
    if (isUtf8(path)) {
        return path;
    }
    try {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(temporaryDirectory()) / "input";
        fs::create_directories(folder);
        const std::string name =
            QFile::decodeName(QByteArray::fromStdString(fs::path(path).filename().string()))
                .toStdString();
        const fs::path link = folder / (isUtf8(name) && !name.empty() ? name : "photo");
        std::error_code ec;
        fs::remove(link, ec);
        fs::create_symlink(path, link);
        return link.string();
    } catch (const std::exception&) {
        return "";
    }
}

// The editor's style sheet, from the resources the loaded extension brought in
// (its look is compiled into it).
QString extensionLook() {
    QFile file(QStringLiteral(":/lumivo/look/lumivo.qss"));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll())
                                                            : QString();
}

// The window takes its preferred size where the screen has room for it, and
// never more than the screen's free area; its least size is the editor's.
void fitWindowToScreen(QWidget& window) {
    const QSize least = window.minimumSizeHint().expandedTo(QSize(0, 0));
    window.setMinimumSize(least);
    const QScreen* screen = window.screen();
    const QRect free = screen != nullptr ? screen->availableGeometry() : QRect();
    const WindowSize size =
        hostWindowSize({free.width(), free.height()}, {least.width(), least.height()});
    window.resize(size.width, size.height);
    if (screen != nullptr) {
        window.move(free.topLeft() +
                    QPoint((free.width() - size.width) / 2, (free.height() - size.height) / 2));
    }
}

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
    : extension_(extension), options_(std::move(options)) {}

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
    window_->setWindowTitle(
        QStringLiteral("Lumivo — %1")
            .arg(QFileInfo(QFile::decodeName(QByteArray::fromStdString(options_.input)))
                     .fileName()));
    // Dark behind the editor too: where its view leaves a gap (under its
    // header, at its rounded corners) the window's own light grey showed.
    QPalette dark = window_->palette();
    dark.setColor(QPalette::Window, kHostBackground);
    window_->setPalette(dark);
    window_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(controller_->view(), 1);
    // The host's own strip under the editor, dark like the editor around it,
    // with buttons in the editor's look.
    auto* strip = new QWidget(window_.get());
    strip->setObjectName(QStringLiteral("hostControls"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(
        extensionLook() +
        QStringLiteral("\n#hostControls { background: %1; }").arg(kHostBackground.name()));
    auto* bar = new QHBoxLayout(strip);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->addStretch(1);
    // In the user's language, from the string tables beside the extension.
    const HostCaptions captions =
        hostCaptions(QFileInfo(locateExtensionPlugin(QCoreApplication::applicationFilePath()))
                         .dir()
                         .filePath(QStringLiteral("lumivo-photos-extension-strings"))
                         .toStdString(),
                     LocalizedStrings::preferredLanguageFromEnvironment());
    cancelButton_ = new QPushButton(QString::fromStdString(captions.cancel), strip);
    doneButton_ = new QPushButton(QString::fromStdString(captions.done), strip);
    doneButton_->setDefault(true);
    bar->addWidget(cancelButton_);
    bar->addWidget(doneButton_);
    layout->addWidget(strip);
    connect(cancelButton_, &QPushButton::clicked, this, &HostSession::cancel);
    connect(doneButton_, &QPushButton::clicked, this, &HostSession::done);
    fitWindowToScreen(*window_);
}

int HostSession::run() {
    controller_ = extension_.makeContentEditingController();
    if (!controller_) {
        std::fprintf(stderr, "lumivo-photos-host: the extension made no editor\n");
        return kExitNoOutput;
    }
    if (options_.apply && !options_.settings.empty()) {
        // Read here first, so that a bad file is named as the cause rather
        // than reported as a photo that would not load.
        try {
            (void)readSettingObjectFile(options_.settings);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "lumivo-photos-host: the settings file cannot be used: %s\n",
                         error.what());
            return kExitNoOutput;
        }
        extension_.setStartingSettingsFile(*controller_, options_.settings);
    }
    ContentEditingInput input;
    input.fullSizeImagePath = editorReadablePath(absolutePath(options_.input));
    if (input.fullSizeImagePath.empty()) {
        std::fprintf(stderr, "lumivo-photos-host: cannot hand over the photo %s\n",
                     options_.input.c_str());
        return kExitNoOutput;
    }
    input.renderedContentPath = absolutePath(options_.output);
    // No one is at the controls: no window, and the extension renders
    // without its editor (its reasons for a failure go to the error stream).
    input.unattended = options_.apply;
    if (!options_.apply) {
        buildWindow();
        window_->show();
    }
    controller_->startContentEditing(input);
    if (options_.apply) {
        extension_.whenReadyToFinish(*controller_, [this](bool failed) { applyWhenReady(failed); });
    }
    if (!ended_) {
        QCoreApplication::exec();
    }
    return exitCode_;
}

void HostSession::applyWhenReady(bool failed) {
    if (ended_) {
        return;
    }
    if (!failed) {
        done();
    } else {
        std::fprintf(stderr, "lumivo-photos-host: the photo could not be loaded: %s\n",
                     options_.input.c_str());
        controller_->cancelContentEditing();
        end(kExitNoOutput);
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
    // Leaves the event loop once the current call has returned.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace lumivo::extension
