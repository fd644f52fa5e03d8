// customEnhanceImageWithPresetObject on a 1.5-megapixel preview and a 24-megapixel photo:
// (a) a record at its defaults, (b) the twelve global adjustments set, (c) the eighteen
// colour bands plus glow and vignette. "OneCopy" is the cost of copying the picture once
// into fresh memory, the yardstick for (a). Time is wall-clock; CPU is the whole process's
// (both cores), so on an otherwise idle machine wall time is about CPU / 2 for the
// parallel parts.
#include "model/SettingObject.h"
#include "pipeline/CustomEnhance.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace {

using lumivo::BoxedValue;
using lumivo::PictureRef;
using lumivo::SettingField;
using lumivo::SettingObject;

// The benchmark photo, resampled to the wanted size, as an opaque RGBA picture.
PictureRef photo(int width, int height) {
    cv::Mat bgr = cv::imread(LUMIVO_RESOURCES "/testImage.png", cv::IMREAD_COLOR);
    if (bgr.empty()) {
        bgr = cv::Mat(900, 1440, CV_8UC3);
        cv::randu(bgr, cv::Scalar::all(0), cv::Scalar::all(255));
    }
    cv::Mat sized, rgba;
    cv::resize(bgr, sized, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    cv::cvtColor(sized, rgba, cv::COLOR_BGR2RGBA);
    return lumivo::makePicture(rgba);
}

const PictureRef& picture(int megapixels) {
    if (megapixels >= 24) {
        static const PictureRef full = photo(6000, 4000);
        return full;
    }
    static const PictureRef preview = photo(1500, 1000);
    return preview;
}

// The first filter call of a process probes for OpenCL (a few hundred milliseconds, once);
// keep that out of the figures.
void warmUp() {
    static const bool done = [] {
        SettingObject record;
        record.setField(SettingField::softnessAmmount, BoxedValue::ofFloat(50.0f));
        lumivo::customEnhanceImageWithPresetObject(photo(64, 48), record);
        return true;
    }();
    (void)done;
}

void set(SettingObject& r, SettingField f, float v) {
    r.setField(f, BoxedValue::ofFloat(v));
}

SettingObject globals() {
    using F = SettingField;
    SettingObject r;
    set(r, F::contrastAmmount, 20);
    set(r, F::highlightAmmount, 80);
    set(r, F::shadowAmmount, 30);
    set(r, F::brightnessAmmount, 20);
    set(r, F::exposureAmmount, 5);
    set(r, F::sharpnessAmmount, 30);
    set(r, F::softnessAmmount, 10);
    set(r, F::tempAmount, 20);
    set(r, F::tintAmount, 10);
    set(r, F::vibranceAmmount, 30);
    set(r, F::gammaAmount, 5);
    set(r, F::hueAmmount, 20);
    set(r, F::saturateAmmount, 60);
    set(r, F::denoiseAmmount, 20);
    return r;
}

SettingObject bandsGlowVignette() {
    using F = SettingField;
    SettingObject r;
    const F bands[] = {F::redColorAmmountHue,         F::greenColorAmmountHue,
                       F::blueColorAmmountHue,        F::yellowColorAmmountHue,
                       F::cyanColorAmmountHue,        F::violetColorAmmountHue,
                       F::redColorAmmountSaturation,  F::greenColorAmmountSaturation,
                       F::blueColorAmmountSaturation, F::yellowColorAmmountSaturation,
                       F::cyanColorAmmountSaturation, F::violetColorAmmountSaturation,
                       F::redColorAmmountLuminance,   F::greenColorAmmountLuminance,
                       F::blueColorAmmountLuminance,  F::yellowColorAmmountLuminance,
                       F::cyanColorAmmountLuminance,  F::violetColorAmmountLuminance};
    float amount = 30;
    for (F f : bands) {
        set(r, f, amount);
        amount = -amount;
    }
    set(r, F::glowAmmount, 40);
    set(r, F::vignetteAmount, 40);
    set(r, F::vignetteSizeAmmount, 80);
    return r;
}

void run(benchmark::State& state, const SettingObject& record) {
    const PictureRef& src = picture(static_cast<int>(state.range(0)));
    warmUp();
    // One untimed call: the first render of a size maps its scratch buffers.
    benchmark::DoNotOptimize(lumivo::customEnhanceImageWithPresetObject(src, record));
    for (auto _ : state) {
        PictureRef out = lumivo::customEnhanceImageWithPresetObject(src, record);
        benchmark::DoNotOptimize(out);
    }
}

void OneCopy(benchmark::State& state) {
    const PictureRef& src = picture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cv::Mat copy = src->pixels().clone();
        benchmark::DoNotOptimize(copy.data);
    }
}

void Defaults(benchmark::State& state) {
    run(state, SettingObject());
}
void TwelveGlobals(benchmark::State& state) {
    run(state, globals());
}
void BandsGlowVignette(benchmark::State& state) {
    run(state, bandsGlowVignette());
}

// One global adjustment at a time on the preview, to see where the time of (b) goes.
void OneGlobal(benchmark::State& state) {
    const SettingObject all = globals();
    const SettingField field = static_cast<SettingField>(state.range(0));
    SettingObject record;
    record.setField(field, all.field(field));
    state.SetLabel(std::string(lumivo::settingFieldName(field)));
    const PictureRef& src = picture(1);
    warmUp();
    benchmark::DoNotOptimize(lumivo::customEnhanceImageWithPresetObject(src, record));
    for (auto _ : state) {
        PictureRef out = lumivo::customEnhanceImageWithPresetObject(src, record);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(OneGlobal)
    ->DenseRange(static_cast<int>(SettingField::softnessAmmount),
                 static_cast<int>(SettingField::saturateAmmount))
    ->Arg(static_cast<int>(SettingField::denoiseAmmount))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Argument: megapixels (1 stands for the 1.5-megapixel preview).
#define LUMIVO_SIZES                                                                               \
    ->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
BENCHMARK(OneCopy) LUMIVO_SIZES;
BENCHMARK(Defaults) LUMIVO_SIZES;
BENCHMARK(TwelveGlobals) LUMIVO_SIZES;
BENCHMARK(BandsGlowVignette) LUMIVO_SIZES;

} // namespace

BENCHMARK_MAIN();
