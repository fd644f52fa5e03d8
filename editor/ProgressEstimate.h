// The run progress bar's time animation: the estimate from the measured
// engine rate, the ticks that stop short of the end, and the completion.
#pragma once

#include <cstdint>

namespace lumivo {

// Seconds a run is expected to take: whole seconds of pixels / rate, 0.5 when
// that is 0, plus 2 for an export run. A rate of 0 (not measurable) counts as
// "fast": 0.5 seconds.
double estimatedRunSeconds(std::int64_t pixels, std::int64_t pixelsPerSecond, bool exporting);

inline constexpr int kProgressTicks = 50;

// One tick while the run is going: the counter grows by estimate/50 and stops
// at 97.5 % of the estimate.
double progressTick(double counter, double estimate);

// The rate from one benchmark: pixels / elapsed seconds, truncated; 0 when
// nothing could be timed.
std::int64_t pixelsPerSecond(std::int64_t pixels, double elapsedSeconds);

} // namespace lumivo
