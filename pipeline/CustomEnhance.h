// The adjustment chain: a picture and a settings record in, the adjusted picture out.
//
// Twelve global filters are chained without pixel work and rendered once, cropped to the
// picture's rectangle; then the eighteen colour-band amounts, the glow and the vignette
// run on the rendered picture. Every step whose derived value is its identity is skipped.
#pragma once

#include "model/SettingObject.h"
#include "pipeline/ColorBands.h"
#include "pipeline/Filter.h"
#include "platform/Picture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivo {

// What one call applies, derived from a record for a base image of width W and height H.
struct EnhancePlan {
    // One filter of the chain: typed parameters; every one the plan does not set keeps
    // the filter's default.
    struct GlobalFilter {
        FilterParams params;

        // The named filter's view of it: its name, and its inputs by key.
        std::string name() const { return std::string(filterName(params)); }
        std::vector<std::pair<std::string, FilterValue>> inputs() const {
            return filterInputs(params);
        }
    };
    enum class BandOperation { Hue, Saturation, Luminance };
    struct Band {
        BandOperation operation;
        ColorBand band;
        float amount;
    };
    struct Vignette {
        PointF centre;
        float radius;
        float intensity;
    };

    float widthScale = 0.0f; // the 32-bit float nearest to W / 700
    std::vector<GlobalFilter> globals;
    std::vector<Band> bands;
    std::optional<float> glow;
    std::optional<Vignette> vignette;
};

// The steps a record asks for, in order, with their derived inputs.
EnhancePlan planCustomEnhance(const SettingObject& record, double width, double height);

// The adjusted picture, or none when the source is missing or cannot be converted. Neither
// the source nor the record is changed.
PictureRef customEnhanceImageWithPresetObject(const PictureRef& source,
                                              const SettingObject& record);

// The same chain on straight 16-bit RGB or RGBA pixels (CV_16UC3, CV_16UC4) whose logical
// size is their pixel size: the same plan and per-pixel steps, with the samples entering and
// leaving at 16 bits. Returns pixels of the same layout (the argument itself when the record
// changes nothing), or an empty matrix for any other layout. Pass the pixels with std::move
// when nothing else needs them.
cv::Mat customEnhancePixels(cv::Mat pixels, const SettingObject& record);

} // namespace lumivo
