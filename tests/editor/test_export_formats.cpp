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
        {"png", {"png", "jpeg", "tiff", "bmp", "gif", "webp", "heic", "avif", "jxl"}, false},
        {"PNG", {"png", "jpeg", "tiff", "bmp", "gif", "webp", "heic", "avif", "jxl"}, false},
        {"jpeg", {"jpeg", "tiff", "bmp", "gif", "png", "webp", "heic", "avif", "jxl"}, true},
        {"JPG", {"jpg", "tiff", "bmp", "gif", "png", "webp", "heic", "avif", "jxl"}, true},
        {"bmp", {"bmp", "jpeg", "tiff", "gif", "png", "webp", "heic", "avif", "jxl"}, false},
        {"TIFF", {"tiff", "jpeg", "bmp", "gif", "png", "webp", "heic", "avif", "jxl"}, false},
        {"gif", {"gif", "jpeg", "tiff", "bmp", "png", "webp", "heic", "avif", "jxl"}, false},
        // Mixed case and other spellings get the base list.
        {"Jpg", {"jpeg", "tiff", "bmp", "gif", "png", "webp", "heic", "avif", "jxl"}, true},
        {"tif", {"jpeg", "tiff", "bmp", "gif", "png", "webp", "heic", "avif", "jxl"}, true},
        {"heic", {"heic", "jpeg", "tiff", "bmp", "gif", "png", "webp", "avif", "jxl"}, true},
        {"", {"jpeg", "tiff", "bmp", "gif", "png", "webp", "heic", "avif", "jxl"}, true},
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
    EXPECT_EQ(list.titles,
              (std::vector<std::string>{"JPEG (*.jpg)", "Tiff (*.tiff)", "BMP (*.bmp)",
                                        "GIF (*.gif)", "PNG (*.png)", "WebP (*.webp)",
                                        "HEIC (*.heic)", "AVIF (*.avif)", "JPEG XL (*.jxl)"}));
}

} // namespace
} // namespace lumivo
