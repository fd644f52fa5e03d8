#include "pipeline/Filter.h"

#include "pipeline/PixelOps.h"
#include "pipeline/TemperatureTint.h"

#include <cmath>

namespace lumivo {

namespace {

// Defaults of the inputs that have no identity value.
constexpr double kSharpenRadius = 1.69;
constexpr double kNoiseSharpness = 0.4;
constexpr double kVignetteFalloff = 0.5;
constexpr double kVignetteRadius = 150.0;
constexpr FilterVector kVignetteCentre{150.0, 150.0};
constexpr FilterVector kNeutralWhite{6500.0, 0.0};

bool isImageKey(std::string_view key) {
    return key == kCIInputImageKey || key == kCIInputBackgroundImageKey;
}

bool sameKind(const FilterValue& a, const FilterValue& b) {
    return a.index() == b.index();
}

} // namespace

struct FilterBuilders {
    static GraphImageRef colorControls(const Filter& f) {
        return GraphImage::pointwise(
            f.image(kCIInputImageKey),
            colorControlsOp(static_cast<float>(f.number("inputBrightness")),
                            static_cast<float>(f.number("inputContrast")),
                            static_cast<float>(f.number("inputSaturation"))));
    }
    static GraphImageRef highlightShadow(const Filter& f) {
        // Only the pointwise form (radius 0) is provided.
        return GraphImage::pointwise(
            f.image(kCIInputImageKey),
            highlightShadowOp(static_cast<float>(f.number("inputHighlightAmount")),
                              static_cast<float>(f.number("inputShadowAmount"))));
    }
    static GraphImageRef exposure(const Filter& f) {
        return GraphImage::pointwise(f.image(kCIInputImageKey),
                                     exposureOp(static_cast<float>(f.number(kCIInputEVKey))));
    }
    static GraphImageRef sharpenLuminance(const Filter& f) {
        return GraphImage::sharpened(f.image(kCIInputImageKey),
                                     static_cast<float>(f.number(kCIInputSharpnessKey)),
                                     static_cast<float>(f.number(kCIInputRadiusKey)));
    }
    static GraphImageRef gaussianBlur(const Filter& f) {
        return GraphImage::blurred(f.image(kCIInputImageKey),
                                   static_cast<float>(f.number(kCIInputRadiusKey)));
    }
    static GraphImageRef temperatureAndTint(const Filter& f) {
        const FilterVector from = f.vector("inputNeutral");
        const FilterVector to = f.vector("inputTargetNeutral");
        return GraphImage::pointwise(
            f.image(kCIInputImageKey),
            colourMatrixOp(temperatureAndTintMatrix(from.x, from.y, to.x, to.y)));
    }
    static GraphImageRef vibrance(const Filter& f) {
        return GraphImage::pointwise(f.image(kCIInputImageKey),
                                     vibranceOp(static_cast<float>(f.number("inputAmount"))));
    }
    static GraphImageRef gammaAdjust(const Filter& f) {
        return GraphImage::pointwise(f.image(kCIInputImageKey),
                                     gammaOp(static_cast<float>(f.number("inputPower"))));
    }
    static GraphImageRef hueAdjust(const Filter& f) {
        return GraphImage::pointwise(
            f.image(kCIInputImageKey),
            colourMatrixOp(hueRotationMatrix(static_cast<float>(f.number(kCIInputAngleKey)))));
    }
    static GraphImageRef noiseReduction(const Filter& f) {
        // No level, no noise: at or below 0 every neighbour would count as an edge and the
        // filter would sharpen instead; it is the identity there.
        if (!(f.number("inputNoiseLevel") > 0.0)) {
            return f.image(kCIInputImageKey);
        }
        return GraphImage::noiseReduced(f.image(kCIInputImageKey),
                                        static_cast<float>(f.number("inputNoiseLevel")),
                                        static_cast<float>(f.number(kCIInputSharpnessKey)));
    }
    static GraphImageRef vignetteEffect(const Filter& f) {
        const GraphImageRef input = f.image(kCIInputImageKey);
        if (!input) {
            return nullptr;
        }
        const FilterVector centre = f.vector(kCIInputCenterKey);
        return GraphImage::pointwise(
            input,
            vignetteOp(centre.x, centre.y, static_cast<float>(f.number(kCIInputRadiusKey)),
                       static_cast<float>(f.number(kCIInputIntensityKey)),
                       static_cast<float>(f.number("inputFalloff")), input->gridSize().height));
    }
    static GraphImageRef sourceOverCompositing(const Filter& f) {
        return GraphImage::sourceOver(f.image(kCIInputImageKey),
                                      f.image(kCIInputBackgroundImageKey));
    }
};

namespace {

using Input = Filter::Input;

Input imageInput(std::string_view key) {
    return {std::string(key), {}, {}};
}
Input numberInput(std::string_view key, double value) {
    return {std::string(key), value, value};
}
Input vectorInput(std::string_view key, FilterVector value) {
    return {std::string(key), value, value};
}

} // namespace

std::unique_ptr<Filter> Filter::filterWithName(std::string_view name) {
    const std::string n(name);
    auto make = [&n](std::vector<Input> inputs, Build build) {
        return std::unique_ptr<Filter>(new Filter(n, std::move(inputs), build));
    };
    if (name == "CIColorControls") {
        return make({imageInput(kCIInputImageKey), numberInput("inputBrightness", 0.0),
                     numberInput("inputContrast", 1.0), numberInput("inputSaturation", 1.0)},
                    &FilterBuilders::colorControls);
    }
    if (name == "CIHighlightShadowAdjust") {
        return make({imageInput(kCIInputImageKey), numberInput("inputHighlightAmount", 1.0),
                     numberInput("inputShadowAmount", 0.0), numberInput(kCIInputRadiusKey, 0.0)},
                    &FilterBuilders::highlightShadow);
    }
    if (name == "CIExposureAdjust") {
        return make({imageInput(kCIInputImageKey), numberInput(kCIInputEVKey, 0.0)},
                    &FilterBuilders::exposure);
    }
    if (name == "CISharpenLuminance") {
        return make({imageInput(kCIInputImageKey), numberInput(kCIInputSharpnessKey, 0.0),
                     numberInput(kCIInputRadiusKey, kSharpenRadius)},
                    &FilterBuilders::sharpenLuminance);
    }
    if (name == "CIGaussianBlur") {
        return make({imageInput(kCIInputImageKey), numberInput(kCIInputRadiusKey, 0.0)},
                    &FilterBuilders::gaussianBlur);
    }
    if (name == "CITemperatureAndTint") {
        return make({imageInput(kCIInputImageKey), vectorInput("inputNeutral", kNeutralWhite),
                     vectorInput("inputTargetNeutral", kNeutralWhite)},
                    &FilterBuilders::temperatureAndTint);
    }
    if (name == "CIVibrance") {
        return make({imageInput(kCIInputImageKey), numberInput("inputAmount", 0.0)},
                    &FilterBuilders::vibrance);
    }
    if (name == "CIGammaAdjust") {
        return make({imageInput(kCIInputImageKey), numberInput("inputPower", 1.0)},
                    &FilterBuilders::gammaAdjust);
    }
    if (name == "CIHueAdjust") {
        return make({imageInput(kCIInputImageKey), numberInput(kCIInputAngleKey, 0.0)},
                    &FilterBuilders::hueAdjust);
    }
    if (name == "CINoiseReduction") {
        return make({imageInput(kCIInputImageKey), numberInput("inputNoiseLevel", 0.0),
                     numberInput(kCIInputSharpnessKey, kNoiseSharpness)},
                    &FilterBuilders::noiseReduction);
    }
    if (name == "CIVignetteEffect") {
        return make({imageInput(kCIInputImageKey), vectorInput(kCIInputCenterKey, kVignetteCentre),
                     numberInput(kCIInputRadiusKey, kVignetteRadius),
                     numberInput(kCIInputIntensityKey, 0.0),
                     numberInput("inputFalloff", kVignetteFalloff)},
                    &FilterBuilders::vignetteEffect);
    }
    if (name == "CISourceOverCompositing") {
        return make({imageInput(kCIInputImageKey), imageInput(kCIInputBackgroundImageKey)},
                    &FilterBuilders::sourceOverCompositing);
    }
    return nullptr;
}

Filter::Filter(std::string name, std::vector<Input> inputs, Build build)
    : name_(std::move(name)), inputs_(std::move(inputs)), build_(build) {}

std::vector<std::string> Filter::inputKeys() const {
    std::vector<std::string> keys;
    for (const Input& in : inputs_) {
        keys.push_back(in.key);
    }
    return keys;
}

void Filter::setDefaults() {
    for (Input& in : inputs_) {
        if (!isImageKey(in.key)) {
            in.value = in.defaultValue;
        }
    }
}

bool Filter::setValue(std::string_view key, FilterValue value) {
    for (Input& in : inputs_) {
        if (in.key != key) {
            continue;
        }
        const bool fits = isImageKey(key) ? (std::holds_alternative<GraphImageRef>(value) ||
                                             std::holds_alternative<std::monostate>(value))
                                          : sameKind(value, in.defaultValue);
        if (!fits) {
            return false;
        }
        in.value = std::move(value);
        return true;
    }
    return false;
}

FilterValue Filter::valueForKey(std::string_view key) const {
    const Input* in = find(key);
    return in ? in->value : FilterValue{};
}

const Filter::Input* Filter::find(std::string_view key) const {
    for (const Input& in : inputs_) {
        if (in.key == key) {
            return &in;
        }
    }
    return nullptr;
}

double Filter::number(std::string_view key) const {
    const Input* in = find(key);
    return in && std::holds_alternative<double>(in->value) ? std::get<double>(in->value) : 0.0;
}

FilterVector Filter::vector(std::string_view key) const {
    const Input* in = find(key);
    return in && std::holds_alternative<FilterVector>(in->value) ? std::get<FilterVector>(in->value)
                                                                 : FilterVector{};
}

GraphImageRef Filter::image(std::string_view key) const {
    const Input* in = find(key);
    return in && std::holds_alternative<GraphImageRef>(in->value)
               ? std::get<GraphImageRef>(in->value)
               : nullptr;
}

GraphImageRef Filter::outputImage() const {
    for (const Input& in : inputs_) {
        if (isImageKey(in.key)) {
            if (!image(in.key)) {
                return nullptr;
            }
        } else if (const double* v = std::get_if<double>(&in.value)) {
            if (!std::isfinite(*v)) {
                return nullptr;
            }
        } else if (const FilterVector* v = std::get_if<FilterVector>(&in.value)) {
            if (!std::isfinite(v->x) || !std::isfinite(v->y)) {
                return nullptr;
            }
        }
    }
    return build_(*this);
}

} // namespace lumivo
