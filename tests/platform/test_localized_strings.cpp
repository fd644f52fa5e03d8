/*
 * Checks how a language is chosen and how its table of texts is found, read and looked up. A
 * preference, given directly or taken from the environment, is cut down to a short code, which
 * names the file BS_<code>.plist; if that file does not exist, the English one is used. The table
 * is read when first needed and kept once it has loaded. The first tests write small tables to a
 * temporary folder, and the last ones check the string files that come with the program.
 */
#include "model/Plist.h"
#include "platform/LocalizedStrings.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <plist/plist.h>
#include <set>
#include <string>
#include <vector>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// Texts go into the XML as they are, so entries must not contain characters such as & or < that
// would need escaping.
std::string stringFile(const std::map<std::string, std::string>& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& [key, text] : entries)
        xml += "<key>" + key + "</key><string>" + text + "</string>";
    return xml + "</dict></plist>\n";
}

// A folder of string files, removed afterwards.
class StringTableTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& data) const {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test reads it. An existing file of that name is replaced.
        std::ofstream(dir_ / name, std::ios::binary) << data;
    }
    void writeLanguage(const std::string& code, const std::string& text) const {
        write("BS_" + code + ".plist", stringFile({{"HELLO", text}}));
    }

    // Must stay above dir_: members are initialised in the order they are declared, and dir_ takes
    // its path from this one.
    test::TempFolder folder_{"lumivo-strings"};
    const fs::path dir_ = folder_.path();
};

TEST(StringTableLanguage, CodeIsThePartBeforeTheFirstSeparator) {
    // The code becomes part of a file name, so input with path characters or an overlong first
    // part gives "en" instead of being cut to fit: "de/../../x" does not become "de". Case is
    // lowered, and the C and POSIX locales count as English.
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR.UTF-8", "pt"}, {"pt-BR", "pt"},      {"zh-Hans-CN", "zh"}, {"zh-Hant", "zh"},
        {"fr", "fr"},          {"de_DE@euro", "de"}, {"sv-SE", "sv"},      {"EN_us", "en"},
        {"C", "en"},           {"C.UTF-8", "en"},    {"POSIX", "en"},      {"", "en"},
        {"../../etc", "en"},   {"/tmp/x", "en"},     {"de/../../x", "en"}, {"abcdefghi", "en"},
    };
    for (const auto& [preferred, code] : cases)
        EXPECT_EQ(LocalizedStrings::languageCode(preferred), code) << preferred;
}

// Saves and restores the language variables around a test.
class LanguageEnvironmentTest : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one that is set but empty, so it
            // can be unset again afterwards. The text is copied before unsetenv, because the
            // pointer from getenv may not outlive that call.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // saved_ was filled in the order of kNames, so the same index pairs a value with its
        // variable.
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }

    std::vector<std::optional<std::string>> saved_;
};

// Each step sets a variable that outranks those already set and leaves the weaker ones in place,
// so the order of the steps is the order of precedence, from LANG up to LANGUAGE.
TEST_F(LanguageEnvironmentTest, VariablesAreReadInOrderSkippingEmptyOnes) {
    EXPECT_EQ(LocalizedStrings::preferredLanguageFromEnvironment(), "");
    ::setenv("LANG", "es_ES.UTF-8", 1);
    EXPECT_EQ(LocalizedStrings::preferredLanguageFromEnvironment(), "es_ES.UTF-8");
    ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    EXPECT_EQ(LocalizedStrings::preferredLanguageFromEnvironment(), "fr_FR.UTF-8");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(LocalizedStrings::preferredLanguageFromEnvironment(), "de_DE.UTF-8");
    ::setenv("LANGUAGE", "pt_BR:en_GB:en", 1);
    // LANGUAGE may hold a list separated by colons; just its first entry is taken.
    EXPECT_EQ(LocalizedStrings::preferredLanguageFromEnvironment(), "pt_BR");
    ::setenv("LANGUAGE", "", 1);
    // An empty LANGUAGE counts as unset, so LC_ALL is next in line.
    EXPECT_EQ(LocalizedStrings::preferredLanguageFromEnvironment(), "de_DE.UTF-8");
    // The folder does not exist, yet the language is known: it comes from the variable and needs
    // no string file.
    EXPECT_EQ(LocalizedStrings::fromEnvironment("/nowhere").language(), "de");
}

TEST_F(StringTableTest, PreferredLanguagePicksItsFileOrEnglish) {
    writeLanguage("en", "Hello");
    writeLanguage("pt", "Olá");
    writeLanguage("zh", "你好");
    writeLanguage("fr", "Bonjour");
    const std::pair<const char*, const char*> cases[] = {
        {"pt-BR", "Olá"},   {"zh-Hans", "你好"}, {"zh-Hant", "你好"}, {"fr", "Bonjour"},
        {"sv-SE", "Hello"}, {"C", "Hello"},      {"", "Hello"},
    };
    // No Swedish file was written, so "sv-SE" ends at the English text. Both Chinese scripts share
    // one file, because the script is not part of the code.
    for (const auto& [preferred, text] : cases) {
        const LocalizedStrings strings(dir_, preferred);
        EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), text) << preferred;
    }
}

