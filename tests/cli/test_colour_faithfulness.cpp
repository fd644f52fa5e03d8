// Colour travels with the photo: a tagged photo written in any format looks
// the same through the output's own profile as the input through its own.
//
// Each input is made here from a picture of colour patches inside the sRGB
// gamut (so that outputs without a profile, converted to sRGB, lose nothing),
// tagged with a wide-gamut profile, by an independent writer or the format's
// own tools. Both files are read into L*a*b* through their profiles with
// lcms2 and compared as means of 8 x 8 blocks, so that lossy re-encoding and
// dithering average out. A dropped profile shows as a ΔE of about 10 here.
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/CodecTable.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <opencv2/imgproc.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

constexpr Chromaticities kAdobeRgbPrimaries = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};

const IccBytes& displayP3() {
    static const IccBytes icc =
        rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    return icc;
}

const IccBytes& adobeRgb() {
    static const IccBytes icc =
        rgbProfile(kAdobeRgbPrimaries, {ToneCurve::Kind::Gamma, 563.0 / 256.0}, "Adobe RGB");
    return icc;
}

// 32 x 32 patches of saturated and pale colours inside sRGB, as 8-bit sRGB.
// (Lossy formats halve the colour resolution: the edges between patches of
// unrelated colours blur by a pixel, which larger patches keep to a few blocks.)
cv::Mat srgbPatches(int width, int height) {
    constexpr int kPatch = 32;
    cv::Mat rgb(height, width, CV_8UC3);
    cv::RNG rng(7);
    for (int y = 0; y < height; y += kPatch) {
        for (int x = 0; x < width; x += kPatch) {
            const cv::Scalar colour(rng.uniform(15, 240), rng.uniform(15, 240),
                                    rng.uniform(15, 240));
            rgb(cv::Rect(x, y, std::min(kPatch, width - x), std::min(kPatch, height - y)))
                .setTo(colour);
        }
    }
    return rgb;
}

bool toolExists(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int runCommand(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

codecs::DecodedPhoto decodeFile(const std::string& path) {
    const std::string bytes = fixtures::readBytes(path);
    const codecs::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const codecs::Reader* reader = codecs::readerForContent(view);
    if (!reader) {
        codecs::DecodedPhoto none;
        none.error = "no reader";
        return none;
    }
    return reader->decode(view, true);
}

// The picture in L*a*b* (float, D50) through `icc` (sRGB when empty).
cv::Mat toLab(const cv::Mat& pixels, const IccBytes& icc) {
    cv::Mat rgb;
    switch (pixels.channels()) {
    case 1:
        cv::cvtColor(pixels, rgb, cv::COLOR_GRAY2RGB);
        break;
    case 4:
        cv::cvtColor(pixels, rgb, cv::COLOR_RGBA2RGB);
        break;
    default:
        rgb = pixels.clone();
    }
    if (rgb.depth() == CV_16U) {
        rgb.convertTo(rgb, CV_8U, 1.0 / 257.0);
    }
    const IccBytes& from = icc.empty() ? srgbProfile() : icc;
    cmsHPROFILE source = cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_RGB_8, lab, TYPE_Lab_FLT, INTENT_RELATIVE_COLORIMETRIC, 0);
    cv::Mat out(rgb.rows, rgb.cols, CV_32FC3);
    if (transform) {
        for (int y = 0; y < rgb.rows; ++y) {
            cmsDoTransform(transform, rgb.ptr(y), out.ptr(y), cmsUInt32Number(rgb.cols));
        }
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(lab);
    if (source) {
        cmsCloseProfile(source);
    }
    return transform ? out : cv::Mat();
}

// The 95th percentile of ΔE76 between the 8 x 8 block means of two Lab pictures.
double blockDeltaE95(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat ma, mb;
    const cv::Size blocks(a.cols / 8, a.rows / 8);
    cv::resize(a(cv::Rect(0, 0, blocks.width * 8, blocks.height * 8)), ma, blocks, 0, 0,
               cv::INTER_AREA);
    cv::resize(b(cv::Rect(0, 0, blocks.width * 8, blocks.height * 8)), mb, blocks, 0, 0,
               cv::INTER_AREA);
    std::vector<double> deltas;
    for (int y = 0; y < blocks.height; ++y) {
        for (int x = 0; x < blocks.width; ++x) {
            deltas.push_back(cv::norm(ma.at<cv::Vec3f>(y, x) - mb.at<cv::Vec3f>(y, x)));
        }
    }
    std::sort(deltas.begin(), deltas.end());
    return deltas[std::min(deltas.size() - 1, deltas.size() * 95 / 100)];
}

class ColourFaithfulness : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.path();
        ASSERT_EQ(::mkdir((root_ / "runtime").c_str(), 0700), 0);
        srgb_ = srgbPatches(384, 256);
    }

    // The sRGB patches re-expressed in `icc`'s own values.
    cv::Mat inProfile(const IccBytes& icc) const {
        cv::Mat pixels = srgb_.clone();
        EXPECT_EQ(convertPixels(pixels, srgbProfile(), icc), "");
        return pixels;
    }

    // A PNG or JPEG tagged with `icc`, written by the independent writer.
    std::string tagged(const std::string& name, const IccBytes& icc) const {
        const std::string path = (root_ / name).string();
        const cv::Mat pixels = inProfile(icc);
        auto out = OIIO::ImageOutput::create(path);
        OIIO::ImageSpec layout(pixels.cols, pixels.rows, 3, OIIO::TypeDesc::UINT8);
        layout.attribute("ICCProfile", OIIO::TypeDesc(OIIO::TypeDesc::UINT8, int(icc.size())),
                         icc.data());
        layout.attribute("Compression", "jpeg:95");
        EXPECT_TRUE(out && out->open(path, layout) &&
                    out->write_image(OIIO::TypeDesc::UINT8, pixels.data) && out->close());
        return path;
    }

    // The photo `name` as the format's own tool makes it from `png`: `tool`
    // is the command with {in} and {out} for the two paths.
    std::string byTool(const std::string& name, std::string tool, const std::string& png) {
        const std::string path = (root_ / name).string();
        tool.replace(tool.find("{in}"), 4, "'" + png + "'");
        tool.replace(tool.find("{out}"), 5, "'" + path + "'");
        EXPECT_EQ(runCommand(tool + " >/dev/null 2>&1 && test -s '" + path + "'"), 0) << tool;
        return path;
    }

    int cli(const std::string& input, const std::string& output) const {
        return runCommand("env XDG_RUNTIME_DIR='" + (root_ / "runtime").string() + "' '" +
                          LUMIVO_CLI_PATH + "' --no-enhance --overwrite -q 0.95 -o '" + output +
                          "' '" + input + "' >/dev/null 2>&1");
    }

    test::TempFolder folder_{"lumivo-colour"};
    fs::path root_;
    cv::Mat srgb_;
};

