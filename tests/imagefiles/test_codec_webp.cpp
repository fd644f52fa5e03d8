/*
 * Encodes small pictures to WebP in memory and decodes the bytes again, without touching the disk.
 * encoded() supplies most of the files, while withChunks() and animation() call libwebp directly
 * to add metadata or a second frame. The tests pass these bytes, whole, cut short or with altered
 * header bytes, to isWebp and decodeWebp, then compare pixels, profile, metadata or the error
 * text. encodeWebp reports through its return value: an empty string means success, other text is
 * the reason for refusal.
 */
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/WebpCodec.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <webp/encode.h>
#include <webp/mux.h>

namespace lumivo::codecs {
namespace {

// Built on the first call and kept for the whole run, so the returned reference stays valid in
// every test.
const Bytes& displayP3() {
    static const Bytes icc =
        rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb, 2.2}, "Display P3");
    return icc;
}

const Bytes kExif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";

// A failed encode is recorded with EXPECT because the ASSERT macros return without a value and
// work only in void functions. The caller therefore still receives `file`, whatever it holds, and
// goes on.
Bytes encoded(const cv::Mat& pixels, int quality, const Bytes& icc = {}) {
    EncodeRequest request;
    request.pixels = pixels;
    request.quality = quality;
    request.icc = icc;
    Bytes file;
    EXPECT_EQ(encodeWebp(request, file), "");
    return file;
}

// Averages the absolute differences of the first three channels, so differences of 6, 3 and 0 give
// 3.0. Both pictures need the same size and type, or absdiff throws; callers assert the type
// first.
double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

// `file` with chunks added through libwebp's muxer, as exiv2 or a camera
// application would leave them.
Bytes withChunks(const Bytes& file, const Bytes& exif, const std::string& xmp) {
    const WebPData bitstream = {file.data(), file.size()};
    // The 1 makes the muxer copy the data, here and in the two calls below, so it does not depend
    // on the caller's buffers.
    WebPMux* mux = WebPMuxCreate(&bitstream, 1);
    const WebPData exifData = {exif.data(), exif.size()};
    const WebPData xmpData = {reinterpret_cast<const std::uint8_t*>(xmp.data()), xmp.size()};
    WebPMuxSetChunk(mux, "EXIF", &exifData, 1);
    // Chunk names are four characters long, so the trailing space is part of the name.
    WebPMuxSetChunk(mux, "XMP ", &xmpData, 1);
    WebPData out;
    WebPDataInit(&out);
    WebPMuxAssemble(mux, &out);
    // Assembling allocates `out`, so its bytes must be copied before WebPDataClear releases them.
    Bytes result(out.bytes, out.bytes + out.size);
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    return result;
}

// A two-frame animation: the pattern, then a red frame.
Bytes animation(const cv::Mat& rgba) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(rgba.cols, rgba.rows, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless frames let the caller compare the decoded first frame exactly.
    config.lossless = 1;
    const cv::Mat red(rgba.size(), CV_8UC4, cv::Scalar(255, 0, 0, 255));
    int timestamp = 0;
    for (const cv::Mat* frame : {&rgba, &red}) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = rgba.cols;
        picture.height = rgba.rows;
        // Must be set before the import, which otherwise converts the pixels to YUV and loses
        // exact values.
        picture.use_argb = 1;
        WebPPictureImportRGBA(&picture, frame->data, static_cast<int>(frame->step));
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame ends the animation, and its timestamp closes the last frame: the frames start
    // at 0 and 100 ms and the end is at 200 ms.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData out;
    WebPDataInit(&out);
    WebPAnimEncoderAssemble(encoder, &out);
    Bytes result(out.bytes, out.bytes + out.size);
    WebPDataClear(&out);
    WebPAnimEncoderDelete(encoder);
    return result;
}

TEST(WebpSignature, RiffWebpOnly) {
    struct Case {
        std::string head;
        bool webp;
    };
    // The first two heads contain zero bytes, so their length of 16 is given explicitly. The third
    // is built from a plain literal, which ends at the first zero, so isWebp sees 5 bytes: a
    // correct start that is too short to tell.
    const Case cases[] = {
        {std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), true},
        {std::string("RIFF\x24\0\0\0WAVEfmt ", 16), false},
        {"RIFF\x24\0\0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const ByteView head(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
        EXPECT_EQ(isWebp(head), c.webp) << c.head.size();
    }
}

