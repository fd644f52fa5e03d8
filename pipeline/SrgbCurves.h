// The sRGB transfer curves, exact and as look-up tables for the render's passes.
//
// Encoded values are what 8-bit pictures store (divided by 255); linear values are light.
// Both curves accept values outside [0, 1] (filters do not clamp between each other).
#pragma once

#include <cstdint>

namespace lumivo {

// Exact curves in double precision.
double srgbDecodeExact(double encoded);
double srgbEncodeExact(double linear);

// Table-driven curves: interpolated tables on [0, 2], the exact curve outside.
float srgbDecode(float encoded);
float srgbEncode(float linear);

// Linear value of every byte (exact, from a 256-entry table).
const float* srgbDecodeByteTable();

// The colour (first three) channels of `count` RGBA pixels, converted in place.
void srgbDecodeRow(float* rgba, int count);
void srgbEncodeRow(float* rgba, int count);

} // namespace lumivo