TEST_F(ColourFaithfulness, EveryOutputShowsTheColoursOfEveryTaggedInput) {
    for (const char* tool : {"heif-enc", "cjxl"}) {
        if (!toolExists(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const std::string p3Png = tagged("p3.png", displayP3());
    const std::string plainPng = (root_ / "plain.png").string();
    fixtures::writePixels(plainPng, inProfile(displayP3()));
    struct Input {
        std::string path;
        std::string what;
    };
    const std::vector<Input> inputs = {
        {tagged("p3.jpg", displayP3()), "Display P3 JPEG"},
        {tagged("adobe.jpg", adobeRgb()), "Adobe RGB JPEG"},
        {p3Png, "Display P3 PNG (iCCP)"},
        {byTool("p3.heic", "heif-enc -q 95 -o {out} {in}", p3Png), "Display P3 HEIC"},
        {byTool("p3.avif", "heif-enc -A -q 95 -o {out} {in}", p3Png), "Display P3 AVIF"},
        {byTool("nclx.avif", "heif-enc -A -q 95 -o {out} {in}", plainPng), "nclx-only AVIF"},
        {byTool("p3.jxl", "cjxl -d 0.5 {in} {out}", p3Png), "Display P3 JPEG XL"},
    };
    for (const Input& input : inputs) {
        const codecs::DecodedPhoto in = decodeFile(input.path);
        ASSERT_TRUE(in.ok()) << input.what << ": " << in.error;
        const cv::Mat inLab = toLab(in.pixels, in.icc);
        ASSERT_FALSE(inLab.empty()) << input.what;
        for (const SaveFormat& format : kSaveFormats) {
            SCOPED_TRACE(input.what + " as " + std::string(format.name));
            const std::string output = (root_ / ("out." + std::string(format.extension))).string();
            ASSERT_EQ(cli(input.path, output), 0);
            const codecs::DecodedPhoto out = decodeFile(output);
            ASSERT_TRUE(out.ok()) << out.error;
            EXPECT_EQ(out.icc.empty(), !format.carriesProfile);
            const cv::Mat outLab = toLab(out.pixels, out.icc);
            ASSERT_FALSE(outLab.empty());
            // Lossless outputs: only rounding (and, without a profile, the sRGB conversion).
            const double limit = format.lossy || format.format == ImageFileFormat::GIF ? 5.0 : 2.0;
            EXPECT_LE(blockDeltaE95(inLab, outLab), limit);
        }
    }
}

// The same check can fail: an input read without its profile is far off.
TEST_F(ColourFaithfulness, ADroppedProfileIsSeen) {
    const std::string p3 = tagged("p3.png", displayP3());
    const codecs::DecodedPhoto in = decodeFile(p3);
    ASSERT_TRUE(in.ok()) << in.error;
    EXPECT_GT(blockDeltaE95(toLab(in.pixels, in.icc), toLab(in.pixels, {})), 5.0);
}

} // namespace
} // namespace lumivo
