// When the enhancement's HDR step runs: for amounts above 10. The panel's
// record, lumivo-cli's settings and the engine's switches all ask this.
#pragma once

namespace lumivo {

inline constexpr float kHdrRunsAbove = 10.0f;

constexpr bool hdrRunsAt(float amount) {
    return amount > kHdrRunsAbove;
}

} // namespace lumivo
