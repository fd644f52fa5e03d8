// Speed of the two engine entry points on photo-like pictures of 1, 12 and 24
// megapixels, whole calls and split into reading, pixel work and writing, and
// the line-by-line version for comparison.
//
// The pictures are the bundled benchmark photo scaled up, written once into a
// scratch folder (LUMIVO_BENCH_DIR, or the system's temporary folder).
#include "OpenCvHdr.h"
#include "engine/EnhanceInMemory.h"
#include "engine/Retinex.h"
#include "engine/SprayWalk.h"
#include "engine/enhance.h"
#include "tests/engine/reference/ReferenceEngine.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path benchFolder() {
    const char* configured = std::getenv("LUMIVO_BENCH_DIR");
    fs::path folder = configured != nullptr ? fs::path(configured)
                                            : fs::temp_directory_path() / "lumivo-bench-engine";
    fs::create_directories(folder);
    return folder;
}

cv::Size sizeFor(int megapixels) {
    // 3:2 pictures of the requested size.
    const double width = std::sqrt(megapixels * 1e6 * 1.5);
    return {static_cast<int>(std::lround(width)), static_cast<int>(std::lround(width / 1.5))};
}

// Path of the photo-like input PNG of the given size, made on first use.
const std::string& inputPicture(int megapixels) {
    static std::map<int, std::string> made;
    auto found = made.find(megapixels);
    if (found != made.end())
        return found->second;
    const fs::path path = benchFolder() / ("photo-" + std::to_string(megapixels) + "mp.png");
    const cv::Size size = sizeFor(megapixels);
    cv::Mat existing =
        fs::exists(path) ? cv::imread(path.string(), cv::IMREAD_UNCHANGED) : cv::Mat();
    if (existing.size() != size) {
        cv::Mat photo = cv::imread(LUMIVO_RESOURCES "/testImage.png", cv::IMREAD_COLOR);
        cv::Mat scaled;
        cv::resize(photo, scaled, size, 0, 0, cv::INTER_CUBIC);
        cv::imwrite(path.string(), scaled);
    }
    return made.emplace(megapixels, path.string()).first->second;
}

std::string outputPath(const char* name) {
    return (benchFolder() / name).string();
}

void reportRate(benchmark::State& state, int megapixels) {
    const cv::Size size = sizeFor(megapixels);
    state.counters["MP/s"] =
        benchmark::Counter(size.area() * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

// Whole calls, file to file.

void BM_Hdr(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const std::string in = inputPicture(mp), out = outputPath("hdr.png");
    for (auto _ : state)
        applyHDRalgoUsingOpenCv(in.c_str(), out.c_str(), 1, 1);
    reportRate(state, mp);
}

void BM_Contrast(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const std::string in = inputPicture(mp), out = outputPath("contrast.png");
    for (auto _ : state)
        applySlrmsr(in.c_str(), out.c_str(), 0);
    reportRate(state, mp);
}

// As the editor runs them: HDR, then the contrast enhancement in place.
void BM_HdrThenContrast(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const std::string in = inputPicture(mp), out = outputPath("both.png");
    for (auto _ : state) {
        applyHDRalgoUsingOpenCv(in.c_str(), out.c_str(), 1, 1);
        applySlrmsr(out.c_str(), out.c_str(), 0);
    }
    reportRate(state, mp);
}

void BM_ReferenceContrast(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const std::string in = inputPicture(mp), out = outputPath("reference.png");
    for (auto _ : state)
        lumivo::reference::applySlrmsr(in.c_str(), out.c_str(), 0);
    reportRate(state, mp);
}

// The split of one call: reading, pixel work, writing.

void BM_ReadForHdr(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const std::string in = inputPicture(mp);
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imread(in, cv::IMREAD_COLOR));
    reportRate(state, mp);
}

void BM_ReadForContrast(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const std::string in = inputPicture(mp);
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::imread(in, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR));
    reportRate(state, mp);
}

void BM_PixelsHdr(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const cv::Mat picture = cv::imread(inputPicture(mp), cv::IMREAD_COLOR);
    for (auto _ : state) {
        const cv::Mat result = openCvHdr(picture);
        benchmark::DoNotOptimize(result.data);
    }
    reportRate(state, mp);
}

