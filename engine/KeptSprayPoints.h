// The spray points of a whole picture's walk, kept for the next picture of
// the same size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lumivo {

// Which points the sprays hold depends on the picture's size and the spray
// settings alone, never on its content. The editor runs the retinex again
// and again on one preview cut (every strength change), so the walk of a
// picture small enough is kept whole and the next run of the same size reads
// it instead of walking again.
struct SprayWalkSettings {
    int rows = 0, cols = 0, sprays = 0, spraySize = 0;
    double radiusFactor = 0;
    bool operator==(const SprayWalkSettings&) const = default;
};

class KeptSprayPoints {
public:
    // Room for every point of the walk of `settings`.
    explicit KeptSprayPoints(const SprayWalkSettings& settings);

    // Whether a walk of these settings is small enough to keep, and has points.
    static bool keepable(const SprayWalkSettings& settings);

    // The kept walk of these settings, or nullptr. Thread-safe.
    static std::shared_ptr<const KeptSprayPoints> find(const SprayWalkSettings& settings);
    // Keeps `points` (filled), letting go of the oldest kept walk beyond a
    // few. Thread-safe.
    static void keep(std::shared_ptr<const KeptSprayPoints> points);

    const SprayWalkSettings& settings() const { return settings_; }
    // The accepted points of spray k in order: pixel p's points are
    // points(k)[p ... p + spraySize - 1].
    const std::int32_t* points(int k) const { return points_[k].data(); }
    std::int32_t* points(int k) { return points_[k].data(); }

private:
    SprayWalkSettings settings_;
    std::vector<std::vector<std::int32_t>> points_;
};

} // namespace lumivo
