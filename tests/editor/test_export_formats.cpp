#include "editor/ExportFormats.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

struct FormatCase {
    const char* extension;
    std::vector<std::string> types;
    bool quality;
};

TEST(ExportFormats, SourceFormatMovesToTheFront) {
    const FormatCase cases[] = {
        {"png", {"png", "jpeg", "tiff", "bmp", "gif"}, false},
        {"PNG", {"png", "jpeg", "tiff", "bmp", "gif"}, false},
        {"jpeg", {"jpeg", "tiff", "bmp", "gif", "png"}, true},
        {"JPG", {"jpg", "tiff", "bmp", "gif", "png"}, true},
        {"bmp", {"bmp", "jpeg", "tiff", "gif", "png"}, false},
        {"TIFF", {"tiff", "jpeg", "bmp", "gif", "png"}, false},
        {"gif", {"gif", "jpeg", "tiff", "bmp", "png"}, false},
        // Mixed case and other spellings get the base list.
        {"Jpg", {"jpeg", "tiff", "bmp", "gif", "png"}, true},
        {"tif", {"jpeg", "tiff", "bmp", "gif", "png"}, true},
        {"heic", {"jpeg", "tiff", "bmp", "gif", "png"}, true},
        {"", {"jpeg", "tiff", "bmp", "gif", "png"}, true},
    };
    for (const FormatCase& c : cases) {
        const ExportFormatList list = exportFormatsForSourceExtension(c.extension);
        EXPECT_EQ(list.types, c.types) << c.extension;
        EXPECT_EQ(list.qualityShown, c.quality) << c.extension;
        ASSERT_EQ(list.titles.size(), list.types.size());
    }
}

TEST(ExportFormats, TitlesFollowTypes) {
    const ExportFormatList list = exportFormatsForSourceExtension("JPG");
    EXPECT_EQ(list.titles, (std::vector<std::string>{"JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)",
                                                     "GIF (*.gif)", "PNG (*.png)"}));
}

} // namespace
} // namespace lumivo
