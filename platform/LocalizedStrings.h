// LocalizedStrings: the program's string table.
//
// Every text the program shows is looked up by an upper-case key in one
// per-language table, read once from "BS_<language>.plist" in a resources
// folder (XML or binary property list; root: a dictionary of key to text).
// Both state owners (the application and the Photos extension) hold one.
//
// The language is the user's first preferred language, taken from the
// environment (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG) and cut to its
// language code: pt_BR.UTF-8 gives "pt", zh-Hans-CN gives "zh"; "C", "POSIX"
// or nothing give "en". A language without its own file uses BS_en.plist.
// A table that cannot be read is not kept, and the next lookup tries again.
//
// The lookup rewrites the tokens "{0}" to "{4}" and
// "DONOT_TRANSLATE_STRING_VALUE" to "%@" and "DONOT_TRANSLATE_INTEGER_VALUE"
// to "%d"; nothing else is changed (percent signs stay as they are) and the
// result is never used as a format pattern. A missing key, or no readable
// table, gives "(null)".
//
// Not thread-safe: a state owner uses its table from the main thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumivo {

class LocalizedStrings {
public:
    // The text of a missing key or of a lookup without a readable table.
    static constexpr std::string_view kMissingText = "(null)";

    // resourcesDir holds the BS_<language>.plist files; preferredLanguage is
    // the user's first preferred language as the system gives it (e.g.
    // "pt_BR.UTF-8", "zh-Hans-CN", "C"), chosen once for this table.
    LocalizedStrings(std::filesystem::path resourcesDir, std::string preferredLanguage);

    // A table for the language the environment prefers.
    static LocalizedStrings fromEnvironment(std::filesystem::path resourcesDir);

    // The first non-empty of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES
    // and LANG; "" when none is set.
    static std::string preferredLanguageFromEnvironment();
    // The language code of a preferred language: the part before the first
    // "-", "_", "." or "@", in lower case. "C", "POSIX", "", and anything that
    // is not one to eight ASCII letters give "en".
    static std::string languageCode(std::string_view preferredLanguage);

    // Loads the table if it is not loaded yet; true when it is loaded.
    bool loadLanguageDict() const;
    bool isLoaded() const { return table_.has_value(); }

    // The text for a key (loading the table first if needed), with the
    // tokens rewritten; "(null)" for a missing key.
    std::string getLocalizedStringForKey(std::string_view key) const;

    // Rewrites "{0}", "{1}", "{2}", "{3}" and "{4}" to "%@"; nothing else.
    static std::string replaceOccuranceOfSpecialCharacter(std::string text);

    // The language code in use and the file the table is (or would be) read from.
    const std::string& language() const { return language_; }
    std::filesystem::path stringFilePath() const;

private:
    std::filesystem::path resourcesDir_;
    std::string language_;
    // Loaded lazily by const lookups; absent until a load succeeds.
    mutable std::optional<std::map<std::string, std::string, std::less<>>> table_;
};

} // namespace lumivo
