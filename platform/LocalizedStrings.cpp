/*
 * Finds the string file for the user's language, reads it into a map and answers key lookups with
 * placeholder tokens rewritten. The language code is fixed at construction, while the file is
 * chosen and read at the first lookup or explicit load. The map keeps the raw texts; rewriting
 * works on a copy at each lookup.
 */
#include "platform/LocalizedStrings.h"

#include "model/Plist.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

namespace lumivo {
namespace {

// String files are small; anything much larger is not one.
constexpr std::uintmax_t kMaxStringFileBytes = 4u * 1024u * 1024u;

// Continues after the inserted text, so a replacement is not scanned again. `from` must not be
// empty: an empty match would be found at every step and the loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::string fileName(const std::string& code) {
    return "BS_" + code + ".plist";
}

// The string entries of a string file; nullopt when it cannot be read as a
// dictionary. Entries whose value is not a string are left out.
std::optional<std::map<std::string, std::string, std::less<>>>
readStringFile(const std::filesystem::path& path) {
    // With an error code, a missing file becomes nullopt instead of an exception.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxStringFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!in.read(data.data(), static_cast<std::streamsize>(data.size())))
        return std::nullopt;

    const plist::Node root = plist::parseDictionary(data);
    if (!root)
        return std::nullopt;

    std::map<std::string, std::string, std::less<>> table;
    // emplace keeps the first text if a key comes twice.
    plist::forEachEntry(root.get(), [&](std::string_view key, plist_t value) {
        if (std::optional<std::string> text = plist::stringValue(value))
            table.emplace(key, std::move(*text));
    });
    return table;
}

} // namespace

LocalizedStrings::LocalizedStrings(std::filesystem::path resourcesDir,
                                   std::string preferredLanguage)
    : resourcesDir_(std::move(resourcesDir)), language_(languageCode(preferredLanguage)) {}

LocalizedStrings LocalizedStrings::fromEnvironment(std::filesystem::path resourcesDir) {
    return LocalizedStrings(std::move(resourcesDir), preferredLanguageFromEnvironment());
}

std::string LocalizedStrings::preferredLanguageFromEnvironment() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string entry(value);
        // "de:en" gives "de"; ":de" gives an empty entry, so the search moves on to LC_ALL.
        if (std::string_view(name) == "LANGUAGE")
            entry = entry.substr(0, entry.find(':')); // a list; the first entry leads
        if (!entry.empty())
            return entry;
    }
    return {};
}

std::string LocalizedStrings::languageCode(std::string_view preferredLanguage) {
    const std::string_view code =
        preferredLanguage.substr(0, preferredLanguage.find_first_of("-_.@"));
    // Runs after the cut, so "C.UTF-8" also gives "en", and before lower-casing, which would turn
    // "C" into the file code "c".
    if (code.empty() || code.size() > 8 || code == "C" || code == "POSIX")
        return "en";
    std::string lower;
    for (char c : code) {
        // Only letters: the code becomes part of a file name.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c < 'a' || c > 'z')
            return "en";
        lower += c;
    }
    return lower;
}

// Falls back only when the language's own file is not found. A file that exists but cannot be
// parsed is still chosen, and lookups then give the missing text rather than English.
std::filesystem::path LocalizedStrings::stringFilePath() const {
    const std::filesystem::path own = resourcesDir_ / fileName(language_);
    std::error_code ec;
    if (std::filesystem::exists(own, ec))
        return own;
    return resourcesDir_ / fileName("en");
}

bool LocalizedStrings::loadLanguageDict() const {
    // A failed read leaves table_ empty, so each later call reads again; a successful one is kept
    // for the object's life.
    if (!table_)
        table_ = readStringFile(stringFilePath());
    return table_.has_value();
}

std::string LocalizedStrings::getLocalizedStringForKey(std::string_view key) const {
    loadLanguageDict();
    std::optional<std::string> text;
    // A key whose stored text is empty returns "", not the missing text.
    if (table_) {
        const auto found = table_->find(key);
        if (found != table_->end())
            text = replaceOccuranceOfSpecialCharacter(found->second);
    }
    std::string result = text ? *text : std::string(kMissingText);
    replaceAll(result, "DONOT_TRANSLATE_INTEGER_VALUE", "%d");
    replaceAll(result, "DONOT_TRANSLATE_STRING_VALUE", "%@");
    return result;
}

// The numbers are lost: "{1} of {0}" becomes "%@ of %@", so values fill the placeholders in text
// order. "{5}" stays as it is.
std::string LocalizedStrings::replaceOccuranceOfSpecialCharacter(std::string text) {
    for (std::string_view token : {"{0}", "{1}", "{2}", "{3}", "{4}"})
        replaceAll(text, token, "%@");
    return text;
}

} // namespace lumivo
