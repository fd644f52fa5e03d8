// lumivo-photos-host: a small stand-in for a host photo program. It loads
// Lumivo's editing extension, hands it one photo and stores what it hands back.
#include "photos_extension/ExtensionPlugin.h"
#include "photos_extension/host/HostOptions.h"
#include "photos_extension/host/HostSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPluginLoader>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using namespace lumivo::extension;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = parseHostOptions(args);
    if (const auto* error = std::get_if<HostUsageError>(&parsed)) {
        std::fprintf(stderr, "lumivo-photos-host: %s\n\n%s", error->message.c_str(),
                     hostUsage().c_str());
        return kExitUsage;
    }
    const HostOptions& options = std::get<HostOptions>(parsed);
    if (options.help) {
        std::fputs(hostUsage().c_str(), stdout);
        return kExitDone;
    }
    // With no one at the controls there is no window: no display, no widgets,
    // only the event loop the extension's calls come back through.
    std::unique_ptr<QCoreApplication> app;
    if (options.apply) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }

    QPluginLoader loader(locateExtensionPlugin(QCoreApplication::applicationFilePath()));
    auto* extension = qobject_cast<ContentEditingExtension*>(loader.instance());
    if (extension == nullptr) {
        std::fprintf(stderr, "lumivo-photos-host: cannot load the extension %s: %s\n",
                     qPrintable(loader.fileName()), qPrintable(loader.errorString()));
        return kExitNoOutput;
    }
    int code = kExitNoOutput;
    {
        HostSession session(*extension, options);
        code = session.run();
    }
    return code;
}
