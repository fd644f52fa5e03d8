/*
 * Saves pictures through saveEnhancedImage and writeImageFile, then reads the files back to check
 * pixels, size, orientation and metadata. SavedPhotoTest prepares a turned camera JPEG with
 * metadata, and its tests save new pictures on behalf of that photo; the other tests make their
 * own sources. Failure cases look at the error text and at the folder afterwards, because a
 * refused write must leave the older file intact and nothing extra beside it. Each test works in a
 * scratch folder or on a small disk of its own.
 */
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PictureHelpers.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo {
namespace {

using fixtures::ScratchFolder;

// A type is known in all lower or all upper case, so "Png" is not. Unknown types map to JPEG, the
// same answer "jpg" gets, so only isKnownImageType can tell the two apart.
TEST(ImageWriterFormats, TypeStringsChooseTheFormat) {
    struct Case {
        const char* type;
        ImageFileFormat format;
        bool known;
    };
    const Case cases[] = {
        {"png", ImageFileFormat::PNG, true},   {"PNG", ImageFileFormat::PNG, true},
        {"jpeg", ImageFileFormat::JPEG, true}, {"JPEG", ImageFileFormat::JPEG, true},
        {"jpg", ImageFileFormat::JPEG, true},  {"JPG", ImageFileFormat::JPEG, true},
        {"tiff", ImageFileFormat::TIFF, true}, {"TIFF", ImageFileFormat::TIFF, true},
        {"bmp", ImageFileFormat::BMP, true},   {"BMP", ImageFileFormat::BMP, true},
        {"gif", ImageFileFormat::GIF, true},   {"GIF", ImageFileFormat::GIF, true},
        {"Png", ImageFileFormat::JPEG, false}, {"tif", ImageFileFormat::JPEG, false},
        {"heic", ImageFileFormat::HEIC, true}, {"JXL", ImageFileFormat::JXL, true},
        {"xcf", ImageFileFormat::JPEG, false}, {"", ImageFileFormat::JPEG, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imageFileFormatForType(c.type), c.format) << c.type;
        EXPECT_EQ(isKnownImageType(c.type), c.known) << c.type;
    }
}

// A 64 x 48 camera JPEG stored turned (orientation 6: upright it is 48 x 64).
class SavedPhotoTest : public ::testing::Test {
protected:
    // The order matters: the pixels are written first, the metadata is added to that file, and
    // only then does PhotoFile read both. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        source_ = folder_.file("camera.jpg");
        upright_ = fixtures::quadrantPattern(48, 64);
        // The upright picture is 48 x 64, and turning it for orientation 6 gives the stored 64 x
        // 48. The clone keeps upright_ separate as the reference for later comparisons.
        const PictureRef stored = RotateWithEXIF(makePicture(upright_.clone()), 6);
        fixtures::writePixels(source_, fixtures::rgbOf(stored->pixels()), 240.0f);
        fixtures::addCameraMetadata(source_, {.orientation = 6, .thumbnail = true});
        photo_ = PhotoFile(source_);
        // 64 is the stored width; the upright width would be 48.
        ASSERT_EQ(photo_.width, 64);
        ASSERT_NE(photo_.metaInfoDict, nullptr);
    }

    // Declared first and so destroyed last: the folder outlasts the photo that was read from it.
    // Each test gets a fresh set of these members.
    ScratchFolder folder_;
    std::string source_;
    cv::Mat upright_;
    PhotoFile photo_;
};

TEST_F(SavedPhotoTest, EveryFormatKeepsSizeOrientationAndWhatMetadataItCan) {
    struct Case {
        const char* type;
        const char* name;
        const char* oiioFormat; // checked by an independent reader where it has one; or null
        int storedWidth;
        bool metadata;
        bool iptc;          // the format has a place for IPTC
        int orientationTag; // the Exif orientation written: HEIF and JPEG XL are stored upright
        double tolerance;   // mean sample difference allowed after decoding upright
    };
    // A stored width of 64 goes with orientation tag 6, and 48 with tag 1. BMP and GIF carry no
    // tag here, so their pixels must be turned before writing. Zero tolerance marks the formats
    // that must return exact pixels; GIF gets the widest one because its palette holds at most 256
    // colours.
    const Case cases[] = {
        {"jpg", "out.jpg", "jpeg", 64, true, true, 6, 6.0},
        {"png", "out.png", "png", 64, true, true, 6, 0.0},
        {"TIFF", "out.tiff", "tiff", 64, true, true, 6, 0.0},
        {"bmp", "out.bmp", "bmp", 48, false, false, 1, 0.0},
        {"gif", "out.gif", "gif", 48, false, false, 1, 12.0},
        {"webp", "out.webp", nullptr, 64, true, false, 6, 6.0},
        {"heic", "out.heic", nullptr, 48, true, false, 1, 8.0},
        {"avif", "out.avif", nullptr, 48, true, false, 1, 8.0},
        {"jxl", "out.jxl", nullptr, 48, true, false, 1, 6.0},
    };
    const PictureRef picture = makePicture(upright_.clone());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string path = folder_.file(c.name);
        const WriteResult result = saveEnhancedImage(picture, path, c.type, photo_, {});
        ASSERT_TRUE(result.ok) << result.error;

        // An independent reader confirms that the content matches the requested type and not just
        // the file name.
        if (c.oiioFormat) {
            auto input = OIIO::ImageInput::open(path);
            ASSERT_TRUE(input);
            EXPECT_STREQ(input->format_name(), c.oiioFormat);
            EXPECT_EQ(input->spec().width, c.storedWidth);
            if (std::string(c.oiioFormat) == "tiff") {
                EXPECT_EQ(input->spec().get_string_attribute("compression"), "zip");
            }
            input->close();
        }

        const PhotoFile written(path);
        ASSERT_NE(written.metaInfoDict, nullptr);
        EXPECT_EQ(written.width, c.storedWidth);
        const ImageMetadata& meta = *written.metaInfoDict;
        if (c.metadata) {
            // A file without the tag counts as upright, so a missing tag passes where 1 is
            // expected but not where 6 is.
            EXPECT_EQ(meta.integer("Exif.Image.Orientation").value_or(1), c.orientationTag);
            EXPECT_EQ(meta.text("Exif.Image.Make"), "LumivoCam");
            EXPECT_EQ(meta.text("Exif.Photo.DateTimeOriginal"), "2024:05:17 10:11:12");
            EXPECT_EQ(meta.text("Exif.GPSInfo.GPSLatitude"), "48/1 51/1 2400/100");
            if (c.iptc) {
                EXPECT_EQ(meta.text("Iptc.Application2.Caption"), "Harbour at dawn");
            }
            EXPECT_NE(meta.text("Xmp.dc.title").find("Harbour"), std::string::npos);
            // The source has a thumbnail, which would show the old picture beside the new one, so
            // none of its tags may be carried over.
            EXPECT_FALSE(meta.contains("Exif.Thumbnail.JPEGInterchangeFormat"));
            EXPECT_FALSE(meta.contains("Exif.Thumbnail.Compression"));
            ASSERT_TRUE(meta.contains("DPIWidth"));
            // 240 dots per inch are 9448.8 per metre. Stored as the whole number 9449, that reads
            // back as about 240.005, well inside the tolerance.
            EXPECT_NEAR(*meta.find("DPIWidth")->toReal(), 240.0, 0.05); // PNG stores dots per metre
        } else {
            // Without metadata the orientation must read as 1, or viewers would turn pixels that
            // are already upright.
            EXPECT_EQ(meta.orientation(), 1);
            EXPECT_FALSE(meta.contains("Exif.Image.Make"));
        }
        // Whatever the format, a viewer that applies the tag shows the photo upright.
        const DecodeResult back = decodeUprightPicture(path);
        ASSERT_TRUE(back.ok()) << back.error;
        // Catches a picture turned twice or not at all, which the width and tag checks could miss.
        EXPECT_LE(fixtures::meanDifference(back.picture->pixels(), upright_), c.tolerance);
    }
}

