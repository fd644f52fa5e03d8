// The PNG reader and writer: round trips, files from other writers (OpenCV,
// exiv2, libpng itself for the chunk and layout variants), colour
// chunks, metadata, and damaged or crafted files.
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/PngCodec.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/GradientPhoto.h"

#include <chrono>
#include <csetjmp>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <png.h>
#include <string_view>
#include <thread>

namespace lumivo::codecs {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

cv::Mat rgbGradient(int width = 64, int height = 48) {
    cv::Mat rgb;
    cv::cvtColor(test::gradientPhoto(width, height), rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// A 16-bit picture whose low bytes differ from its high bytes, so that a
// byte-order mistake shows.
cv::Mat deepGradient(int channels) {
    cv::Mat deep(48, 64, CV_16UC(channels));
    for (int y = 0; y < deep.rows; ++y) {
        auto* row = deep.ptr<std::uint16_t>(y);
        for (int x = 0; x < deep.cols; ++x) {
            for (int c = 0; c < channels; ++c) {
                row[x * channels + c] = static_cast<std::uint16_t>(x * 1000 + y * 37 + c * 4099);
            }
        }
    }
    return deep;
}

cv::Mat withAlpha(const cv::Mat& rgb) {
    cv::Mat rgba;
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    for (int y = 0; y < rgba.rows; ++y) {
        for (int x = 0; x < rgba.cols; ++x) {
            rgba.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(x * 4);
        }
    }
    return rgba;
}

Bytes encoded(const cv::Mat& pixels, Bytes icc = {}, double dpi = 0.0) {
    EncodeRequest request;
    request.pixels = pixels;
    request.icc = std::move(icc);
    request.dpiX = request.dpiY = dpi;
    Bytes file;
    const std::string error = encodePng(request, file);
    EXPECT_EQ(error, "");
    return file;
}

std::uint32_t crc32Of(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The offset of the first chunk of `type` (at its length field).
std::size_t chunkAt(const Bytes& png, std::string_view type) {
    for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + bigEndian32(png, at)) {
        if (std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) == type) {
            return at;
        }
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// Recomputes a chunk's CRC after its data was changed on purpose.
void fixCrc(Bytes& png, std::size_t at) {
    const std::uint32_t length = bigEndian32(png, at);
    putBigEndian32(png, at + 8 + length, crc32Of(&png[at + 4], length + 4));
}

// A PNG made by libpng directly, for the layouts and chunks OpenCV does not write.
struct PngFixture {
    cv::Mat samples; // one sample a byte (CV_8U, packed by libpng) or CV_16U
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false; // Adam7
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    std::optional<png_uint_16> transparentGrey;
    Bytes icc;
    bool srgb = false;
    double gamma = 0.0; // gAMA as stored: the encoding exponent
    std::optional<Chromaticities> chromaticities;
    Bytes exif;
    std::vector<std::pair<std::string, std::string>> texts;     // before the image data
    std::vector<std::pair<std::string, std::string>> lateTexts; // after it
};

std::vector<png_text> textChunks(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<png_text> chunks;
    for (const auto& [key, text] : texts) {
        png_text chunk{};
        chunk.compression =
            key.starts_with("XML") ? PNG_ITXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_zTXt;
        chunk.key = const_cast<char*>(key.c_str());
        chunk.text = const_cast<char*>(text.c_str());
        chunk.text_length = text.size();
        chunks.push_back(chunk);
    }
    return chunks;
}

void appendTo(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes writeFixture(const PngFixture& f) {
    Bytes file;
    std::vector<png_bytep> rows;
    for (int y = 0; y < f.samples.rows; ++y) {
        rows.push_back(const_cast<png_bytep>(f.samples.ptr(y)));
    }
    const std::vector<png_text> early = textChunks(f.texts);
    const std::vector<png_text> late = textChunks(f.lateTexts);
    png_color_16 grey{};
    grey.gray = f.transparentGrey.value_or(0);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &file, appendTo, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.samples.cols),
                 static_cast<png_uint_32>(f.samples.rows), f.bitDepth, f.colourType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (!f.palette.empty()) {
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    }
    if (!f.paletteAlpha.empty()) {
        png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()),
                     nullptr);
    }
    if (f.transparentGrey) {
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    if (!f.icc.empty()) {
        png_set_iCCP(png, info, "fixture", 0, f.icc.data(), static_cast<png_uint_32>(f.icc.size()));
    }
    if (f.srgb) {
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    if (f.gamma > 0.0) {
        png_set_gAMA(png, info, f.gamma);
    }
    if (const auto& c = f.chromaticities) {
        png_set_cHRM(png, info, c->whiteX, c->whiteY, c->redX, c->redY, c->greenX, c->greenY,
                     c->blueX, c->blueY);
    }
    if (!f.exif.empty()) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(f.exif.size()),
                       const_cast<png_bytep>(f.exif.data()));
    }
    if (!early.empty()) {
        png_set_text(png, info, early.data(), static_cast<int>(early.size()));
    }
    png_write_info(png, info);
    if (f.bitDepth < 8) {
        png_set_packing(png);
    }
    if (f.bitDepth == 16) {
        png_set_swap(png);
    }
    if (f.interlaced) {
        png_set_interlace_handling(png);
    }
    png_write_image(png, rows.data());
    if (!late.empty()) {
        png_set_text(png, end, late.data(), static_cast<int>(late.size()));
    }
    png_write_end(png, end);
    png_destroy_info_struct(png, &end);
    png_destroy_write_struct(&png, &info);
    return file;
}

// An Exif block as exiv2 makes it, from the TIFF byte-order mark.
Bytes exifBlock(const char* make) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = make;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return Bytes(blob.begin(), blob.end());
}

std::string makeOf(const Bytes& block) {
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, block.data(), static_cast<uint32_t>(block.size()));
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    return it == exif.end() ? "" : it->toString();
}

