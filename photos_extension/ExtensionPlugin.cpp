// The extension's plug-in: the root object a host gets from QPluginLoader.
#include "photos_extension/ExtensionPlugin.h"

#include "photos_extension/ExtensionController.h"

#include <QObject>
#include <dlfcn.h>
#include <filesystem>

namespace lumivo::extension {

namespace {

// The extension's own resources: the folder beside this shared library.
std::filesystem::path extensionStringsDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&extensionStringsDirectory), &info) != 0 &&
        info.dli_fname != nullptr) {
        return std::filesystem::path(info.dli_fname).parent_path() /
               "lumivo-photos-extension-strings";
    }
    return {};
}

} // namespace

class LumivoPhotosExtension : public QObject, public ContentEditingExtension {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LumivoContentEditingExtension_iid FILE "extension.json")
    Q_INTERFACES(lumivo::extension::ContentEditingExtension)
public:
    std::unique_ptr<ContentEditingController> makeContentEditingController() override {
        return std::make_unique<ExtensionController>(extensionStringsDirectory());
    }

    bool isReadyToFinish(const ContentEditingController& controller, bool& failed) const override {
        const auto* ours = dynamic_cast<const ExtensionController*>(&controller);
        const EditingState state = ours ? ours->editingState() : EditingState::Failed;
        failed = state == EditingState::Failed;
        return state == EditingState::Editing;
    }

    void whenReadyToFinish(ContentEditingController& controller,
                           std::function<void(bool failed)> ready) override {
        auto* ours = dynamic_cast<ExtensionController*>(&controller);
        if (ours == nullptr) {
            ready(true);
            return;
        }
        ours->whenReadyToFinish(std::move(ready));
    }

    void setStartingSettingsFile(ContentEditingController& controller,
                                 const std::string& path) override {
        if (auto* ours = dynamic_cast<ExtensionController*>(&controller)) {
            ours->setStartingSettingsFile(path);
        }
    }
};

} // namespace lumivo::extension

#include "ExtensionPlugin.moc"
