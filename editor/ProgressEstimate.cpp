/*
 * Plain arithmetic behind a timed progress bar; the caller keeps the rate, estimate and counter
 * between calls.
 */
#include "editor/ProgressEstimate.h"

#include <limits>

namespace lumivo {

double estimatedRunSeconds(std::int64_t pixels, std::int64_t pixelsPerSecond, bool exporting) {
    // Integer division drops the fraction: 25 million pixels at 10 million a second give 2, or 4
    // when exporting.
    const std::int64_t q = pixelsPerSecond > 0 ? pixels / pixelsPerSecond : 0;
    double estimate = q <= 0 ? 0.5 : double(q);
    if (exporting) {
        estimate += 2.0;
    }
    return estimate;
}

double progressTick(double counter, double estimate) {
    counter += estimate / kProgressTicks;
    const double cap = estimate - estimate / 40;
    return counter >= cap ? cap : counter;
}

std::int64_t pixelsPerSecond(std::int64_t pixels, double elapsedSeconds) {
    if (!(elapsedSeconds > 0)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    const double rate = double(pixels) / elapsedSeconds;
    // As a double the limit rounds up to 2^63, so >= also stops the one value the cast could not
    // hold.
    if (rate >= double(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return std::int64_t(rate);
}

} // namespace lumivo