TEST_F(StringTableTest, TokensAreRewrittenAndNothingElse) {
    write("BS_en.plist",
          stringFile({{"NUMBERED", "{0} of {1}, {2}/{3}/{4} but not {5} or {6}"},
                      {"PERCENT", "100 % sure, %d stays, %s too"},
                      {"INTEGER", "DONOT_TRANSLATE_INTEGER_VALUE photos"},
                      {"STRING", "Open DONOT_TRANSLATE_STRING_VALUE?"},
                      {"BOTH", "DONOT_TRANSLATE_STRING_VALUE: DONOT_TRANSLATE_INTEGER_VALUE {0}"},
                      {"EMPTY", ""}}));
    const LocalizedStrings strings(dir_, "en");
    // {0} to {4} become %@ whatever their number, so the order of arguments is the order in the
    // text. {5} and above stay as written.
    EXPECT_EQ(strings.getLocalizedStringForKey("NUMBERED"),
              "%@ of %@, %@/%@/%@ but not {5} or {6}");
    EXPECT_EQ(strings.getLocalizedStringForKey("PERCENT"), "100 % sure, %d stays, %s too");
    EXPECT_EQ(strings.getLocalizedStringForKey("INTEGER"), "%d photos");
    EXPECT_EQ(strings.getLocalizedStringForKey("STRING"), "Open %@?");
    EXPECT_EQ(strings.getLocalizedStringForKey("BOTH"), "%@: %d %@");
    // An empty text is a valid value and comes back empty, not as the "(null)" placeholder.
    EXPECT_EQ(strings.getLocalizedStringForKey("EMPTY"), "");

    // This function rewrites the numbered tokens alone. The DONOT_TRANSLATE words that lookups
    // replace are left as they are here.
    EXPECT_EQ(LocalizedStrings::replaceOccuranceOfSpecialCharacter("{0}{4}{5} DONOT_TRANSLATE_"
                                                                   "STRING_VALUE"),
              "%@%@{5} DONOT_TRANSLATE_STRING_VALUE");
}

TEST_F(StringTableTest, MissingKeysAndValuesThatAreNotTextGiveThePlaceholder) {
    write("BS_en.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                         "<key>OK</key><string>OK</string>"
                         "<key>NUMBER</key><integer>3</integer></dict></plist>");
    const LocalizedStrings strings(dir_, "en");
    EXPECT_EQ(strings.getLocalizedStringForKey("OK"), "OK");
    EXPECT_EQ(strings.getLocalizedStringForKey("NOT_THERE"), "(null)");
    // The integer 3 is not turned into the text "3"; a value of another type counts as missing.
    EXPECT_EQ(strings.getLocalizedStringForKey("NUMBER"), "(null)");
}

TEST_F(StringTableTest, BinaryStringFilesAreRead) {
    const plist::Node dict(plist_new_dict());
    // The dictionary takes over the new string node, so freeing the dictionary frees both.
    plist_dict_set_item(dict.get(), "HELLO", plist_new_string("Hallo"));
    write("BS_de.plist", plist::toBinary(dict.get()));

    const LocalizedStrings strings(dir_, "de_AT.UTF-8");
    EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), "Hallo");
}

TEST_F(StringTableTest, AnUnreadableTableIsRetriedAtTheNextLookup) {
    const LocalizedStrings strings(dir_, "en");
    // The object is const and still loads its table on demand, so a failed attempt leaves it ready
    // to try again.
    EXPECT_FALSE(strings.loadLanguageDict());
    EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), "(null)");

    write("BS_en.plist", "this is not a property list");
    EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), "(null)");
    EXPECT_FALSE(strings.isLoaded());
    // This file is a valid property list, but its root is an array, and a table needs a
    // dictionary.
    write("BS_en.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    EXPECT_FALSE(strings.loadLanguageDict());

    writeLanguage("en", "Hello");
    // The same object succeeds as soon as a good file is there; the lookup loads it without an
    // explicit call.
    EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), "Hello");
    EXPECT_TRUE(strings.isLoaded());

    // Once loaded, the table is kept: a changed file is not read again.
    writeLanguage("en", "Changed");
    EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), "Hello");
}

TEST_F(StringTableTest, AnUnreadableOwnFileDoesNotFallBackToEnglish) {
    writeLanguage("en", "Hello");
    write("BS_fr.plist", "garbage");
    const LocalizedStrings strings(dir_, "fr_FR");
    // The fallback to English depends on whether the language's own file exists, not on whether it
    // can be read. A damaged French file therefore gives placeholders, not English text.
    EXPECT_EQ(strings.stringFilePath(), dir_ / "BS_fr.plist");
    EXPECT_EQ(strings.getLocalizedStringForKey("HELLO"), "(null)");
}