TEST(PngSignature, RecognisesTheEightByteSignatureOnly) {
    const struct {
        Bytes head;
        bool png;
    } cases[] = {
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}, true},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, true},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, false},
        {{0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A}, false}, // line ends mangled in transfer
        {{0xFF, 0xD8, 0xFF, 0xE0}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPng(c.head), c.png) << c.head.size() << " bytes";
    }
}

TEST(PngRoundTrip, KeepsEverySampleProfileAndResolution) {
    const Bytes p3 = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    ASSERT_FALSE(p3.empty());
    const struct {
        const char* name;
        cv::Mat pixels;
    } cases[] = {
        {"RGB 8", rgbGradient()},
        {"RGBA 8", withAlpha(rgbGradient())},
        {"RGB 16", deepGradient(3)},
        {"RGBA 16", deepGradient(4)},
        {"RGB 8 view with a stride", rgbGradient(96, 48)(cv::Rect(16, 0, 64, 48))},
    };
    for (const auto& c : cases) {
        const Bytes file = encoded(c.pixels, p3, 300.0);
        for (const bool withPixels : {false, true}) {
            const DecodedPhoto photo = decodePng(file, withPixels);
            ASSERT_TRUE(photo.ok()) << c.name << ": " << photo.error;
            EXPECT_EQ(photo.width, 64) << c.name;
            EXPECT_EQ(photo.height, 48) << c.name;
            EXPECT_EQ(photo.colourModel, "RGB") << c.name;
            EXPECT_EQ(photo.bitsPerSample, c.pixels.depth() == CV_16U ? 16 : 8) << c.name;
            EXPECT_EQ(photo.hasAlpha, c.pixels.channels() == 4) << c.name;
            EXPECT_EQ(photo.icc, p3) << c.name;
            EXPECT_NEAR(photo.dpiX, 300.0, 0.01) << c.name;
            EXPECT_NEAR(photo.dpiY, 300.0, 0.01) << c.name;
            if (withPixels) {
                EXPECT_EQ(fixtures::maxDifference(photo.pixels, c.pixels.clone()), 0) << c.name;
            } else {
                EXPECT_TRUE(photo.pixels.empty()) << c.name;
            }
        }
    }
}

TEST(PngWriter, RefusesWhatItCannotWriteWithAReason) {
    const std::string cmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const struct {
        const char* name;
        cv::Mat pixels;
        Bytes icc;
        const char* reason;
    } cases[] = {
        {"grey", cv::Mat(8, 8, CV_8UC1, cv::Scalar::all(5)), {}, "RGB or RGBA"},
        {"float", cv::Mat(8, 8, CV_32FC3, cv::Scalar::all(0.5)), {}, "8- or 16-bit"},
        {"nothing", cv::Mat(), {}, "no picture"},
        {"damaged profile", rgbGradient(8, 8), Bytes(200, 0x41),
         "the colour profile cannot be embedded in a PNG ("},
        {"CMYK profile", rgbGradient(8, 8),
         std::filesystem::exists(cmykPath) ? bytesOf(fixtures::readBytes(cmykPath)) : Bytes{},
         "the colour profile cannot be embedded in a PNG ("},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.name) == "CMYK profile" && c.icc.empty()) {
            continue; // needs Ghostscript's CMYK profile (libgs-common)
        }
        EncodeRequest request;
        request.pixels = c.pixels;
        request.icc = c.icc;
        Bytes file;
        testing::internal::CaptureStderr();
        const std::string error = encodePng(request, file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.name;
    }
}

