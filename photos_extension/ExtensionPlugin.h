// The interface the extension's plug-in (a shared library loaded with
// QPluginLoader) offers its host: it makes one content-editing controller per
// editing request. The plug-in's metadata (extension.json) declares what it
// edits and its adjustment-data format.
#pragma once

#include "photos_extension/ContentEditing.h"

#include <QtPlugin>
#include <functional>
#include <memory>
#include <string>

namespace lumivo::extension {

class ContentEditingExtension {
public:
    virtual ~ContentEditingExtension() = default;

    // A controller for one editing request. The host keeps at most one at a
    // time: while it exists it is the process's editor state owner.
    virtual std::unique_ptr<ContentEditingController> makeContentEditingController() = 0;

    // For hosts run from scripts: true once the photo handed to `controller`
    // at start is loaded and first enhanced, and nothing is pending (for an
    // unattended request: once the photo and the settings file have been
    // read); false while it loads. `failed` is set when it could not be loaded.
    virtual bool isReadyToFinish(const ContentEditingController& controller,
                                 bool& failed) const = 0;

    // For hosts run from scripts: `ready` is called once, on the GUI thread,
    // when isReadyToFinish first answers true (with false) or sets `failed`
    // (with true); at once when that is so already. Call after start.
    virtual void whenReadyToFinish(ContentEditingController& controller,
                                   std::function<void(bool failed)> ready) = 0;

    // For hosts run from scripts: the adjustment values to start from, a
    // settings file applied once the photo has loaded. Call before start.
    virtual void setStartingSettingsFile(ContentEditingController& controller,
                                         const std::string& path) = 0;
};

} // namespace lumivo::extension

#define LumivoContentEditingExtension_iid "com.quillfen.Lumivo.ContentEditingExtension/1.0"
Q_DECLARE_INTERFACE(lumivo::extension::ContentEditingExtension, LumivoContentEditingExtension_iid)
