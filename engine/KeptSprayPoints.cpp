#include "engine/KeptSprayPoints.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace lumivo {

namespace {

// Points a kept walk may hold: a preview-sized picture (about 2 megapixels)
// with room to spare, 16 MB. Larger pictures are exported, not previewed, and
// walk again.
constexpr long long kMaxKeptPoints = 4LL << 20;
// Walks kept at once: the preview cut and one other size.
constexpr size_t kMaxKeptWalks = 2;

long long pointsOf(const SprayWalkSettings& s) {
    return static_cast<long long>(s.sprays) *
           (static_cast<long long>(s.rows) * s.cols + s.spraySize - 1);
}

std::mutex gMutex;
std::deque<std::shared_ptr<const KeptSprayPoints>> gKept; // newest first

} // namespace

KeptSprayPoints::KeptSprayPoints(const SprayWalkSettings& settings)
    : settings_(settings), points_(std::max(settings.sprays, 0)) {
    const long long perSpray =
        static_cast<long long>(settings.rows) * settings.cols + std::max(settings.spraySize, 1) - 1;
    for (auto& spray : points_)
        spray.resize(static_cast<size_t>(perSpray));
}

bool KeptSprayPoints::keepable(const SprayWalkSettings& s) {
    return s.rows > 0 && s.cols > 0 && s.sprays > 0 && s.spraySize > 0 &&
           pointsOf(s) <= kMaxKeptPoints;
}

std::shared_ptr<const KeptSprayPoints> KeptSprayPoints::find(const SprayWalkSettings& settings) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& kept : gKept)
        if (kept->settings() == settings)
            return kept;
    return nullptr;
}

void KeptSprayPoints::keep(std::shared_ptr<const KeptSprayPoints> points) {
    if (!points)
        return;
    std::lock_guard<std::mutex> lock(gMutex);
    const auto same = std::find_if(gKept.begin(), gKept.end(), [&](const auto& kept) {
        return kept->settings() == points->settings();
    });
    if (same != gKept.end())
        gKept.erase(same);
    gKept.push_front(std::move(points));
    while (gKept.size() > kMaxKeptWalks)
        gKept.pop_back();
}

} // namespace lumivo