// The picture is upright at 24 x 32 while the photo is stored at 64 x 48. Saving must enlarge it
// to 48 x 64 and turn it to the stored layout, all without altering the caller's picture.
TEST_F(SavedPhotoTest, PictureIsScaledToThePhotosSizeAndKeepsItsOwn) {
    const PictureRef small = makePicture(fixtures::quadrantPattern(24, 32));
    const std::string path = folder_.file("scaled.png");
    ASSERT_TRUE(saveEnhancedImage(small, path, "png", photo_, {}).ok);
    const PhotoFile written(path);
    EXPECT_EQ(written.width, 64);
    EXPECT_EQ(written.height, 48);
    EXPECT_EQ(small->size(), (SizeF{24.0, 32.0}));
}

TEST_F(SavedPhotoTest, JpegQualityIsAFraction) {
    const PictureRef picture = makePicture(upright_.clone());
    const std::string low = folder_.file("low.jpg"), high = folder_.file("high.jpg");
    // Both saves use the same picture and photo, so the quality alone accounts for the difference
    // in file size.
    ASSERT_TRUE(saveEnhancedImage(picture, low, "jpeg", photo_, {.jpegQuality = 0.05f}).ok);
    ASSERT_TRUE(saveEnhancedImage(picture, high, "jpeg", photo_, {.jpegQuality = 1.0f}).ok);
    EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(high));
}

