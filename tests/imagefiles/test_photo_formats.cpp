/*
 * Checks the table of save formats through its lookups, its message texts and its panel order, and
 * then the name patterns for opening photos. Expected lists are spelled out in full, so adding or
 * reordering a format means changing them too.
 */
#include "imagefiles/PhotoFormats.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(SaveFormats, NamesAndExtensionsFindTheirFormat) {
    struct Case {
        const char* text;
        const char* byType; // saveFormatForType: exact lower or upper case
        const char* byName; // saveFormatNamed: any case, the alias too
    };
    // A null pointer stands for "no format found". "tif" shows the difference between the lookups:
    // it is an alias, so the lookup by name finds tiff and the lookup by type finds nothing.
    const Case cases[] = {
        {"jpeg", "jpeg", "jpeg"},  {"JPG", "jpeg", "jpeg"},    {"Jpg", nullptr, "jpeg"},
        {"tiff", "tiff", "tiff"},  {"tif", nullptr, "tiff"},   {"TIF", nullptr, "tiff"},
        {"png", "png", "png"},     {"Png", nullptr, "png"},    {"BMP", "bmp", "bmp"},
        {"GIF", "gif", "gif"},     {"heic", "heic", "heic"},   {"HEIF", nullptr, "heic"},
        {"WebP", nullptr, "webp"}, {"JXL", "jxl", "jxl"},      {"avif", "avif", "avif"},
        {"", nullptr, nullptr},    {"jpgx", nullptr, nullptr}, {"xcf", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const SaveFormat* byType = saveFormatForType(c.text);
        const SaveFormat* byName = saveFormatNamed(c.text);
        EXPECT_EQ(byType ? std::string(byType->name) : "", c.byType ? c.byType : "") << c.text;
        EXPECT_EQ(byName ? std::string(byName->name) : "", c.byName ? c.byName : "") << c.text;
    }
}

TEST(SaveFormats, ListsForMessagesAndThePanelFollowTheTable) {
    EXPECT_EQ(saveFormatNameList(), "jpeg, png, tiff, bmp, gif, webp, heic, avif or jxl");
    EXPECT_EQ(saveFormatExtensionList(),
              ".jpg, .png, .tiff, .bmp, .gif, .webp, .heic, .avif or .jxl");
    std::vector<std::string> panel;
    // The panel has its own order: png comes second in the message lists above but fifth here.
    for (const SaveFormat* format : saveFormatsInPanelOrder()) {
        panel.emplace_back(format->name);
    }
    EXPECT_EQ(panel, (std::vector<std::string>{"jpeg", "tiff", "bmp", "gif", "png", "webp", "heic",
                                               "avif", "jxl"}));
    for (const SaveFormat& entry : kSaveFormats) {
        // Comparing addresses proves that the lookup returns the table's own entry and not a copy.
        EXPECT_EQ(&saveFormat(entry.format), &entry);
    }
}

TEST(PhotoFormats, OpenDialogPatternsCoverEveryReadableExtensionInBothCases) {
    const std::vector<std::string> patterns = readableImageNamePatterns();
    for (const char* pattern : {"*.jpg", "*.JPG", "*.png", "*.PNG", "*.tif", "*.TIFF"}) {
        EXPECT_NE(std::find(patterns.begin(), patterns.end(), pattern), patterns.end()) << pattern;
    }
    // Each extension gives two patterns, one in lower and one in upper case.
    EXPECT_EQ(patterns.size(), 2 * readableImageExtensions().size());
    EXPECT_EQ(std::find(patterns.begin(), patterns.end(), "*.exr"), patterns.end());
}

} // namespace
} // namespace lumivo