TEST(PngReader, DecodesOpenCvsFilesAsOpenCvDoes) {
    cv::Mat grey;
    cv::cvtColor(rgbGradient(), grey, cv::COLOR_RGB2GRAY);
    cv::Mat bilevel;
    cv::threshold(grey, bilevel, 128, 255, cv::THRESH_BINARY);
    cv::Mat bgr;
    cv::cvtColor(rgbGradient(), bgr, cv::COLOR_RGB2BGR);
    cv::Mat bgra16;
    cv::cvtColor(deepGradient(4), bgra16, cv::COLOR_RGBA2BGRA);
    const struct {
        const char* name;
        cv::Mat stored; // as OpenCV takes it (BGR order)
        std::vector<int> params;
        const char* colourModel;
        int bits;
    } cases[] = {
        {"grey 8", grey, {}, "Gray", 8},
        {"grey 16", deepGradient(1), {}, "Gray", 16},
        {"1-bit grey", bilevel, {cv::IMWRITE_PNG_BILEVEL, 1}, "Gray", 1},
        {"RGB 8, best compression", bgr, {cv::IMWRITE_PNG_COMPRESSION, 9}, "RGB", 8},
        {"RGBA 16", bgra16, {}, "RGB", 16},
    };
    for (const auto& c : cases) {
        std::vector<uchar> buffer;
        ASSERT_TRUE(cv::imencode(".png", c.stored, buffer, c.params)) << c.name;
        const Bytes file(buffer.begin(), buffer.end());
        const DecodedPhoto photo = decodePng(file, true);
        ASSERT_TRUE(photo.ok()) << c.name << ": " << photo.error;
        EXPECT_EQ(photo.colourModel, c.colourModel) << c.name;
        EXPECT_EQ(photo.bitsPerSample, c.bits) << c.name;
        cv::Mat expected = cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
        if (expected.channels() == 3) {
            cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
        } else if (expected.channels() == 4) {
            cv::cvtColor(expected, expected, cv::COLOR_BGRA2RGBA);
        }
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, expected), 0) << c.name;
    }
}

TEST(PngReader, DecodesAnInterlacedFile) {
    for (const int channels : {1, 3, 4}) {
        PngFixture fixture;
        fixture.samples = deepGradient(channels)(cv::Rect(0, 0, 61, 43)); // not whole 8x8 blocks
        fixture.colourType = channels == 1   ? PNG_COLOR_TYPE_GRAY
                             : channels == 3 ? PNG_COLOR_TYPE_RGB
                                             : PNG_COLOR_TYPE_RGB_ALPHA;
        fixture.bitDepth = 16;
        fixture.interlaced = true;
        const Bytes file = writeFixture(fixture);
        ASSERT_EQ(file[28], 1) << "IHDR's interlace method";
        const DecodedPhoto photo = decodePng(file, true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, fixture.samples.clone()), 0) << channels;
    }
}

TEST(PngReader, ExpandsPalettesLowBitGreyAndTransparency) {
    const cv::Mat indices = (cv::Mat_<uchar>(2, 3) << 0, 1, 2, 2, 1, 0);
    PngFixture palette;
    palette.samples = indices;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {{255, 0, 0}, {0, 128, 0}, {10, 20, 30}};
    palette.paletteAlpha = {0, 128}; // the third entry stays opaque
    const cv::Vec4b red(255, 0, 0, 0), green(0, 128, 0, 128), dark(10, 20, 30, 255);
    const cv::Mat paletteExpected =
        (cv::Mat_<cv::Vec4b>(2, 3) << red, green, dark, dark, green, red);

    PngFixture twoBit;
    twoBit.samples = (cv::Mat_<uchar>(1, 4) << 0, 1, 2, 3);
    twoBit.colourType = PNG_COLOR_TYPE_GRAY;
    twoBit.bitDepth = 2;

    PngFixture keyedGrey;
    keyedGrey.samples = (cv::Mat_<uchar>(1, 3) << 7, 8, 9);
    keyedGrey.colourType = PNG_COLOR_TYPE_GRAY;
    keyedGrey.transparentGrey = 8;
    const cv::Mat keyedExpected =
        (cv::Mat_<cv::Vec2b>(1, 3) << cv::Vec2b(7, 255), cv::Vec2b(8, 0), cv::Vec2b(9, 255));

    const struct {
        const char* name;
        const PngFixture& fixture;
        cv::Mat expected;
        const char* colourModel;
        int bits;
        bool alpha;
    } cases[] = {
        {"4-bit palette with tRNS", palette, paletteExpected, "RGB", 8, true},
        {"2-bit grey", twoBit, (cv::Mat_<uchar>(1, 4) << 0, 85, 170, 255), "Gray", 2, false},
        {"grey with a transparent value", keyedGrey, keyedExpected, "Gray", 8, true},
    };
    for (const auto& c : cases) {
        const DecodedPhoto photo = decodePng(writeFixture(c.fixture), true);
        ASSERT_TRUE(photo.ok()) << c.name << ": " << photo.error;
        EXPECT_EQ(photo.colourModel, c.colourModel) << c.name;
        EXPECT_EQ(photo.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(photo.hasAlpha, c.alpha) << c.name;
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, c.expected), 0) << c.name;
    }
}