TEST(ImageWriter, TransparencySurvivesPngAndTiff) {
    ScratchFolder folder;
    // The colours are already multiplied by alpha. PNG stores them undivided by alpha's effect:
    // 100 at alpha 128 is written as about 199 and comes back as 199 * 128 / 255, near 100.
    // Rounding on the way explains the tolerance of 1.
    const cv::Mat premultiplied(6, 6, CV_8UC4, cv::Scalar(100, 50, 10, 128));
    for (const auto& [name, format] : {std::pair{"clear.png", ImageFileFormat::PNG},
                                       std::pair{"clear.tiff", ImageFileFormat::TIFF}}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        ASSERT_TRUE(writeImageFile(Picture(premultiplied), path, format, nullptr, {}).ok);
        const DecodeResult back = decodePicture(path, 1);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_LE(fixtures::maxDifference(back.picture->pixels(), premultiplied), 1.0);
    }
}

// Covers writes refused because of the target path, the replace option, an empty picture or folder
// permissions.
TEST(ImageWriter, FailedWritesLeaveNoFileAndKeepTheOldOne) {
    ScratchFolder folder;
    const Picture picture(fixtures::quadrantPattern(8, 8));
    const std::string existing = folder.file("existing.png");
    std::ofstream(existing) << "older file";

    struct Case {
        const char* what;
        std::string path;
        bool replace;
        const char* reason;
    };
    // The second case uses a file as if it were a folder, and it must get the same reason as a
    // folder that is missing.
    const Case cases[] = {
        {"missing folder", folder.file("no/such/out.png"), true, "does not exist"},
        {"parent is a file", existing + "/out.png", true, "does not exist"},
        {"existing file kept", existing, false, "exists already"},
        {"folder in the way", folder.path().string(), true, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WriteResult result = writeImageFile(picture, c.path, ImageFileFormat::PNG, nullptr,
                                                  {.replaceExisting = c.replace});
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    EXPECT_FALSE(
        writeImageFile(Picture(), folder.file("empty.png"), ImageFileFormat::PNG, nullptr, {}).ok);
    // Checked after all the refusals, so damage done by any one of them would show here.
    EXPECT_EQ(fixtures::readBytes(existing), "older file");
    // The exact list also reveals temporary files left behind by a failed write.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"existing.png"});

    // A folder the user may not write into (root may write anywhere).
    const std::filesystem::path locked = folder.path() / "locked";
    // Created only after the folder listing above, which would otherwise include it. Mode 0500
    // allows listing and entering but not creating files, so is_empty below still works for an
    // ordinary user.
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    if (::geteuid() != 0) {
        const WriteResult result = writeImageFile(picture, (locked / "out.png").string(),
                                                  ImageFileFormat::PNG, nullptr, {});
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("Permission denied"), std::string::npos) << result.error;
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
}

// The older content is not an image, so a successful decode already proves that it was replaced.
// The empty options show that replacing is the default.
TEST(ImageWriter, ReplacingWritesTheNewPicture) {
    ScratchFolder folder;
    const std::string path = folder.file("photo.png");
    std::ofstream(path) << "older file";
    const cv::Mat pixels = fixtures::quadrantPattern(8, 8);
    ASSERT_TRUE(writeImageFile(Picture(pixels), path, ImageFileFormat::PNG, nullptr, {}).ok);
    const DecodeResult back = decodePicture(path, 1);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(fixtures::maxDifference(back.picture->pixels(), pixels), 0.0);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"photo.png"});
}

} // namespace
} // namespace lumivo

