// A 24-megapixel 16-bit TIFF through lumivo-cli's export, kept at 16 bits
// against the same photo's 8-bit export, in one process (TIFF out; default
// settings with and without the contrast step, and a record whose manual
// adjustments are on).
//
//   bench_deep_export                      run the benchmarks (makes the photo first)
//   bench_deep_export --make-photo PATH    only write the 6000 x 4000 16-bit TIFF
// bench/deep-vs-8bit adds the peak memory of each through lumivo-cli.
#include "cli/PhotoJob.h"
#include "cli/RunSettings.h"
#include "imagefiles/codecs/CodecTable.h"
#include "platform/TempDirectory.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace lumivo;

// Photo-like 16-bit RGB: smooth gradients, soft shapes and fine grain.
void makePhoto(const std::string& path, int width = 6000, int height = 4000) {
    cv::Mat rgb(height, width, CV_32FC3);
    for (int y = 0; y < height; ++y) {
        auto* row = rgb.ptr<cv::Vec3f>(y);
        for (int x = 0; x < width; ++x) {
            row[x] = cv::Vec3f(static_cast<float>(x) / width * 0.7f + 0.1f,
                               static_cast<float>(y) / height * 0.6f + 0.2f,
                               static_cast<float>(((x / 97) ^ (y / 61)) % 2) * 0.2f + 0.3f);
        }
    }
    cv::RNG rng(7);
    for (int i = 0; i < 200; ++i) {
        cv::circle(rgb, {rng.uniform(0, width), rng.uniform(0, height)}, rng.uniform(20, 400),
                   cv::Scalar(rng.uniform(0.0, 1.0), rng.uniform(0.0, 1.0), rng.uniform(0.0, 1.0)),
                   -1);
    }
    cv::GaussianBlur(rgb, rgb, {0, 0}, 1.5);
    cv::Mat grain(height, width, CV_32FC3);
    rng.fill(grain, cv::RNG::NORMAL, 0.0, 0.01);
    rgb += grain;
    codecs::EncodeRequest request;
    rgb.convertTo(request.pixels, CV_16U, 65535.0);
    codecs::Bytes file;
    if (!codecs::encodeAs(ImageFileFormat::TIFF, request, file).empty()) {
        std::abort();
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

const std::string& photo() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::path(temporaryDirectory()) / "deep24mp.tiff").string();
        makePhoto(p);
        return p;
    }();
    return path;
}

// Manual adjustments as a photo might get them: global filters (one of them a
// neighbourhood filter), a colour band and the vignette.
const std::vector<std::pair<std::string, std::string>> kAdjustments = {
    {"contrastAmmount", "15"}, {"exposureAmmount", "5"},   {"saturateAmmount", "60"},
    {"tempAmount", "10"},      {"sharpnessAmmount", "20"}, {"redColorAmmountSaturation", "30"},
    {"vignetteAmount", "30"}};

void exportRun(benchmark::State& state, bool keepDeep, bool contrast, bool adjusted = false) {
    cli::CliOptions options;
    options.contrast = contrast;
    if (adjusted) {
        options.sets = kAdjustments;
    }
    const cli::RunSettings settings = cli::buildRunSettings(options);
    const std::string out =
        (std::filesystem::path(temporaryDirectory()) / "deep-out.tiff").string();
    for (auto _ : state) {
        const cli::JobOutcome outcome = cli::enhancePhoto(
            photo(), out, "tiff", settings, {.overwrite = true, .keepDeep = keepDeep});
        if (!outcome.ok) {
            state.SkipWithError(outcome.error.c_str());
            return;
        }
    }
    state.counters["MP"] = 24.0;
}

void BM_Export16(benchmark::State& state) {
    exportRun(state, true, false);
}
void BM_Export8(benchmark::State& state) {
    exportRun(state, false, false);
}
void BM_Export16Contrast(benchmark::State& state) {
    exportRun(state, true, true);
}
void BM_Export8Contrast(benchmark::State& state) {
    exportRun(state, false, true);
}

void BM_Export16Adjusted(benchmark::State& state) {
    exportRun(state, true, false, true);
}
void BM_Export8Adjusted(benchmark::State& state) {
    exportRun(state, false, false, true);
}

BENCHMARK(BM_Export8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export16)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export8Contrast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Export16Contrast)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Export8Adjusted)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export16Adjusted)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-photo") == 0) {
        makePhoto(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    photo(); // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