// A profile made from colour chunks does not carry the time it was made, so
// that saving the same photo twice gives the same file.
TEST(PngReader, MadeProfilesDoNotDependOnTheirTime) {
    const Bytes first = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const Bytes second = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(PngReader, MakesTheProfileFromTheColourChunks) {
    const Bytes p3 = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    const Bytes p3Gamma22 = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Gamma, 2.2}, "");
    const Bytes srgbGamma18 = rgbProfile(kSrgbPrimaries, {ToneCurve::Kind::Gamma, 1.8}, "");
    const struct {
        const char* name;
        std::function<void(PngFixture&)> tag;
        Bytes expected; // compared by what the profiles do; empty: no profile
    } cases[] = {
        {"iCCP", [&](PngFixture& f) { f.icc = p3; }, p3},
        {"sRGB", [](PngFixture& f) { f.srgb = true; }, srgbProfile()},
        {"cHRM and gAMA",
         [](PngFixture& f) {
             f.gamma = 1 / 2.2;
             f.chromaticities = kDisplayP3Primaries;
         },
         p3Gamma22},
        {"gAMA 1/1.8 alone", [](PngFixture& f) { f.gamma = 1 / 1.8; }, srgbGamma18},
        {"gAMA 1/2.2 alone", [](PngFixture& f) { f.gamma = 0.45455; }, {}},
        {"nothing", [](PngFixture&) {}, {}},
    };
    for (const auto& c : cases) {
        PngFixture fixture;
        fixture.samples = rgbGradient(8, 8);
        c.tag(fixture);
        const DecodedPhoto photo = decodePng(writeFixture(fixture), false);
        ASSERT_TRUE(photo.ok()) << c.name << ": " << photo.error;
        if (c.expected.empty()) {
            EXPECT_TRUE(photo.icc.empty()) << c.name;
        } else {
            EXPECT_EQ(profileSpace(photo.icc), ProfileSpace::Rgb) << c.name;
            EXPECT_TRUE(sameColours(photo.icc, c.expected)) << c.name;
        }
    }
    // The made profiles really differ: a wrong gamma or primaries would show.
    EXPECT_FALSE(sameColours(p3Gamma22, srgbProfile()));
    EXPECT_FALSE(sameColours(srgbGamma18, srgbProfile()));
}

TEST(PngReader, HandsOverExiv2sExifIptcAndXmp) {
    fixtures::ScratchFolder folder;
    const std::string path = folder.file("camera.png");
    fixtures::writePixels(path, fixtures::quadrantPattern(32, 24), 72.0f);
    fixtures::addCameraMetadata(path, {.orientation = 6, .thumbnail = false});

    const DecodedPhoto photo = decodePng(bytesOf(fixtures::readBytes(path)), false);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_NEAR(photo.dpiX, 72.0, 0.05); // stored per metre: 2834
    EXPECT_EQ(makeOf(photo.exif), "LumivoCam");
    Exiv2::IptcData iptc;
    ASSERT_FALSE(photo.iptc.empty());
    ASSERT_EQ(Exiv2::IptcParser::decode(iptc, photo.iptc.data(),
                                        static_cast<uint32_t>(photo.iptc.size())),
              0);
    EXPECT_EQ(iptc["Iptc.Application2.Caption"].toString(), "Harbour at dawn");
    EXPECT_THAT(photo.xmp, HasSubstr("Harbour"));
}

