// The enhancement engine's two file-to-file entry points.
//
// Both read the picture at `input`, write the result to `output` (the format
// follows the output's extension; callers pass ".png") and return 0. They
// never throw: when the input cannot be read, or the result cannot be
// written, nothing is written and an existing output file is left as it was.
// `output` may name the same file as `input`.
#pragma once

extern "C++" {

// CLAHE on the lightness of the picture in Lab, and on both colour planes too
// when `colour` is exactly 1.
int applyHDRalgoUsingOpenCv(const char* input, const char* output, int clipLimit, int colour);

// Random memory sprays retinex contrast enhancement; `level` sets the spray
// size (9 - level) / 2. The result always has three 8-bit channels.
int applySlrmsr(const char* input, const char* output, int level);
}
