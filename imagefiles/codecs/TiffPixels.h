// Reading the pixels of a TIFF's first directory into interleaved rows.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"
#include "imagefiles/codecs/TiffStream.h"

#include <cstdint>
#include <string>

namespace lumivo::codecs::tiff {

// How the directory stores its samples.
struct SampleLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    int colourSamples = 1; // 1 grey (or palette index), 3 RGB, 4 CMYK
    int alphaSample = -1;  // index of the alpha sample; -1 when none
    bool associatedAlpha = false;

    bool cmyk() const { return photometric == PHOTOMETRIC_SEPARATED && colourSamples == 4; }
};

SampleLayout sampleLayout(TIFF* tiff);

// The pixels as DecodedPhoto describes them; "" or why not. A CMYK picture
// is turned into RGB through `icc` when that is a CMYK profile (then
// `srgb` is set), by the complement formula otherwise.
std::string readPixels(TiffStream& stream, const SampleLayout& layout, ByteView icc,
                       cv::Mat& pixels, bool& srgb);

} // namespace lumivo::codecs::tiff
