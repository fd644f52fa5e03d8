// What every format's reader hands over and every writer takes.
//
// One thin reader and writer per format (codecs/<Format>Codec.h), each over
// the library that format's own tools use. They see a whole file as bytes in
// memory, never a path: the caller maps the file, and a fuzzer can hand them
// anything.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <span>
#include <string>
#include <vector>

namespace lumivo::codecs {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// One decoded (or only probed) photo.
//
// Pixels are interleaved rows, as the file stores them (not yet turned by
// any Exif orientation): grey (1 channel), grey and alpha (2), RGB (3) or
// RGBA (4); CV_8U for 8-bit files, CV_16U for anything deeper (10- and
// 12-bit samples and floats scaled to the full 0..65535 range). Alpha is
// straight (not premultiplied). A CMYK file is handed over as RGB.
struct DecodedPhoto {
    std::string error; // why the file cannot be read; empty on success

    int width = 0; // stored pixel size of the first (main) image
    int height = 0;
    cv::Mat pixels;                  // empty when only the header was asked for
    std::string colourModel = "RGB"; // as the file stores it: "RGB", "Gray" or "CMYK"
    int bitsPerSample = 8;           // as the file stores it (8, 10, 12, 16, 32)
    bool hasAlpha = false;

    // The colour profile of `pixels`: the file's embedded ICC profile, or
    // one made from its colour tags (PNG sRGB/cHRM/gAMA, HEIF nclx, JPEG XL's
    // encoded colour). Empty when the file says nothing about its colours.
    Bytes icc;

    Bytes exif;      // the Exif block from its TIFF byte-order mark ("II*\0"/"MM\0*"); or empty
    std::string xmp; // the XMP packet as stored (UTF-8 XML); or empty
    Bytes iptc;      // IPTC-NAA records (not wrapped in a Photoshop block); or empty

    double dpiX = 0.0; // pixels per inch the file's own header states; 0 when none
    double dpiY = 0.0;

    // True when the reader has already turned the pixels upright (HEIF's
    // own rotation and mirroring): any Exif orientation is then only a note
    // and must not be applied again.
    bool upright = false;

    bool ok() const { return error.empty(); }
};

// What a writer is handed.
struct EncodeRequest {
    // RGB (3 channels) or RGBA (4, straight alpha); CV_8U, or CV_16U where
    // the format holds 16 bits (PNG, TIFF; HEIF/AVIF and JPEG XL at their
    // 10/12 bits). Rows may be a view with a stride.
    cv::Mat pixels;
    Bytes icc;         // embedded when not empty
    Bytes exif;        // as in DecodedPhoto; embedded by the HEIF/AVIF and JPEG XL writers
    std::string xmp;   // as in DecodedPhoto; embedded by the HEIF/AVIF and JPEG XL writers
    int quality = 90;  // 1..100 for lossy formats; 100 means lossless where the format has it
    double dpiX = 0.0; // written where the format has a header field for it; 0: none
    double dpiY = 0.0;
    // Lossless formats: the fastest compression, for files that live only
    // until the program reads them back.
    bool quick = false;
};

// Every writer: encodes `request` into `file` (replacing its contents) and
// returns "" on success or why it failed (with `file` then unspecified).
// Writers never throw.

} // namespace lumivo::codecs
