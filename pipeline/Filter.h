// Named image filters: created by name, given inputs under their keys, and asked for an
// output image. Asking for the output builds a graph node and does no pixel work.
//
// Every filter starts with its default inputs (the identity where the filter has one), so
// an input that is never set keeps its default.
#pragma once

#include "pipeline/FilterGraph.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumivo {

// Input keys shared by several filters.
inline constexpr std::string_view kInputImageKey = "inputImage";
inline constexpr std::string_view kOutputImageKey = "outputImage";
inline constexpr std::string_view kInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr std::string_view kInputEVKey = "inputEV";
inline constexpr std::string_view kInputSharpnessKey = "inputSharpness";
inline constexpr std::string_view kInputAngleKey = "inputAngle";
inline constexpr std::string_view kInputRadiusKey = "inputRadius";
inline constexpr std::string_view kInputCenterKey = "inputCenter";
inline constexpr std::string_view kInputIntensityKey = "inputIntensity";

// A two-component vector input (a point, or a temperature and a tint).
struct FilterVector {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const FilterVector&, const FilterVector&) = default;
};

// No value, a number, a vector or an image.
using FilterValue = std::variant<std::monostate, double, FilterVector, GraphImageRef>;

// The typed parameters of each filter that takes one image: a struct whose
// member initialisers are the filter's defaults (its identity where it has
// one), processed by applyFilter. The pipeline builds these; the named
// filters below are a face over them that reads and writes them by key.
namespace filters {

template <class Params> struct ParamField {
    std::string_view key;
    double Params::*number = nullptr;
    FilterVector Params::*vector = nullptr;
};

struct ColorControls {
    static constexpr std::string_view kName = "ColorControls";
    double brightness = 0.0;
    double contrast = 1.0;
    double saturation = 1.0;
    static constexpr ParamField<ColorControls> kFields[] = {
        {"inputBrightness", &ColorControls::brightness},
        {"inputContrast", &ColorControls::contrast},
        {"inputSaturation", &ColorControls::saturation}};
};

// Only the pointwise form (radius 0) is provided.
struct HighlightShadowAdjust {
    static constexpr std::string_view kName = "HighlightShadowAdjust";
    double highlightAmount = 1.0;
    double shadowAmount = 0.0;
    double radius = 0.0;
    static constexpr ParamField<HighlightShadowAdjust> kFields[] = {
        {"inputHighlightAmount", &HighlightShadowAdjust::highlightAmount},
        {"inputShadowAmount", &HighlightShadowAdjust::shadowAmount},
        {kInputRadiusKey, &HighlightShadowAdjust::radius}};
};

struct ExposureAdjust {
    static constexpr std::string_view kName = "ExposureAdjust";
    double ev = 0.0;
    static constexpr ParamField<ExposureAdjust> kFields[] = {{kInputEVKey, &ExposureAdjust::ev}};
};

struct SharpenLuminance {
    static constexpr std::string_view kName = "SharpenLuminance";
    double sharpness = 0.0;
    double radius = 1.69;
    static constexpr ParamField<SharpenLuminance> kFields[] = {
        {kInputSharpnessKey, &SharpenLuminance::sharpness},
        {kInputRadiusKey, &SharpenLuminance::radius}};
};

struct GaussianBlur {
    static constexpr std::string_view kName = "GaussianBlur";
    double radius = 0.0;
    static constexpr ParamField<GaussianBlur> kFields[] = {
        {kInputRadiusKey, &GaussianBlur::radius}};
};

// From the white of `neutral` (temperature, tint) to that of `targetNeutral`.
struct TemperatureAndTint {
    static constexpr std::string_view kName = "TemperatureAndTint";
    FilterVector neutral{6500.0, 0.0};
    FilterVector targetNeutral{6500.0, 0.0};
    static constexpr ParamField<TemperatureAndTint> kFields[] = {
        {"inputNeutral", nullptr, &TemperatureAndTint::neutral},
        {"inputTargetNeutral", nullptr, &TemperatureAndTint::targetNeutral}};
};

struct Vibrance {
    static constexpr std::string_view kName = "Vibrance";
    double amount = 0.0;
    static constexpr ParamField<Vibrance> kFields[] = {{"inputAmount", &Vibrance::amount}};
};

struct GammaAdjust {
    static constexpr std::string_view kName = "GammaAdjust";
    double power = 1.0;
    static constexpr ParamField<GammaAdjust> kFields[] = {{"inputPower", &GammaAdjust::power}};
};

// A rotation of the hue by `angle` radians.
struct HueAdjust {
    static constexpr std::string_view kName = "HueAdjust";
    double angle = 0.0;
    static constexpr ParamField<HueAdjust> kFields[] = {{kInputAngleKey, &HueAdjust::angle}};
};

struct NoiseReduction {
    static constexpr std::string_view kName = "NoiseReduction";
    double noiseLevel = 0.0;
    double sharpness = 0.4;
    static constexpr ParamField<NoiseReduction> kFields[] = {
        {"inputNoiseLevel", &NoiseReduction::noiseLevel},
        {kInputSharpnessKey, &NoiseReduction::sharpness}};
};

struct VignetteEffect {
    static constexpr std::string_view kName = "VignetteEffect";
    FilterVector centre{150.0, 150.0};
    double radius = 150.0;
    double intensity = 0.0;
    double falloff = 0.5;
    static constexpr ParamField<VignetteEffect> kFields[] = {
        {kInputCenterKey, nullptr, &VignetteEffect::centre},
        {kInputRadiusKey, &VignetteEffect::radius},
        {kInputIntensityKey, &VignetteEffect::intensity},
        {"inputFalloff", &VignetteEffect::falloff}};
};

} // namespace filters

