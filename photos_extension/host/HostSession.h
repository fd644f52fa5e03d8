// One editing request of the stand-in host: the extension's editor in a window
// of the host's with Cancel and Done, or, with --apply, start and finish with
// no one at the controls, no window and no widget (the application may then
// be a QCoreApplication).
#pragma once

#include "photos_extension/ExtensionPlugin.h"
#include "photos_extension/host/HostOptions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QPushButton;
class QWidget;

namespace lumivo::extension {

// The extension's plug-in for a host at `hostProgram`: the file named by
// LUMIVO_PHOTOS_EXTENSION, else lumivo-photos-extension.so beside the
// program (the build tree), else in the installed library folder.
QString locateExtensionPlugin(const QString& hostProgram);

class HostSession : public QObject {
    Q_OBJECT
public:
    HostSession(ContentEditingExtension& extension, HostOptions options);
    ~HostSession() override;

    // Runs the request to its end and returns the exit code.
    int run();

private:
    void buildWindow();
    void applyWhenReady(bool failed);
    void done();
    void cancel();
    void handOver(std::optional<ContentEditingOutput> output);
    void end(int code);

    ContentEditingExtension& extension_;
    HostOptions options_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<ContentEditingController> controller_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QPushButton> doneButton_;
    bool finishing_ = false;
    bool ended_ = false;
    int exitCode_ = kExitNoOutput;
};

} // namespace lumivo::extension
