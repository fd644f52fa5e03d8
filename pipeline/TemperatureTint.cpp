/*
 * Turns a temperature and tint into a white point, and builds the matrix that moves linear sRGB
 * colours from one such white to another. The white is found in uv by blending two neighbouring
 * isotherms and stepping along their blended direction for the tint, then converted to xy. The
 * matrix code does this once per white, compares the two in Bradford cone space and wraps the
 * gains in the conversions from and back to sRGB.
 */
#include "pipeline/TemperatureTint.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <opencv2/core.hpp>

namespace lumivo {

namespace {

// Robertson's table (Wyszecki & Stiles): reciprocal megakelvin, u, v, isotherm slope.
struct Isotherm {
    double mired, u, v, slope;
};

// Rows must stay in ascending mired order, because the search walks forward and interpolation
// divides by the gap between neighbours.
constexpr Isotherm kIsotherms[] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},  {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},  {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},  {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},  {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},  {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};
constexpr int kLast = static_cast<int>(std::size(kIsotherms)) - 1;
constexpr double kTintScale = -3000.0;

// Linear sRGB (D65) to XYZ.
const cv::Matx33d kSrgbToXyz(0.4124564, 0.3575761, 0.1804375, //
                             0.2126729, 0.7151522, 0.0721750, //
                             0.0193339, 0.1191920, 0.9503041);
// XYZ to Bradford cone responses.
const cv::Matx33d kBradford(0.8951, 0.2664, -0.1614, //
                            -0.7502, 1.7135, 0.0367, //
                            0.0389, -0.0685, 1.0296);

// Scales the white to Y = 1, so c.y must not be zero.
cv::Vec3d xyzOfWhite(const Chromaticity& c) {
    return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y};
}

} // namespace

Chromaticity whitePointForTemperature(double temperature, double tint) {
    // A temperature at or below zero (or not a number) is the table's warm end.
    const double mired = temperature > 0.0 ? std::clamp(1.0e6 / temperature, 0.0, 600.0) : 600.0;
    // A tint of 150 gives -0.05. As the slopes are negative, a positive tint lowers u and raises
    // v.
    const double offset = (std::isfinite(tint) ? tint : 0.0) / kTintScale;
    int i = 0;
    // Stopping at kLast - 1 keeps row i + 1 inside the table. For 6500 K, mired is about 153.8, so
    // the rows are 150 and 175 and f is about 0.85; at 600 mired f is 0 and the last row is used
    // alone.
    while (i < kLast - 1 && mired >= kIsotherms[i + 1].mired) {
        ++i;
    }
    const Isotherm& a = kIsotherms[i];
    const Isotherm& b = kIsotherms[i + 1];
    const double f = (b.mired - mired) / (b.mired - a.mired); // weight of the first line
    double u = a.u * f + b.u * (1.0 - f);
    double v = a.v * f + b.v * (1.0 - f);
    const double len1 = std::sqrt(1.0 + a.slope * a.slope);
    const double len2 = std::sqrt(1.0 + b.slope * b.slope);
    double du = (1.0 / len1) * f + (1.0 / len2) * (1.0 - f);
    double dv = (a.slope / len1) * f + (b.slope / len2) * (1.0 - f);
    // A blend of two different unit vectors is shorter than 1, so it is normalised again to make
    // the tint step exactly |offset| long in uv.
    const double len3 = std::sqrt(du * du + dv * dv);
    du /= len3;
    dv /= len3;
    u += du * offset;
    v += dv * offset;
    const double denominator = u - 4.0 * v + 2.0;
    return {1.5 * u / denominator, v / denominator};
}

cv::Matx33f temperatureAndTintMatrix(double neutralTemperature, double neutralTint,
                                     double targetTemperature, double targetTint) {
    // Skips the inverse products, whose rounding would leave a matrix that is only nearly the
    // identity.
    if (neutralTemperature == targetTemperature && neutralTint == targetTint) {
        return cv::Matx33f::eye();
    }
    const cv::Vec3d from =
        kBradford * xyzOfWhite(whitePointForTemperature(neutralTemperature, neutralTint));
    const cv::Vec3d to =
        kBradford * xyzOfWhite(whitePointForTemperature(targetTemperature, targetTint));
    cv::Matx33d gains = cv::Matx33d::zeros();
    for (int i = 0; i < 3; ++i) {
        gains(i, i) = std::clamp(to[i] / from[i], 0.1, 10.0);
    }
    // Products apply right to left: into cone space, scale each cone, and back out.
    const cv::Matx33d adapt = kBradford.inv() * gains * kBradford;
    const cv::Matx33d m = kSrgbToXyz.inv() * adapt * kSrgbToXyz;
    return cv::Matx33f(m);
}

} // namespace lumivo