void BM_PixelsContrast(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const cv::Mat picture = cv::imread(inputPicture(mp), cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
    for (auto _ : state) {
        cv::Mat enhanced, result;
        lumivo::Adjust(picture, enhanced, 4, 0.55, 25, 5, 255.0);
        enhanced.convertTo(result, CV_8U);
        benchmark::DoNotOptimize(result.data);
    }
    reportRate(state, mp);
}

// Processor time of the whole process (all threads), in seconds.
double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The contrast step in memory, as the editor and lumivo-cli call it, timed
// against the OpenCV yardstick on the same picture in the same iteration:
// "MP/s" is the contrast step's rate, "yardstick MP/s" OpenCV's, and
// "x yardstick" the contrast step's time over OpenCV's, a ratio that holds on
// a busy machine; "cpu x yardstick" is the same ratio of processor time (all
// threads), which other processes' load disturbs least.
void BM_ContrastStepVsOpenCv(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int mp = static_cast<int>(state.range(0));
    const cv::Mat picture = cv::imread(inputPicture(mp), cv::IMREAD_COLOR);
    double contrastSeconds = 0, openCvSeconds = 0, contrastCpu = 0, openCvCpu = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const auto t0 = Clock::now();
        const cv::Mat yardstick = openCvHdr(picture);
        const auto t1 = Clock::now();
        const double c1 = processSeconds();
        const cv::Mat enhanced = lumivo::contrastEnhancement(picture, 0);
        const auto t2 = Clock::now();
        const double c2 = processSeconds();
        benchmark::DoNotOptimize(yardstick.data);
        benchmark::DoNotOptimize(enhanced.data);
        const double contrast = std::chrono::duration<double>(t2 - t1).count();
        openCvSeconds += std::chrono::duration<double>(t1 - t0).count();
        contrastSeconds += contrast;
        openCvCpu += c1 - c0;
        contrastCpu += c2 - c1;
        state.SetIterationTime(contrast);
    }
    const double pixels = picture.total() * 1e-6 * state.iterations();
    state.counters["MP/s"] = pixels / contrastSeconds;
    state.counters["yardstick MP/s"] = pixels / openCvSeconds;
    state.counters["x yardstick"] = contrastSeconds / openCvSeconds;
    state.counters["cpu x yardstick"] = contrastCpu / openCvCpu;
}

// The contrast step on the editor's largest preview cut (1500 x 1190, 8-bit),
// as the editor's preview calls it; the argument is the number of OpenCV
// threads (0: OpenCV's default). "cpu ms" is the processor time of the whole
// process (all threads) per call.
void BM_ContrastStepPreviewCut(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int before = cv::getNumThreads();
    if (threads > 0)
        cv::setNumThreads(threads);
    cv::Mat photo = cv::imread(LUMIVO_RESOURCES "/testImage.png", cv::IMREAD_COLOR);
    cv::Mat picture;
    cv::resize(photo, picture, cv::Size(1500, 1190), 0, 0, cv::INTER_CUBIC);
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = processSeconds();
        const cv::Mat enhanced = lumivo::contrastEnhancement(picture, 0);
        cpu += processSeconds() - c0;
        benchmark::DoNotOptimize(enhanced.data);
    }
    state.counters["cpu ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
    cv::setNumThreads(before);
}

// The serial part alone: the spray walk over the whole picture, in bands.
void BM_SprayWalk(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const cv::Size size = sizeFor(mp);
    for (auto _ : state) {
        lumivo::SprayWalk walk(size.height, size.width, 1, 4, 1.0, 32LL * size.width);
        for (int y = 0; y < size.height; y += 32)
            walk.walk(static_cast<long long>(y) * size.width,
                      static_cast<long long>(std::min(size.height, y + 32)) * size.width);
        benchmark::DoNotOptimize(walk.points(0));
    }
    reportRate(state, mp);
}

void BM_Write(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(0));
    const cv::Mat picture = cv::imread(inputPicture(mp), cv::IMREAD_COLOR);
    const std::string out = outputPath("written.png");
    for (auto _ : state)
        cv::imwrite(out, picture);
    reportRate(state, mp);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void heavySizes(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

} // namespace

BENCHMARK(BM_Hdr)->Apply(sizes);
BENCHMARK(BM_Contrast)->Apply(heavySizes);
BENCHMARK(BM_HdrThenContrast)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReferenceContrast)
    ->Arg(1)
    ->Arg(12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ReadForHdr)->Apply(sizes);
BENCHMARK(BM_ReadForContrast)->Apply(sizes);
BENCHMARK(BM_PixelsHdr)->Apply(sizes);
BENCHMARK(BM_PixelsContrast)->Apply(heavySizes);
BENCHMARK(BM_ContrastStepVsOpenCv)
    ->Arg(12)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ContrastStepPreviewCut)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_SprayWalk)->Apply(heavySizes);
BENCHMARK(BM_Write)->Apply(sizes);

BENCHMARK_MAIN();
