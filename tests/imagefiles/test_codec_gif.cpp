/*
 * Drives the GIF codec in three ways: pixels encoded and decoded again in memory, files reworked
 * by the gifsicle command or written by OpenImageIO, and damaged or oversized input. A GIF frame
 * holds at most 256 colours and no partial alpha, so pictures of four flat colours are compared
 * exactly and gradients by mean difference. The encoder returns an empty text on success; a
 * decoded photo is checked through ok() before its pixels are compared. The tool tests share a
 * fixture that gives each of them a scratch folder.
 */
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/GifCodec.h"
#include "tests/imagefiles/CodecMutations.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace lumivo::codecs {
namespace {

using fixtures::ScratchFolder;

Bytes encoded(const cv::Mat& pixels) {
    EncodeRequest request;
    request.pixels = pixels;
    Bytes file;
    const std::string problem = encodeGif(request, file);
    EXPECT_EQ(problem, "");
    return file;
}

ByteView view(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Four flat colours: few enough for the palette to hold them exactly.
cv::Mat fourColours(int width, int height) {
    // The halves are cut so that odd sizes leave no gap: 37 x 23 gives columns of 18 and 19 pixels
    // and rows of 11 and 12. Black sits at the bottom right, which the transparency test relies
    // on.
    cv::Mat rgb(height, width, CV_8UC3, cv::Scalar(200, 30, 60));
    rgb(cv::Rect(width / 2, 0, width - width / 2, height / 2)).setTo(cv::Scalar(10, 120, 250));
    rgb(cv::Rect(0, height / 2, width / 2, height - height / 2)).setTo(cv::Scalar(255, 255, 255));
    rgb(cv::Rect(width / 2, height / 2, width - width / 2, height - height / 2))
        .setTo(cv::Scalar(0, 0, 0));
    return rgb;
}

// The colour channels of RGB or RGBA pixels.
cv::Mat colourOf(const cv::Mat& pixels) {
    return pixels.channels() == 4 ? fixtures::rgbOf(pixels) : pixels;
}

// Runs a shell command of the test (gifsicle); fails the test when it fails.
void run(const std::string& command) {
    // ASSERT leaves only this function, not the test that called it. After a failed command the
    // caller goes on to read an output file that may be missing, so more failures can follow the
    // one that names the command.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(GifSignature, RecognisesBothVersionsOnly) {
    // The literal becomes a string that stops at its zero byte, so seven bytes are passed; the
    // next line shows that the six of the signature are enough.
    EXPECT_TRUE(isGif(view("GIF89a\x01\x00")));
    EXPECT_TRUE(isGif(view("GIF87a")));
    EXPECT_FALSE(isGif(view("GIF8")));
    EXPECT_FALSE(isGif(view("GIF88a")));
    EXPECT_FALSE(isGif(view("\x89PNG\r\n\x1a\n")));
    EXPECT_FALSE(isGif({}));
}

TEST(GifRoundTrip, FewColoursComeBackExactlyAsOpaqueRgb) {
    const cv::Mat rgb = fourColours(37, 23);
    const Bytes file = encoded(rgb);
    const DecodedPhoto photo = decodeGif(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.width, 37);
    EXPECT_EQ(photo.height, 23);
    EXPECT_EQ(photo.colourModel, "RGB");
    EXPECT_EQ(photo.bitsPerSample, 8);
    EXPECT_FALSE(photo.hasAlpha);
    EXPECT_TRUE(photo.icc.empty());
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    EXPECT_EQ(fixtures::maxDifference(photo.pixels, rgb), 0.0);
}

TEST(GifRoundTrip, PhotoIsDitheredCloselyAndOpaqueAlphaIsDropped) {
    const cv::Mat rgba = fixtures::quadrantPattern(120, 90);
    const Bytes file = encoded(rgba);
    const DecodedPhoto photo = decodeGif(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_FALSE(photo.hasAlpha);
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    // The gradient has far more than 256 colours, so single pixels may be off; 3.0 bounds the
    // average error of a sample on the 0 to 255 scale.
    EXPECT_LT(fixtures::meanDifference(photo.pixels, fixtures::rgbOf(rgba)), 3.0);
}

TEST(GifRoundTrip, AlphaBelowHalfBecomesTheTransparentColour) {
    // Columns of alpha 0, 60, 127, 128, 200, 255 over a gradient, rows of
    // different colours so that the palette is full.
    cv::Mat rgba = fixtures::quadrantPattern(60, 40);
    const int alphas[] = {0, 60, 127, 128, 200, 255};
    for (int y = 0; y < rgba.rows; ++y) {
        for (int x = 0; x < rgba.cols; ++x) {
            rgba.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(alphas[x / 10]);
        }
    }
    const Bytes file = encoded(rgba);
    const DecodedPhoto photo = decodeGif(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_TRUE(photo.hasAlpha);
    ASSERT_EQ(photo.pixels.type(), CV_8UC4);
    cv::Mat alpha;
    cv::extractChannel(photo.pixels, alpha, 3);
    for (int x = 0; x < rgba.cols; ++x) {
        // The limit lies between 127 and 128: columns 20 to 29 turn fully transparent, 30 to 39
        // fully opaque. The comparison below yields a mask of the wrong pixels, so its count must
        // be 0.
        const uchar expected = alphas[x / 10] < 128 ? 0 : 255;
        EXPECT_EQ(cv::countNonZero(alpha.col(x) != expected), 0) << "column " << x;
    }
    // Starts at the first column of alpha 128, because a transparent pixel keeps no colour of its
    // own in a GIF.
    const cv::Rect opaque(30, 0, 30, 40);
    EXPECT_LT(fixtures::meanDifference(fixtures::rgbOf(photo.pixels(opaque)),
                                       fixtures::rgbOf(rgba(opaque))),
              4.0);
}

TEST(GifRoundTrip, HeaderOnlyTellsSizeAndTransparencyWithoutPixels) {
    cv::Mat rgba = fixtures::quadrantPattern(30, 20);
    // One 5 x 5 corner of alpha 0 is enough to make the file transparent, and the decoder has to
    // tell so although no pixels are asked for.
    rgba(cv::Rect(0, 0, 5, 5)).setTo(cv::Scalar::all(0));
    const DecodedPhoto photo = decodeGif(encoded(rgba), false);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.width, 30);
    EXPECT_EQ(photo.height, 20);
    EXPECT_TRUE(photo.hasAlpha);
    EXPECT_TRUE(photo.pixels.empty());
}

TEST(GifRoundTrip, ProfileIsIgnoredAndStridedViewsAreWritten) {
    const cv::Mat whole = fourColours(40, 40);
    EncodeRequest request;
    // The view covers columns 3 to 32 and rows 5 to 24, so it crosses both colour borders. Its
    // rows hold 90 bytes but start 120 apart; an encoder that took them as packed would write a
    // sheared picture.
    request.pixels = whole(cv::Rect(3, 5, 30, 20));
    request.icc = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    Bytes file;
    ASSERT_EQ(encodeGif(request, file), "");
    const DecodedPhoto photo = decodeGif(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_TRUE(photo.icc.empty());
    EXPECT_EQ(fixtures::maxDifference(photo.pixels, whole(cv::Rect(3, 5, 30, 20))), 0.0);
}

// The largest photos write at all (an older writer crashed beyond 16.7 MP).
TEST(GifRoundTrip, TwentyFourMegapixelPhotoWritesAndReads) {
    cv::Mat rgb(4000, 6000, CV_8UC3);
    cv::randu(rgb, cv::Scalar::all(0), cv::Scalar::all(256));
    // Raw noise is too varied for 256 colours. Blurring draws it towards mid-grey, so that an
    // average error below 6.0 can be asked for; Size(0, 0) lets OpenCV derive the kernel from the
    // sigma.
    cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 3.0);
    const Bytes file = encoded(rgb);
    ASSERT_FALSE(file.empty());
    const DecodedPhoto photo = decodeGif(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.pixels.size(), cv::Size(6000, 4000));
    EXPECT_LT(fixtures::meanDifference(photo.pixels, rgb), 6.0);
}

TEST(GifWriting, RefusesWhatGifCannotHold) {
    struct Case {
        const char* what;
        cv::Mat pixels;
        const char* reason;
    };
    // cv::Mat takes rows first, so the wide picture is 1 row of 65536 columns, one more than a
    // 16-bit size field can hold. The last two pictures are valid in depth and channels, so only
    // their size can be refused.
    const Case cases[] = {
        {"nothing", cv::Mat(), "no pixels"},
        {"16-bit", cv::Mat(4, 4, CV_16UC3, cv::Scalar::all(1000)), "8-bit"},
        {"grey", cv::Mat(4, 4, CV_8UC1, cv::Scalar::all(10)), "RGB or RGBA"},
        {"too wide", cv::Mat(1, 65536, CV_8UC3, cv::Scalar::all(10)), "65535"},
        {"too high", cv::Mat(65536, 1, CV_8UC4, cv::Scalar::all(10)), "65535"},
    };
    for (const Case& c : cases) {
        EncodeRequest request;
        request.pixels = c.pixels;
        Bytes file;
        EXPECT_NE(encodeGif(request, file).find(c.reason), std::string::npos) << c.what;
    }
}

// Each test gets its own fixture object and folder, so the fixed names in.gif and out.gif can be
// reused. Options reach the shell as they are and must bring their own quotes.
class GifToolFiles : public ::testing::Test {
protected:
    // Our file of `pixels`, run through gifsicle with `options`, decoded.
    DecodedPhoto throughGifsicle(const cv::Mat& pixels, const std::string& options) {
        const std::string in = folder_.file("in.gif");
        const std::string out = folder_.file("out.gif");
        folder_.write("in.gif", text(encoded(pixels)));
        run("gifsicle " + options + " " + in + " -o " + out);
        const std::string bytes = fixtures::readBytes(out);
        return decodeGif(view(bytes), true);
    }

    ScratchFolder folder_{"lumivo-gif"};
};

TEST_F(GifToolFiles, InterlacedFileReadsLikeTheProgressiveOne) {
    const cv::Mat rgb = fourColours(31, 29);
    // Interlacing stores every eighth row first and fills the gaps in later passes; with 29 rows
    // the last group of eight is incomplete.
    const DecodedPhoto photo = throughGifsicle(rgb, "--interlace");
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(fixtures::maxDifference(photo.pixels, rgb), 0.0);
}

TEST_F(GifToolFiles, TransparentColourChosenByTheToolIsAlpha) {
    const cv::Mat rgb = fourColours(20, 20);
    // The single quotes keep the shell from taking # as the start of a comment.
    const DecodedPhoto photo = throughGifsicle(rgb, "--transparent '#000000'");
    ASSERT_TRUE(photo.ok()) << photo.error;
    ASSERT_TRUE(photo.hasAlpha);
    cv::Mat alpha;
    cv::extractChannel(photo.pixels, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha(cv::Rect(10, 10, 10, 10))), 0); // the black quadrant
    // 400 pixels less the 100 black ones: no other colour may turn transparent.
    EXPECT_EQ(cv::countNonZero(alpha), 300);
}

TEST_F(GifToolFiles, FrameSmallerThanTheScreenLeavesTheRestTransparent) {
    const cv::Mat rgb = fourColours(10, 8);
    const DecodedPhoto photo = throughGifsicle(rgb, "--logical-screen 16x12 --position 3,2");
    ASSERT_TRUE(photo.ok()) << photo.error;
    // The size is that of the 16 x 12 screen, not of the 10 x 8 frame placed on it. Of the 192
    // pixels only the frame's 80 may be opaque, as the last count checks.
    EXPECT_EQ(photo.width, 16);
    EXPECT_EQ(photo.height, 12);
    ASSERT_TRUE(photo.hasAlpha);
    ASSERT_EQ(photo.pixels.type(), CV_8UC4);
    EXPECT_EQ(fixtures::maxDifference(fixtures::rgbOf(photo.pixels(cv::Rect(3, 2, 10, 8))), rgb),
              0.0);
    cv::Mat alpha;
    cv::extractChannel(photo.pixels, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha), 80);
}

TEST_F(GifToolFiles, AnimationGivesItsFirstFrame) {
    const cv::Mat first = fourColours(12, 12);
    // Pure green does not occur in the first picture, so taking the wrong frame or drawing both
    // would show as a large difference.
    const cv::Mat second(12, 12, CV_8UC3, cv::Scalar(0, 255, 0));
    folder_.write("a.gif", text(encoded(first)));
    folder_.write("b.gif", text(encoded(second)));
    run("gifsicle --loopcount " + folder_.file("a.gif") + " " + folder_.file("b.gif") + " -o " +
        folder_.file("anim.gif"));
    const std::string bytes = fixtures::readBytes(folder_.file("anim.gif"));
    const DecodedPhoto photo = decodeGif(view(bytes), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(fixtures::maxDifference(photo.pixels, first), 0.0);
}

TEST_F(GifToolFiles, OtherWritersFileReads) {
    const cv::Mat rgb = fourColours(25, 15);
    fixtures::writePixels(folder_.file("other.gif"), rgb);
    const std::string bytes = fixtures::readBytes(folder_.file("other.gif"));
    const DecodedPhoto photo = decodeGif(view(bytes), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    // colourOf drops the alpha channel if the file decodes with one, since only the colours matter
    // here.
    EXPECT_EQ(fixtures::maxDifference(colourOf(photo.pixels), rgb), 0.0);
}

TEST(GifDamage, TruncatedOrForeignFilesAreRefusedWithAReason) {
    const Bytes file = encoded(fixtures::quadrantPattern(64, 48));
    struct Case {
        const char* what;
        std::size_t keep;
    };
    // The signature and screen descriptor take 13 bytes, so 10 ends inside the descriptor and 40
    // in the table after it. No cut may yield pixels, not even the rows before it.
    const Case cases[] = {
        {"signature only", 6},
        {"inside the screen descriptor", 10},
        {"inside the colour table", 40},
        {"inside the picture data", file.size() / 2},
        {"before the last data block", file.size() - 40},
    };
    for (const Case& c : cases) {
        const DecodedPhoto photo = decodeGif(ByteView(file).first(c.keep), true);
        EXPECT_FALSE(photo.ok()) << c.what;
        EXPECT_NE(photo.error.find("damaged image data ("), std::string::npos)
            << c.what << ": " << photo.error;
        EXPECT_TRUE(photo.pixels.empty()) << c.what;
    }
    EXPECT_EQ(decodeGif(view("\x89PNG\r\n\x1a\nabcdef"), true).error, "not a GIF file");
}

TEST(GifDamage, HugeDeclaredScreenIsRefusedBeforeDecoding) {
    Bytes file = encoded(fourColours(8, 8));
    // Logical screen width and height, little-endian, after the signature.
    file[6] = file[7] = file[8] = file[9] = 0xff;
    const DecodedPhoto photo = decodeGif(file, true);
    EXPECT_NE(photo.error.find("65535 x 65535"), std::string::npos) << photo.error;
    EXPECT_TRUE(photo.pixels.empty());
}

TEST(GifDamage, DamagedCopiesAreRefusedOrDecodedWhole) {
    test::expectRefusedOrWhole("rgb.gif", test::fuzzSeed("corpus/decoder/rgb.gif"), decodeGif);
    cv::Mat rgba = fixtures::quadrantPattern(40, 30);
    rgba(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar::all(0));
    test::expectRefusedOrWhole("transparent", encoded(rgba), decodeGif);
    for (const char* name : {"huge-screen.gif", "gif9a-claims-3072x61440.gif"}) {
        // These two must be refused outright, unlike the mutated copies above. The ASSERT comes
        // first because an empty seed would be refused too and hide a file that failed to load.
        const Bytes bad = test::fuzzSeed(std::string("regressions/decoder/") + name);
        ASSERT_FALSE(bad.empty()) << name;
        EXPECT_FALSE(decodeGif(bad, true).ok()) << name;
    }
}

} // namespace
} // namespace lumivo::codecs