// ---- The shipped string files ----------------------------------------------

const fs::path kStringsDir = fs::path(LUMIVO_TEST_RESOURCES) / "strings";

// Reads the file directly instead of through LocalizedStrings, so the tests see the stored texts
// before any token is rewritten. A value that is not text becomes an empty string, which the check
// for empty texts then reports.
std::map<std::string, std::string> readShipped(const std::string& code) {
    std::ifstream in(kStringsDir / ("BS_" + code + ".plist"), std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> out;
    const plist::Node root = plist::parse(data);
    plist::forEachEntry(root.get(), [&](std::string_view key, plist_t value) {
        out[std::string(key)] = plist::stringValue(value).value_or("");
    });
    return out;
}

TEST(ShippedStrings, EnglishHasATextForEveryKeyTheProgramShows) {
    const char* const keys[] = {
        // menus
        "OPEN", "DELETE", "SAVE", "SAVE_AS", "RATEUS_TITLE", "CLOSE", "FILE", "HELP", "ABOUT",
        "QUIT", "RECOMMENDED_APPS", "DONT_REMIND_AGAIN",
        // rating prompt and recommended products
        "RATE_US_TITLE", "YES", "NO", "APP_DESC_LUMIVO",
        // editor
        "PROCESSING", "ALERT_SAVE_CHANGES_TITLE", "CANT_PROCESS", "OK", "ERROR_CANT_OPEN",
        "ERROR_DAMAGED_FILE", "ERROR_FORMAT_NOT_SUPPORTED", "ZOOM", "SAVE_IMAGE",
        "ERROR_ACCESS_DENIED_DEST_FOLDER", "ERROR_ACCESS_DENIED_SOURCE", "ERROR_CANT_SAVE_IMAGE",
        "ERROR_CANT_SHARE_IMAGE", "ERROR_PHOTO_NOT_AVAILABLE", "RATEUS_MSG", "ADD_IMAGE",
        "BRIGHTNESS", "CANCEL", "COLOR_ADJUST", "COLOR_ENHANCEMENT", "CONTRAST",
        "CONTRAST_ENHANCEMENT", "DONT_SAVE", "DRAG_DROP_IMAGE", "EXPOSURE", "FORMAT", "GAMMA",
        "HIGH", "HIGHLIGHTS", "HUE", "LOW", "QUALITY", "RADIANCE_ADJUST", "REDO", "RESET",
        "SATURATION", "SHADOWS", "SHARE", "SHARPEN", "SINGLE_MODE", "SMART_ENHANCEMENT", "SOFTNESS",
        "SPLIT_MODE", "TEMPERATURE", "TINT", "TONE_ADJUST", "UNDO", "VIBRANCE",
        "YOUR_CHANGES_WILL_LOST", "ZOOM_IN", "ZOOM_OUT"};
    const LocalizedStrings strings(kStringsDir, "en_GB.UTF-8");
    for (const char* key : keys) {
        const std::string text = strings.getLocalizedStringForKey(key);
        // Two failures are told apart: "(null)" means the key is absent or not text, an empty
        // result that its text is blank.
        EXPECT_NE(text, "(null)") << key;
        EXPECT_FALSE(text.empty()) << key;
    }
}

TEST(ShippedStrings, TranslationsHaveTheEnglishKeysAndNonEmptyTexts) {
    const std::map<std::string, std::string> english = readShipped("en");
    // Stops here if English could not be read, since comparing the translations with an empty
    // table would only add misleading failures.
    ASSERT_FALSE(english.empty());
    for (const char* code : {"de", "fr", "es", "pt"}) {
        SCOPED_TRACE(code);
        const std::map<std::string, std::string> translated = readShipped(code);
        std::set<std::string> englishKeys, translatedKeys;
        for (const auto& [key, text] : english)
            englishKeys.insert(key);
        for (const auto& [key, text] : translated) {
            translatedKeys.insert(key);
            EXPECT_FALSE(text.empty()) << key;
            // Texts are shown as they are: no pattern characters or tokens.
            EXPECT_EQ(text.find('%'), std::string::npos) << key;
            EXPECT_EQ(text.find("DONOT_TRANSLATE"), std::string::npos) << key;
        }
        // Comparing whole sets finds a key that a translation lacks as well as one that English
        // does not have.
        EXPECT_EQ(translatedKeys, englishKeys);
        // Every language file is found through its own code.
        EXPECT_EQ(LocalizedStrings(kStringsDir, code).stringFilePath(),
                  kStringsDir / ("BS_" + std::string(code) + ".plist"));
    }
}

} // namespace
} // namespace lumivo