TEST(PngReader, PrefersEXifAndFindsMetadataAfterTheImageData) {
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>late</x:xmpmeta>";
    PngFixture fixture;
    fixture.samples = rgbGradient(8, 8);
    fixture.exif = exifBlock("FromEXif");
    // ImageMagick's hex text of an Exif block with its "Exif\0\0" header.
    Bytes rawExif = bytesOf(std::string_view("Exif\0\0", 6));
    const Bytes other = exifBlock("FromText");
    rawExif.insert(rawExif.end(), other.begin(), other.end());
    std::string hex = "\nexif\n" + std::to_string(rawExif.size()) + "\n";
    for (std::size_t i = 0; i < rawExif.size(); ++i) {
        hex += cv::format("%02x", rawExif[i]) + (i % 36 == 35 ? "\n" : "");
    }
    fixture.texts = {{"Raw profile type exif", hex}};
    fixture.lateTexts = {{"XML:com.adobe.xmp", packet}};
    const Bytes file = writeFixture(fixture);

    for (const bool withPixels : {false, true}) {
        const DecodedPhoto photo = decodePng(file, withPixels);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.exif, fixture.exif);
        EXPECT_EQ(photo.xmp, packet);
        EXPECT_EQ(photo.pixels.empty(), !withPixels);
    }

    fixture.exif.clear();
    EXPECT_EQ(makeOf(decodePng(writeFixture(fixture), false).exif), "FromText");
}

TEST(PngReader, RefusesDamagedFilesWithAReasonAndPrintsNothing) {
    PngFixture fixture;
    fixture.samples = rgbGradient();
    fixture.texts = {{"Comment", "a note"}};
    const Bytes good = writeFixture(fixture);
    const std::size_t idat = chunkAt(good, "IDAT");
    const std::size_t idatLength = bigEndian32(good, idat);

    Bytes idatCrc = good;
    idatCrc[idat + 8 + idatLength / 2] ^= 0x10;
    Bytes textCrc = good;
    textCrc[chunkAt(good, "zTXt") + 10] ^= 0x01;
    Bytes badDeflate = good; // a valid chunk whose compressed data is damaged
    std::fill(badDeflate.begin() + static_cast<long>(idat + 8 + 2),
              badDeflate.begin() + static_cast<long>(idat + 8 + idatLength / 2), 0xFF);
    fixCrc(badDeflate, idat);
    Bytes shortData = good; // the image data stops a third of the way
    {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(idat + 8 + idatLength / 3));
        putBigEndian32(cut, idat, idatLength / 3);
        cut.resize(cut.size() + 4);
        fixCrc(cut, idat);
        cut.insert(cut.end(), good.end() - 12, good.end()); // IEND
        shortData = cut;
    }

    Bytes extraData = good; // the header declares fewer rows than the compressed data holds
    putBigEndian32(extraData, 20, 40);
    fixCrc(extraData, 8);

    const struct {
        const char* name;
        Bytes file;
        bool headerFails; // also when only the header is read
    } cases[] = {
        {"empty", {}, true},
        {"signature only", Bytes(good.begin(), good.begin() + 8), true},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20), true},
        {"cut in the image data", Bytes(good.begin(), good.begin() + static_cast<long>(idat + 40)),
         false},
        {"no end chunk", Bytes(good.begin(), good.end() - 12), false},
        {"CRC error in the image data", idatCrc, false},
        {"CRC error in a text chunk", textCrc, true},
        {"damaged compressed data", badDeflate, false},
        {"too little image data", shortData, false},
        {"more image data than rows", extraData, false},
        {"JPEG bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, true},
    };
    for (const auto& c : cases) {
        for (const bool withPixels : {false, true}) {
            if (!withPixels && !c.headerFails) {
                continue;
            }
            testing::internal::CaptureStderr();
            const DecodedPhoto photo = decodePng(c.file, withPixels);
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(photo.ok()) << c.name;
            EXPECT_THAT(photo.error, StartsWith("damaged image data (")) << c.name;
            EXPECT_TRUE(photo.pixels.empty()) << c.name;
            EXPECT_EQ(printed, "") << c.name;
        }
    }
}

TEST(PngReader, RefusesAHugeDeclaredCanvasBeforeDecoding) {
    const Bytes good = encoded(rgbGradient());
    for (const std::uint32_t side : {20000u, 60000u, 0x7FFFFFFFu}) {
        Bytes crafted = good;
        putBigEndian32(crafted, 16, side);
        putBigEndian32(crafted, 20, side);
        fixCrc(crafted, 8);
        for (const bool withPixels : {false, true}) {
            const DecodedPhoto photo = decodePng(crafted, withPixels);
            EXPECT_EQ(photo.error,
                      implausibleSizeProblem(side, side, static_cast<long long>(crafted.size())));
            EXPECT_FALSE(photo.error.empty());
            EXPECT_TRUE(photo.pixels.empty());
        }
    }
}

} // namespace
} // namespace lumivo::codecs