namespace lumivo {
namespace {

TEST(ImageWriter, TiffSourceMetadataDoesNotBreakTheNewFilesLayout) {
    fixtures::ScratchFolder folder;
    const std::string source = folder.file("scan.tiff");
    const cv::Mat pixels = fixtures::quadrantPattern(40, 30);
    fixtures::writePixels(source, fixtures::rgbOf(pixels));
    fixtures::addCameraMetadata(source, {.orientation = 1, .thumbnail = false});
    const PhotoFile photo(source);
    ASSERT_NE(photo.metaInfoDict, nullptr);
    // Makes sure the source really brings strip tags along; without them the test would prove
    // nothing.
    ASSERT_TRUE(photo.metaInfoDict->contains("Exif.Image.StripOffsets"));

    for (const char* type : {"tiff", "jpg", "png"}) {
        SCOPED_TRACE(type);
        const std::string path = folder.file(std::string("copy.") + type);
        // Half the size: the old strip layout must not survive into the new file.
        const PictureRef half = makePicture(fixtures::quadrantPattern(20, 15));
        // The 20 x 15 picture is enlarged to the photo's 40 x 30. Strip offsets copied from the
        // source would point to the wrong places in the new file and spoil the decode below.
        ASSERT_TRUE(saveEnhancedImage(half, path, type, photo, {}).ok);
        const DecodeResult back = decodeUprightPicture(path);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.picture->pixelWidth(), 40);
        // The tolerance allows for detail lost in enlarging from half size and, for JPEG, in
        // compression.
        EXPECT_LE(fixtures::meanDifference(back.picture->pixels(), pixels), 8.0);
        EXPECT_EQ(PhotoFile(path).metaInfoDict->text("Exif.Image.Make"), "LumivoCam");
    }
}

// Every format on a disk that fills up during the write: a refusal naming the
// cause, the older file of the same name untouched, and no partial file.
TEST(ImageWriter, AFullDiskFailsEveryFormatCleanly) {
    // Random pixels hardly compress, so no format can shrink the picture enough to fit the space
    // left. The upper bound of 256 is exclusive, which gives values from 0 to 255.
    cv::Mat noise(512, 512, CV_8UC4);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    // Picture data is premultiplied, so no colour may exceed its alpha. Making every pixel opaque
    // keeps the random colours valid.
    noise.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
    const Picture picture(noise);
    for (const ImageFileFormat format :
         {ImageFileFormat::PNG, ImageFileFormat::JPEG, ImageFileFormat::GIF, ImageFileFormat::TIFF,
          ImageFileFormat::BMP}) {
        const std::string name = "photo." + std::string(extensionForFormat(format));
        SCOPED_TRACE(name);
        // A new disk for each format keeps one failed write from affecting the next.
        testing_support::SmallDisk disk(512);
        if (!disk.available()) {
            // Leaves the whole test, not just this format.
            GTEST_SKIP() << disk.reason();
        }
        const std::string target = disk.file(name);
        // The older file has to be in place before the disk is filled, or there would be no room
        // for it.
        std::ofstream(target) << "the older, good file";
        disk.fillLeaving(48);
        const WriteResult result = writeImageFile(picture, target, format, nullptr, {});
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("No space left"), std::string::npos) << result.error;
        // Comparing inside EXPECT_TRUE keeps the file's content, possibly a large image, out of
        // the failure message.
        EXPECT_TRUE(fixtures::readBytes(target) == "the older, good file");
        // Only the older file may remain, so a partly written temporary file fails the test.
        EXPECT_EQ(disk.names(), std::vector<std::string>{name});
    }
}

} // namespace
} // namespace lumivo
