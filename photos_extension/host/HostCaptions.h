// The captions of the host window's own buttons, in the user's language from
// the extension's string tables, and in English when no table can be read.
#pragma once

#include <filesystem>
#include <string>

namespace lumivo::extension {

struct HostCaptions {
    std::string cancel;
    std::string done;
};

// `stringsDir` holds the extension's BS_<language>.plist tables;
// `preferredLanguage` is as LocalizedStrings takes it ("de_DE.UTF-8", "C").
HostCaptions hostCaptions(const std::filesystem::path& stringsDir,
                          const std::string& preferredLanguage);

} // namespace lumivo::extension
