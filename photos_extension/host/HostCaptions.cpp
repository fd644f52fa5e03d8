#include "photos_extension/host/HostCaptions.h"

#include "platform/LocalizedStrings.h"

namespace lumivo::extension {

HostCaptions hostCaptions(const std::filesystem::path& stringsDir,
                          const std::string& preferredLanguage) {
    const LocalizedStrings table(stringsDir, preferredLanguage);
    const auto text = [&table](const char* key, const char* english) {
        const std::string found = table.getLocalizedStringForKey(key);
        return found.empty() || found == LocalizedStrings::kMissingText ? std::string(english)
                                                                        : found;
    };
    return {text("CANCEL", "Cancel"), text("DONE", "Done")};
}

} // namespace lumivo::extension