using FilterParams =
    std::variant<filters::ColorControls, filters::HighlightShadowAdjust, filters::ExposureAdjust,
                 filters::SharpenLuminance, filters::GaussianBlur, filters::TemperatureAndTint,
                 filters::Vibrance, filters::GammaAdjust, filters::HueAdjust,
                 filters::NoiseReduction, filters::VignetteEffect>;

// The filtered image (a graph node; no pixel work), or none when `input` is
// missing or a parameter is not a finite number.
GraphImageRef applyFilter(const GraphImageRef& input, const FilterParams& params);

// `picture` through one filter, rendered at the picture's size; none when there
// is no picture.
PictureRef filteredPicture(const PictureRef& picture, const FilterParams& params);

// The name of the filter the parameters are for, e.g. "ColorControls".
std::string_view filterName(const FilterParams& params);

// The parameters as that named filter's inputs, in its key order (the image excluded).
std::vector<std::pair<std::string, FilterValue>> filterInputs(const FilterParams& params);

class Filter {
public:
    // The filter of that name; none for a name this program does not provide.
    static std::unique_ptr<Filter> filterWithName(std::string_view name);

    const std::string& name() const { return name_; }
    // The keys of its inputs, images included.
    std::vector<std::string> inputKeys() const;
    // Sets every non-image input back to its default.
    void setDefaults();
    // Sets an input; false (and nothing changes) for an unknown key or a value of the
    // wrong kind. std::monostate clears an image input.
    bool setValue(std::string_view key, FilterValue value);
    FilterValue valueForKey(std::string_view key) const;

    // The filtered image, or none when an image input is missing or a number is not finite.
    GraphImageRef outputImage() const;

    struct Input {
        std::string key;
        FilterValue value;
        FilterValue defaultValue;
    };

private:
    using Build = GraphImageRef (*)(const Filter&);
    Filter(std::string name, std::vector<Input> inputs, Build build);

    double number(std::string_view key) const;
    FilterVector vector(std::string_view key) const;
    GraphImageRef image(std::string_view key) const;
    const Input* find(std::string_view key) const;

    friend struct FilterBuilders;

    std::string name_;
    std::vector<Input> inputs_;
    Build build_;
};

} // namespace lumivo
