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
#include <variant>
#include <vector>

namespace lumivo {

// Input keys shared by several filters.
inline constexpr std::string_view kCIInputImageKey = "inputImage";
inline constexpr std::string_view kCIOutputImageKey = "outputImage";
inline constexpr std::string_view kCIInputBackgroundImageKey = "inputBackgroundImage";
inline constexpr std::string_view kCIInputEVKey = "inputEV";
inline constexpr std::string_view kCIInputSharpnessKey = "inputSharpness";
inline constexpr std::string_view kCIInputAngleKey = "inputAngle";
inline constexpr std::string_view kCIInputRadiusKey = "inputRadius";
inline constexpr std::string_view kCIInputCenterKey = "inputCenter";
inline constexpr std::string_view kCIInputIntensityKey = "inputIntensity";

// A two-component vector input (a point, or a temperature and a tint).
struct FilterVector {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const FilterVector&, const FilterVector&) = default;
};

// No value, a number, a vector or an image.
using FilterValue = std::variant<std::monostate, double, FilterVector, GraphImageRef>;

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
