#include "pipeline/Filter.h"

#include "imagefiles/PictureHelpers.h"
#include "pipeline/PixelOps.h"
#include "pipeline/TemperatureTint.h"

#include <cmath>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumivo {

namespace {

bool isImageKey(std::string_view key) {
    return key == kInputImageKey || key == kInputBackgroundImageKey;
}

bool sameKind(const FilterValue& a, const FilterValue& b) {
    return a.index() == b.index();
}

// ---- The typed filters: parameters in, a graph node out ------------------------------

using namespace filters;

GraphImageRef process(const GraphImageRef& in, const ColorControls& p) {
    return GraphImage::pointwise(in, colorControlsOp(static_cast<float>(p.brightness),
                                                     static_cast<float>(p.contrast),
                                                     static_cast<float>(p.saturation)));
}
GraphImageRef process(const GraphImageRef& in, const HighlightShadowAdjust& p) {
    return GraphImage::pointwise(in, highlightShadowOp(static_cast<float>(p.highlightAmount),
                                                       static_cast<float>(p.shadowAmount)));
}
GraphImageRef process(const GraphImageRef& in, const ExposureAdjust& p) {
    return GraphImage::pointwise(in, exposureOp(static_cast<float>(p.ev)));
}
GraphImageRef process(const GraphImageRef& in, const SharpenLuminance& p) {
    return GraphImage::sharpened(in, static_cast<float>(p.sharpness), static_cast<float>(p.radius));
}
GraphImageRef process(const GraphImageRef& in, const GaussianBlur& p) {
    return GraphImage::blurred(in, static_cast<float>(p.radius));
}
GraphImageRef process(const GraphImageRef& in, const TemperatureAndTint& p) {
    return GraphImage::pointwise(
        in, colourMatrixOp(temperatureAndTintMatrix(p.neutral.x, p.neutral.y, p.targetNeutral.x,
                                                    p.targetNeutral.y)));
}
GraphImageRef process(const GraphImageRef& in, const Vibrance& p) {
    return GraphImage::pointwise(in, vibranceOp(static_cast<float>(p.amount)));
}
GraphImageRef process(const GraphImageRef& in, const GammaAdjust& p) {
    return GraphImage::pointwise(in, gammaOp(static_cast<float>(p.power)));
}
GraphImageRef process(const GraphImageRef& in, const HueAdjust& p) {
    return GraphImage::pointwise(in,
                                 colourMatrixOp(hueRotationMatrix(static_cast<float>(p.angle))));
}
GraphImageRef process(const GraphImageRef& in, const NoiseReduction& p) {
    // No level, no noise: at or below 0 every neighbour would count as an edge and the
    // filter would sharpen instead; it is the identity there.
    if (!(p.noiseLevel > 0.0)) {
        return in;
    }
    return GraphImage::noiseReduced(in, static_cast<float>(p.noiseLevel),
                                    static_cast<float>(p.sharpness));
}
GraphImageRef process(const GraphImageRef& in, const VignetteEffect& p) {
    return GraphImage::pointwise(in,
                                 vignetteOp(p.centre.x, p.centre.y, static_cast<float>(p.radius),
                                            static_cast<float>(p.intensity),
                                            static_cast<float>(p.falloff), in->gridSize().height));
}

template <class P> bool allFinite(const P& params) {
    for (const auto& field : P::kFields) {
        if (field.number ? !std::isfinite(params.*field.number)
                         : !std::isfinite((params.*field.vector).x) ||
                               !std::isfinite((params.*field.vector).y)) {
            return false;
        }
    }
    return true;
}

} // namespace

GraphImageRef applyFilter(const GraphImageRef& input, const FilterParams& params) {
    return std::visit(
        [&input](const auto& p) -> GraphImageRef {
            return input && allFinite(p) ? process(input, p) : nullptr;
        },
        params);
}

PictureRef filteredPicture(const PictureRef& picture, const FilterParams& params) {
    if (!picture) {
        return nullptr;
    }
    const SizeF size = picture->size();
    return getDrawedImage(applyFilter(pictureToGraphImage(picture), params), size, {0.0, 0.0},
                          {0.0, 0.0, size.width, size.height});
}

std::string_view filterName(const FilterParams& params) {
    return std::visit([](const auto& p) { return std::decay_t<decltype(p)>::kName; }, params);
}

std::vector<std::pair<std::string, FilterValue>> filterInputs(const FilterParams& params) {
    return std::visit(
        [](const auto& p) {
            std::vector<std::pair<std::string, FilterValue>> inputs;
            for (const auto& field : std::decay_t<decltype(p)>::kFields) {
                inputs.emplace_back(std::string(field.key), field.number
                                                                ? FilterValue{p.*field.number}
                                                                : FilterValue{p.*field.vector});
            }
            return inputs;
        },
        params);
}

// ---- The named face ---------------------------------------------------------------------

struct FilterBuilders {
    // The named filter of a typed one: an image input, then one input per parameter
    // with the parameter's default.
    template <class P> static std::unique_ptr<Filter> named() {
        std::vector<Filter::Input> inputs = {{std::string(kInputImageKey), {}, {}}};
        for (auto& [key, value] : filterInputs(P{})) {
            inputs.push_back({std::move(key), value, value});
        }
        return std::unique_ptr<Filter>(
            new Filter(std::string(P::kName), std::move(inputs), &FilterBuilders::typed<P>));
    }
    template <class P> static GraphImageRef typed(const Filter& f) {
        P params;
        for (const auto& field : P::kFields) {
            if (field.number) {
                params.*field.number = f.number(field.key);
            } else {
                params.*field.vector = f.vector(field.key);
            }
        }
        return applyFilter(f.image(kInputImageKey), params);
    }
    template <std::size_t... I>
    static std::unique_ptr<Filter> namedTyped(std::string_view name, std::index_sequence<I...>) {
        std::unique_ptr<Filter> found;
        ((name == std::variant_alternative_t<I, FilterParams>::kName
              ? void(found = named<std::variant_alternative_t<I, FilterParams>>())
              : void()),
         ...);
        return found;
    }
    static GraphImageRef sourceOverCompositing(const Filter& f) {
        return GraphImage::sourceOver(f.image(kInputImageKey), f.image(kInputBackgroundImageKey));
    }
};

std::unique_ptr<Filter> Filter::filterWithName(std::string_view name) {
    if (name == "SourceOverCompositing") {
        // Two images and no parameters: the one filter without a typed form.
        return std::unique_ptr<Filter>(new Filter(std::string(name),
                                                  {{std::string(kInputImageKey), {}, {}},
                                                   {std::string(kInputBackgroundImageKey), {}, {}}},
                                                  &FilterBuilders::sourceOverCompositing));
    }
    return FilterBuilders::namedTyped(
        name, std::make_index_sequence<std::variant_size_v<FilterParams>>());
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
