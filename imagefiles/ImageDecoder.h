// Decoding a photo for the editor and the command-line tool.
#pragma once

#include "imagefiles/PhotoFormats.h"
#include "platform/Picture.h"

#include <string>
#include <vector>

namespace lumivo {

struct DecodeResult {
    PictureRef picture; // null on failure
    std::string error;  // why decoding failed; empty on success

    bool ok() const { return picture != nullptr; }
};

// Reads the first image of any still-image file the decoder supports into an
// upright picture: 8-bit premultiplied RGBA (16-bit and float samples reduced
// to 8 bits, grey made RGB, an opaque alpha added when there is none), turned
// by `orientation` (EXIF value; 1 or anything outside 2 to 8 leaves it as stored).
// Pictures of more than kMaxDecodedPixels are refused.
DecodeResult decodePicture(const std::string& path, int orientation);

// As above with the orientation of the file's own metadata dictionary.
DecodeResult decodeUprightPicture(const std::string& path);

// A photo decoded for the high-bit path: straight (not premultiplied)
// red-green-blue samples on the 0..65535 scale, CV_16UC3, or CV_16UC4 when
// the photo has an alpha channel that is not opaque everywhere. Grey is made
// RGB; 8-bit samples are widened (times 257). Upright like decodePicture's.
struct DeepDecodeResult {
    cv::Mat pixels;    // empty on failure
    std::string error; // why decoding failed; empty on success

    bool ok() const { return !pixels.empty(); }
};

// Reads the first image of `path` as decodePicture does, keeping 16 bits.
DeepDecodeResult decodeDeepPicture(const std::string& path, int orientation);

// Turns a raster stored with EXIF orientation `orientation` upright (the
// inverse of RotateWithEXIF). Values outside 2 to 8 return the input.
cv::Mat orientUpright(const cv::Mat& stored, int orientation);

} // namespace lumivo
