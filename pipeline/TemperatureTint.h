// White points from (temperature, tint) pairs and the white-balance matrix between two of
// them, as the temperature-and-tint filter computes it.
#pragma once

#include <opencv2/core/matx.hpp>

namespace lumivo {

// A colour's xy chromaticity (the x and y of its 1931 xyY coordinates).
struct Chromaticity {
    double x = 0.0;
    double y = 0.0;
};

// The white point of a colour temperature in kelvin and a tint, by the DNG definition:
// Robertson's isotherm table interpolated at 10^6 / temperature, moved along the unit
// isotherm by tint / -3000 in uv. Temperatures are held to the table (about 1667 K and up).
Chromaticity whitePointForTemperature(double temperature, double tint);

// The linear-sRGB matrix that adapts colours seen under `neutral` to `target` (Bradford,
// cone gains held to [0.1, 10]). Exactly the identity when the two pairs are equal.
cv::Matx33f temperatureAndTintMatrix(double neutralTemperature, double neutralTint,
                                     double targetTemperature, double targetTint);

} // namespace lumivo
