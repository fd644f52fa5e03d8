/*
 * Checks the round trip of a picture through a temporary PNG: saveImageInSelectedFormat writes it,
 * readTemporaryImageFile or the general decoder reads it back, and deleteFileAtPath removes it.
 * The tests also list the scratch folder, so a leftover file fails them.
 */
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/TemporaryImageFile.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

using fixtures::ScratchFolder;

// With start position 0, rfind can match only at the very beginning, so this is a prefix test that
// does not scan the file.
bool hasPngSignature(const std::string& path) {
    return fixtures::readBytes(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

TEST(TemporaryImageFile, WritesLosslessPngWhateverTheExtensionAndReplaces) {
    ScratchFolder folder;
    const std::string path = folder.file("InputForHDRAlgo_beach.jpg");
    const cv::Mat first = fixtures::quadrantPattern(20, 10);
    // The picture gets a clone so that it shares no pixels with the raster it is later compared
    // to.
    ASSERT_TRUE(saveImageInSelectedFormat(kPNG_TYPE, path, makePicture(first.clone())));
    EXPECT_TRUE(hasPngSignature(path));
    DecodeResult back = decodePicture(path, 1);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(fixtures::maxDifference(back.picture->pixels(), first), 0.0);
    const PictureRef readBack = readTemporaryImageFile(path);
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(fixtures::maxDifference(readBack->pixels(), first), 0.0);

    // A different size, 9 x 7 after 20 x 10, shows that the old file was replaced in full.
    const cv::Mat second(7, 9, CV_8UC4, cv::Scalar(5, 6, 7, 255));
    ASSERT_TRUE(saveImageInSelectedFormat(kPNG_TYPE, path, makePicture(second.clone())));
    back = decodePicture(path, 1);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(fixtures::maxDifference(back.picture->pixels(), second), 0.0);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"InputForHDRAlgo_beach.jpg"});
}

TEST(TemporaryImageFile, KeepsTransparency) {
    ScratchFolder folder;
    const std::string path = folder.file("clear.png");
    // Premultiplied: colour 100 at alpha 128 is 199 straight.
    const cv::Mat premultiplied(3, 3, CV_8UC4, cv::Scalar(100, 50, 0, 128));
    ASSERT_TRUE(saveImageInSelectedFormat(kPNG_TYPE, path, makePicture(premultiplied.clone())));
    const DecodeResult back = decodePicture(path, 1);
    ASSERT_TRUE(back.ok()) << back.error;
    // Undoing the premultiplication and applying it again rounds twice: 100 becomes 199, and 199 *
    // 128 / 255 = 99.9. One step of difference is therefore allowed.
    EXPECT_LE(fixtures::maxDifference(back.picture->pixels(), premultiplied), 1.0);
    const PictureRef readBack = readTemporaryImageFile(path);
    ASSERT_NE(readBack, nullptr);
    EXPECT_LE(fixtures::maxDifference(readBack->pixels(), premultiplied), 1.0);
}

TEST(TemporaryImageFile, FailuresLeaveNothingAndDeletingIsQuiet) {
    ScratchFolder folder;
    EXPECT_FALSE(saveImageInSelectedFormat(kPNG_TYPE, folder.file("none.png"), nullptr));
    EXPECT_FALSE(
        saveImageInSelectedFormat(kPNG_TYPE, folder.file("none.png"), std::make_shared<Picture>()));
    const PictureRef picture = makePicture(fixtures::quadrantPattern(4, 4));
    // The parent folders do not exist, and saving must fail without creating them, as the empty
    // listing below confirms.
    EXPECT_FALSE(saveImageInSelectedFormat(kPNG_TYPE, folder.file("no/such/folder.png"), picture));
    EXPECT_TRUE(folder.names().empty());

    const std::string path = folder.file("x.png");
    ASSERT_TRUE(saveImageInSelectedFormat(kPNG_TYPE, path, picture));
    deleteFileAtPath(path);
    // The second call finds no file and must simply return.
    deleteFileAtPath(path);
    EXPECT_EQ(readTemporaryImageFile(path), nullptr);
    std::ofstream(path) << "not a picture";
    EXPECT_EQ(readTemporaryImageFile(path), nullptr);
    deleteFileAtPath(path);
    EXPECT_TRUE(folder.names().empty());
}

} // namespace
} // namespace lumivo
