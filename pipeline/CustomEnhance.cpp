#include "pipeline/CustomEnhance.h"

#include "imagefiles/PictureHelpers.h"
#include "pipeline/FilterGraph.h"
#include "pipeline/GlowVignette.h"

namespace lumivo {

namespace {

float amountOf(const SettingObject& record, SettingField field) {
    return floatValue(record.field(field));
}

// 32-bit float of a value computed in double precision.
float f32(double v) {
    return static_cast<float>(v);
}

constexpr ColorBand kBandOrder[] = {ColorBand::Red,    ColorBand::Green, ColorBand::Blue,
                                    ColorBand::Yellow, ColorBand::Cyan,  ColorBand::Violet};

constexpr SettingField kHueFields[] = {
    SettingField::redColorAmmountHue,  SettingField::greenColorAmmountHue,
    SettingField::blueColorAmmountHue, SettingField::yellowColorAmmountHue,
    SettingField::cyanColorAmmountHue, SettingField::violetColorAmmountHue};
constexpr SettingField kSaturationFields[] = {
    SettingField::redColorAmmountSaturation,  SettingField::greenColorAmmountSaturation,
    SettingField::blueColorAmmountSaturation, SettingField::yellowColorAmmountSaturation,
    SettingField::cyanColorAmmountSaturation, SettingField::violetColorAmmountSaturation};
constexpr SettingField kLuminanceFields[] = {
    SettingField::redColorAmmountLuminance,  SettingField::greenColorAmmountLuminance,
    SettingField::blueColorAmmountLuminance, SettingField::yellowColorAmmountLuminance,
    SettingField::cyanColorAmmountLuminance, SettingField::violetColorAmmountLuminance};

// The steps after the global filters, in order: colour bands, glow, vignette. `Image` is a
// picture or 16-bit pixels; each step has a form for both.
template <class Image> Image finishChain(const EnhancePlan& plan, Image working) {
    for (const EnhancePlan::Band& band : plan.bands) {
        switch (band.operation) {
        case EnhancePlan::BandOperation::Hue:
            working = hueAdjustWithColor(working, band.band, band.amount);
            break;
        case EnhancePlan::BandOperation::Saturation:
            working = saturationAdjustWithColor(working, band.band, band.amount);
            break;
        case EnhancePlan::BandOperation::Luminance:
            working = LuminanceAdjustWithColor(working, band.band, band.amount);
            break;
        }
    }
    if (plan.glow) {
        working = glowImageWithAmount(working, *plan.glow);
    }
    if (plan.vignette) {
        working = vignetteWithCenter(working, plan.vignette->centre, plan.vignette->radius,
                                     plan.vignette->intensity);
    }
    return working;
}

// The global filters chained on `base`: each reads the current image, or the base image
// while none has produced one (so a filter that yields nothing drops the effects before it).
GraphImageRef chainGlobals(const EnhancePlan& plan, const GraphImageRef& base) {
    GraphImageRef current;
    for (const EnhancePlan::GlobalFilter& step : plan.globals) {
        current = applyFilter(current ? current : base, step.params);
    }
    return current ? current : base;
}

} // namespace

EnhancePlan planCustomEnhance(const SettingObject& record, double width, double height) {
    using F = SettingField;
    EnhancePlan plan;
    const float k = f32(width / 700.0);
    plan.widthScale = k;
    auto add = [&plan](FilterParams params) { plan.globals.push_back({std::move(params)}); };
    auto d = [](float v) { return static_cast<double>(v); };

    // 1. Contrast.
    const float c = f32(amountOf(record, F::contrastAmmount) / 800.0 + 1.0);
    if (c != 1.0f) {
        add(filters::ColorControls{.brightness = 0.0, .contrast = d(c), .saturation = 1.0});
    }
    // 2. Highlights and shadows.
    const float h = amountOf(record, F::highlightAmmount) / 100.0f;
    const float s = amountOf(record, F::shadowAmmount) / 100.0f;
    if (h != 1.0f || s != 0.0f) {
        add(filters::HighlightShadowAdjust{.highlightAmount = d(h), .shadowAmount = d(s)});
    }
    // 3. Brightness.
    const float b = amountOf(record, F::brightnessAmmount) / 1000.0f;
    if (b != 0.0f) {
        add(filters::ColorControls{.brightness = d(b), .contrast = 1.0, .saturation = 1.0});
    }
    // 4. Exposure.
    const float e = amountOf(record, F::exposureAmmount) / 25.0f;
    if (e != 0.0f) {
        add(filters::ExposureAdjust{.ev = d(e)});
    }
    // 5. Sharpness, proportional to the width.
    const float p = amountOf(record, F::sharpnessAmmount) * k / 50.0f;
    if (p != 0.0f) {
        add(filters::SharpenLuminance{.sharpness = d(p)});
    }
    // 6. Softness: a blur proportional to the width.
    const float r = amountOf(record, F::softnessAmmount) * k / 50.0f;
    if (r != 0.0f) {
        add(filters::GaussianBlur{.radius = d(r)});
    }
    // 7. Temperature and tint.
    const float temperature = f32(amountOf(record, F::tempAmount) / 0.04 + 6500.0);
    const float tint = amountOf(record, F::tintAmount) * 4.0f;
    if (temperature != 6500.0f || tint != 0.0f) {
        add(filters::TemperatureAndTint{.neutral = {6500.0, 0.0},
                                        .targetNeutral = {d(temperature), d(tint)}});
    }
    // 8. Vibrance.
    const float v = amountOf(record, F::vibranceAmmount) / 100.0f;
    if (v != 0.0f) {
        add(filters::Vibrance{.amount = d(v)});
    }
    // 9. Gamma.
    const float g = f32(amountOf(record, F::gammaAmount) / 25.0 + 1.0);
    if (g != 1.0f) {
        add(filters::GammaAdjust{.power = d(g)});
    }
    // 10. Hue, in radians.
    const float a = f32(amountOf(record, F::hueAmmount) / 114.65);
    if (a != 0.0f) {
        add(filters::HueAdjust{.angle = d(a)});
    }
    // 11. Saturation.
    const float q = amountOf(record, F::saturateAmmount) / 50.0f;
    if (q != 1.0f) {
        add(filters::ColorControls{.brightness = 0.0, .contrast = 1.0, .saturation = d(q)});
    }
    // 12. Noise reduction.
    const float n = amountOf(record, F::denoiseAmmount) / 1000.0f;
    if (n != 0.0f) {
        add(filters::NoiseReduction{.noiseLevel = d(n)});
    }

    // Colour bands: hue, then saturation, then luminance, each in the same colour order.
    const std::pair<EnhancePlan::BandOperation, const SettingField*> groups[] = {
        {EnhancePlan::BandOperation::Hue, kHueFields},
        {EnhancePlan::BandOperation::Saturation, kSaturationFields},
        {EnhancePlan::BandOperation::Luminance, kLuminanceFields}};
    for (const auto& [operation, fields] : groups) {
        for (int i = 0; i < 6; ++i) {
            const float amount = amountOf(record, fields[i]);
            if (amount != 0.0f) {
                plan.bands.push_back({operation, kBandOrder[i], amount});
            }
        }
    }

    const float glow = amountOf(record, F::glowAmmount) / 10.0f;
    if (glow != 0.0f) {
        plan.glow = glow;
    }
    const float intensity = amountOf(record, F::vignetteAmount) / 100.0f;
    if (intensity != 0.0f) {
        plan.vignette =
            EnhancePlan::Vignette{{width * 50.0 / 100.0, height * 50.0 / 100.0},
                                  f32(amountOf(record, F::vignetteSizeAmmount) * (width / 200.0)),
                                  intensity};
    }
    return plan;
}

PictureRef customEnhanceImageWithPresetObject(const PictureRef& source,
                                              const SettingObject& record) {
    const GraphImageRef base = pictureToGraphImage(source);
    const double width = base ? base->extent().width : 0.0;
    const double height = base ? base->extent().height : 0.0;
    const EnhancePlan plan = planCustomEnhance(record, width, height);
    if (!base) {
        return nullptr;
    }

    PictureRef working = getDrawedImage(chainGlobals(plan, base), SizeF{width, height},
                                        PointF{0.0, 0.0}, RectF{0.0, 0.0, width, height});
    return finishChain(plan, std::move(working));
}

cv::Mat customEnhancePixels(cv::Mat pixels, const SettingObject& record) {
    if (pixels.empty() || (pixels.type() != CV_16UC3 && pixels.type() != CV_16UC4)) {
        return {};
    }
    const EnhancePlan plan = planCustomEnhance(record, pixels.cols, pixels.rows);
    cv::Mat working;
    if (plan.globals.empty()) {
        working = std::move(pixels);
    } else {
        // The graph holds the only reference to the pixels, so they go as soon as it has
        // been rendered.
        working = chainGlobals(plan, GraphImage::fromPixels(std::move(pixels)))->renderGrid();
    }
    return finishChain(plan, std::move(working));
}

} // namespace lumivo