TEST(WebpRoundTrip, LosslessKeepsEveryValueAndTheProfile) {
    cv::Mat rgba = fixtures::quadrantPattern(50, 30);
    rgba(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(10, 20, 30, 0)); // colour under transparency
    rgba(cv::Rect(20, 0, 10, 10)).setTo(cv::Scalar(200, 100, 50, 77));
    struct Case {
        const char* what;
        cv::Mat pixels;
        Bytes icc;
    };
    // The last case is a window 40 pixels wide into rows of 50, so its rows are not adjacent in
    // memory. An encoder that ignored the row step would skew the picture.
    const Case cases[] = {
        {"RGB", fixtures::rgbOf(rgba), {}},
        {"RGBA with P3", rgba, displayP3()},
        {"RGB view with P3", fixtures::rgbOf(rgba)(cv::Rect(3, 4, 40, 20)), displayP3()},
    };
    for (const Case& c : cases) {
        // The exact comparison below relies on quality 100 being lossless. It also needs colour
        // under zero alpha to be kept, which libwebp does not do unless asked.
        const Bytes file = encoded(c.pixels, 100, c.icc);
        ASSERT_TRUE(isWebp(file)) << c.what;
        // Reading the header alone must report the same size, alpha and profile as a full decode;
        // only the pixels may differ.
        for (const bool withPixels : {false, true}) {
            const DecodedPhoto photo = decodeWebp(file, withPixels);
            ASSERT_TRUE(photo.ok()) << c.what << ": " << photo.error;
            EXPECT_EQ(photo.width, c.pixels.cols) << c.what;
            EXPECT_EQ(photo.height, c.pixels.rows) << c.what;
            EXPECT_EQ(photo.hasAlpha, c.pixels.channels() == 4) << c.what;
            EXPECT_EQ(photo.icc, c.icc) << c.what;
            if (withPixels) {
                ASSERT_EQ(photo.pixels.type(), c.pixels.type()) << c.what;
                EXPECT_EQ(cv::norm(photo.pixels, c.pixels, cv::NORM_INF), 0.0) << c.what;
            } else {
                EXPECT_TRUE(photo.pixels.empty());
            }
        }
    }
}

TEST(WebpRoundTrip, LossyQualityTradesSizeForFidelity) {
    const cv::Mat rgb = fixtures::rgbOf(fixtures::quadrantPattern(128, 96));
    const Bytes high = encoded(rgb, 90);
    const Bytes low = encoded(rgb, 20);
    EXPECT_LT(low.size(), high.size());
    const DecodedPhoto photo = decodeWebp(high, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    EXPECT_LT(meanDifference(photo.pixels, rgb), 3.0);
    EXPECT_TRUE(photo.icc.empty());
}

TEST(WebpDecode, ExifAndXmpChunksAreRead) {
    const Bytes plain = encoded(fixtures::rgbOf(fixtures::quadrantPattern(16, 16)), 80);
    // JPEG puts these six bytes before the Exif data. The decoder must strip them, so chunks of 14
    // and 20 bytes both come back as the same 14.
    Bytes jpegStyle = {'E', 'x', 'i', 'f', 0, 0};
    jpegStyle.insert(jpegStyle.end(), kExif.begin(), kExif.end());
    for (const Bytes& exif : {kExif, jpegStyle}) {
        const DecodedPhoto photo = decodeWebp(withChunks(plain, exif, kXmp), false);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.exif, kExif) << exif.size();
        EXPECT_EQ(photo.xmp, kXmp);
    }
}

