// lumivo-cli on a 24-megapixel JPEG: the whole run of one photo, and its parts
// measured alone (decode, engine, adjustments, encode).
//
//   bench_cli                       run the benchmarks (makes the photo first)
//   bench_cli --make-photo PATH [WIDTH HEIGHT]
//                                   only write the test photo (6000 x 4000
//                                   unless a size is given) to PATH
#include "cli/PhotoJob.h"
#include "cli/RunSettings.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/CustomEnhance.h"
#include "pipeline/EngineRun.h"
#include "pipeline/EnhanceSteps.h"
#include "platform/TempDirectory.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using namespace lumivo;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like JPEG (gradients, shapes, grain) with camera metadata, 6000 x 4000
// unless told otherwise. The shapes scale with the picture, so every size has
// the same look and about the same compressed bytes per pixel.
void makePhoto(const std::string& path, int width = kWidth, int height = kHeight) {
    const double scale = width / 6000.0;
    cv::Mat rgb(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = rgb.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(x * 200 / width + (y / 50 % 2) * 20),
                               cv::saturate_cast<uchar>(y * 180 / height + 40),
                               cv::saturate_cast<uchar>(((x / 97) ^ (y / 61)) % 2 * 60 + 80));
        }
    }
    cv::RNG rng(7);
    for (int i = 0; i < 200; ++i) {
        cv::circle(rgb, {rng.uniform(0, width), rng.uniform(0, height)},
                   std::max(1, static_cast<int>(rng.uniform(20, 400) * scale)),
                   cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)), -1);
    }
    cv::GaussianBlur(rgb, rgb, {0, 0}, 1.5);
    cv::Mat grain(height, width, CV_8UC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 6);
    cv::add(rgb, grain, rgb);
    fixtures::writePixels(path, rgb, 300.0f);
    fixtures::addCameraMetadata(path, {.orientation = 1, .thumbnail = true});
}

struct Files {
    std::string dir;
    std::string photo;
    std::string output;

    Files() {
        dir = temporaryDirectory() + "bench-cli";
        std::filesystem::create_directories(dir);
        photo = dir + "/photo24mp.jpg";
        output = dir + "/out.jpg";
        // Made under another name and renamed, so an interrupted run leaves no half photo.
        if (!std::filesystem::exists(photo)) {
            makePhoto(photo + ".making.jpg");
            std::filesystem::rename(photo + ".making.jpg", photo);
        }
    }
};

const Files& files() {
    static const Files f;
    return f;
}

void BM_Decode(benchmark::State& state) {
    for (auto _ : state) {
        DecodeResult r = decodeUprightPicture(files().photo);
        benchmark::DoNotOptimize(r.picture);
    }
}

void engine(benchmark::State& state, bool contrast) {
    const PictureRef picture = decodeUprightPicture(files().photo).picture;
    // The editor's load values: amount 15, colour on.
    const EngineSwitches switches = engineSwitchesFor(15.0f, true, contrast);
    for (auto _ : state) {
        PictureRef out = getHDROfImage(picture, switches);
        benchmark::DoNotOptimize(out);
    }
}

void BM_EngineHdr(benchmark::State& state) {
    engine(state, false);
}
void BM_EngineHdrContrast(benchmark::State& state) {
    engine(state, true);
}

void BM_Pipeline(benchmark::State& state) {
    const PictureRef picture = decodeUprightPicture(files().photo).picture;
    const SettingObject record = cli::loadValuesRecord();
    for (auto _ : state) {
        PictureRef out = customEnhanceImageWithPresetObject(picture, record);
        benchmark::DoNotOptimize(out);
    }
}

void BM_Encode(benchmark::State& state) {
    const PictureRef picture = decodeUprightPicture(files().photo).picture;
    const PhotoFile source(files().photo);
    for (auto _ : state) {
        WriteResult r = saveEnhancedImage(picture, files().output, "jpeg", source, {});
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
        }
    }
}

void wholeRun(benchmark::State& state, bool contrast) {
    cli::CliOptions options;
    options.contrast = contrast;
    const cli::RunSettings settings = cli::buildRunSettings(options);
    for (auto _ : state) {
        const cli::JobOutcome r =
            cli::enhancePhoto(files().photo, files().output, "jpeg", settings, {.overwrite = true});
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
        }
    }
}

void BM_WholeRun(benchmark::State& state) {
    wholeRun(state, false);
}
void BM_WholeRunContrast(benchmark::State& state) {
    wholeRun(state, true);
}

#define LUMIVO_SLOW(bm) BENCHMARK(bm)->Unit(benchmark::kMillisecond)->Iterations(1)
LUMIVO_SLOW(BM_Decode);
LUMIVO_SLOW(BM_EngineHdr);
LUMIVO_SLOW(BM_Pipeline);
LUMIVO_SLOW(BM_Encode);
LUMIVO_SLOW(BM_WholeRun);
LUMIVO_SLOW(BM_EngineHdrContrast);
LUMIVO_SLOW(BM_WholeRunContrast);

} // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--make-photo") == 0) {
        if (argc == 3) {
            makePhoto(argv[2]);
            return 0;
        }
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        if (width < 16 || height < 16 || width > 30000 || height > 30000) {
            std::fprintf(stderr, "bench_cli: a photo size from 16 to 30000 pixels a side\n");
            return 2;
        }
        makePhoto(argv[2], width, height);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    files(); // make the photo before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
