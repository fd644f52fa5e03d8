// Where the spray walk's random draws land relative to their pixel.
#pragma once

#include <climits>
#include <cstdint>

namespace lumivo {

// Marks an offset whose floor the fast sine and cosine cannot be trusted with.
constexpr std::int32_t kExactOffset = INT32_MIN;

// For draws i < count at angle[i] (in [0, 2 pi]) and distance length[i]:
// rowFloor[i] = floor(sin(angle) * length), colFloor[i] = floor(cos(angle) *
// length), from a fast sine and cosine within a few 1e-16 of the exact ones.
// Where either product lies within 1e-6 of an integer, so that the error
// could move pixel + offset across one, rowFloor[i] is kExactOffset instead
// and the caller takes std::sin / std::cos. Uses AVX2 where the processor has
// it; the results are the same either way.
void drawOffsets(const double* angle, const double* length, int count, std::int32_t* rowFloor,
                 std::int32_t* colFloor);

// The same without AVX2, whatever the processor.
void drawOffsetsPortable(const double* angle, const double* length, int count,
                         std::int32_t* rowFloor, std::int32_t* colFloor);

} // namespace lumivo