// The second frame is plain red, so returning the wrong frame or a blend of both would show in the
// exact comparison.
TEST(WebpDecode, AnimationGivesItsFirstFrame) {
    const cv::Mat rgba = fixtures::quadrantPattern(40, 30);
    const DecodedPhoto photo = decodeWebp(animation(rgba), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    ASSERT_EQ(photo.pixels.type(), CV_8UC4);
    EXPECT_EQ(cv::norm(photo.pixels, rgba, cv::NORM_INF), 0.0);
}

TEST(WebpDecode, DamagedFilesAreRefusedWithoutPixels) {
    const Bytes file = encoded(fixtures::rgbOf(fixtures::quadrantPattern(64, 48)), 90);
    Bytes badHeader = file;
    badHeader[20] ^= 0xff; // VP8 frame tag / start code
    // Twenty bytes are just the 12-byte RIFF header and the 8-byte chunk header, with no image
    // data after them. Byte 20 is therefore the first byte of the image data, which the third case
    // inverts.
    const Bytes cases[] = {
        Bytes(file.begin(), file.begin() + file.size() / 2),
        Bytes(file.begin(), file.begin() + 20),
        badHeader,
        Bytes{},
    };
    for (const Bytes& bytes : cases) {
        const DecodedPhoto photo = decodeWebp(bytes, true);
        EXPECT_FALSE(photo.ok()) << bytes.size();
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(photo.error.rfind("damaged image data (", 0), 0u) << photo.error;
        EXPECT_TRUE(photo.pixels.empty()) << bytes.size();
    }
}

// A small lossless file whose header is made to claim 16383 x 16383 pixels:
// refused from the header, before any pixel memory is taken.
TEST(WebpDecode, ImplausibleSizeIsRefusedFromTheHeader) {
    Bytes file = encoded(fixtures::rgbOf(fixtures::quadrantPattern(8, 8)), 100);
    ASSERT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8L");
    ASSERT_EQ(file[20], 0x2f);
    // VP8L stores each side minus one in 14 bits, width lowest. Twice 16382 (0x3FFE) gives
    // 0x0FFFBFFE.
    const std::uint32_t sides = (16383u - 1) | ((16383u - 1) << 14);
    // The value goes in lowest byte first, right after the signature byte: FE, BF, FF, and then F
    // in the low half of the fourth byte.
    for (int i = 0; i < 4; ++i) {
        // Keep the alpha and version bits above the two 14-bit sides.
        const std::uint32_t mask = i == 3 ? 0x0fu : 0xffu;
        file[21 + i] =
            static_cast<std::uint8_t>((file[21 + i] & ~mask) | ((sides >> (8 * i)) & mask));
    }
    for (const bool withPixels : {false, true}) {
        const DecodedPhoto photo = decodeWebp(file, withPixels);
        EXPECT_EQ(photo.error, "damaged image data (" + std::to_string(file.size()) +
                                   " bytes cannot hold 16383 x 16383 pixels)");
        EXPECT_TRUE(photo.pixels.empty());
    }
}

TEST(WebpEncode, RefusesWhatWebpCannotHold) {
    struct Case {
        const char* what;
        cv::Mat pixels;
        const char* expected; // start of the reason
    };
    // A default cv::Mat has the type of a single-channel 8-bit picture, so the empty case shares
    // its reason with grey. The too-wide case has one row, which keeps it small in memory.
    const Case cases[] = {
        {"16 bits", cv::Mat(8, 8, CV_16UC3, cv::Scalar(1, 2, 3)), "WebP holds 8 bits"},
        {"too wide", cv::Mat(1, kWebpMaxSide + 1, CV_8UC3, cv::Scalar(1, 2, 3)),
         "WebP holds at most 16383 x 16383 pixels"},
        {"grey", cv::Mat(8, 8, CV_8UC1, cv::Scalar(1)), "WebP takes RGB"},
        {"empty", cv::Mat(), "WebP takes RGB"},
    };
    for (const Case& c : cases) {
        EncodeRequest request;
        request.pixels = c.pixels;
        Bytes file;
        EXPECT_EQ(encodeWebp(request, file).rfind(c.expected, 0), 0u) << c.what;
    }
    // The largest side WebP holds is written.
    EncodeRequest widest;
    // Together with the case one pixel wider above, this pins the limit from both sides.
    widest.pixels = cv::Mat(1, kWebpMaxSide, CV_8UC3, cv::Scalar(1, 2, 3));
    Bytes file;
    EXPECT_EQ(encodeWebp(widest, file), "");
}

} // namespace
} // namespace lumivo::codecs
