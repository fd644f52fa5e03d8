#include "imagefiles/codecs/BmpCodec.h"

#include "imagefiles/PhotoFormats.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo::codecs {
namespace {

constexpr const char* kNoMemory = "not enough memory for this picture";
constexpr std::size_t kInfoHeader = 14; // the bitmap header follows the 14-byte file header
constexpr std::uint32_t kEmbeddedProfile = 0x4D424544; // 'MBED'
constexpr double kInchesPerMetre = 0.0254;

std::uint32_t u32(ByteView bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t u16(ByteView bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool knownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:  // OS/2 1.x, BITMAPCOREHEADER
    case 16:  // OS/2 2.x, short
    case 40:  // BITMAPINFOHEADER
    case 52:  // with RGB masks
    case 56:  // with RGBA masks
    case 64:  // OS/2 2.x
    case 108: // BITMAPV4HEADER
    case 124: // BITMAPV5HEADER
        return true;
    default:
        return false;
    }
}

// A resolution stored in whole pixels per metre, as the dots per inch it
// was most likely made from (300 dpi is stored as 11811 and read as 299.9994).
double dpiOf(std::uint32_t pixelsPerMetre) {
    const double dpi = pixelsPerMetre * kInchesPerMetre;
    return std::abs(dpi - std::round(dpi)) < kInchesPerMetre ? std::round(dpi) : dpi;
}

struct Header {
    long long width = 0;
    long long height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
};

std::string readHeader(ByteView file, DecodedPhoto& photo, Header& header) {
    if (file.size() < kInfoHeader + 16) {
        return "damaged image data (the BMP header is cut short)";
    }
    const std::uint32_t size = u32(file, kInfoHeader);
    if (!knownHeaderSize(size) || file.size() < kInfoHeader + size) {
        return "damaged image data (unknown or cut BMP header)";
    }
    if (size == 12) {
        header.width = u16(file, 18);
        header.height = u16(file, 20);
        header.bitCount = u16(file, 24);
    } else {
        header.width = static_cast<std::int32_t>(u32(file, 18));
        header.height = std::llabs(static_cast<std::int32_t>(u32(file, 22))); // < 0: top-down
        header.bitCount = u16(file, 28);
        header.compression = size >= 20 ? u32(file, 30) : 0;
    }
    if (header.width <= 0 || header.height <= 0) {
        return "damaged image data (the BMP picture has no pixels)";
    }
    // What OpenCV's reader takes (it prints its refusal of anything else).
    if (header.compression > 3) {
        return "unsupported BMP compression (" + std::to_string(header.compression) + ")";
    }
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return "damaged image data (" + std::to_string(header.bitCount) + " bits a BMP pixel)";
    }
    if (size >= 40) {
        const std::uint32_t x = u32(file, kInfoHeader + 24);
        const std::uint32_t y = u32(file, kInfoHeader + 28);
        if (x > 0 && y > 0) {
            photo.dpiX = dpiOf(x);
            photo.dpiY = dpiOf(y);
        }
    }
    if (size >= 56 && header.bitCount == 32 && header.compression == 3) {
        photo.hasAlpha = u32(file, kInfoHeader + 52) != 0; // the alpha mask
    }
    // BITMAPV5HEADER: a profile embedded at an offset from the header's start.
    if (size >= 124 && u32(file, kInfoHeader + 56) == kEmbeddedProfile) {
        const std::uint64_t at =
            kInfoHeader + static_cast<std::uint64_t>(u32(file, kInfoHeader + 112));
        const std::uint64_t length = u32(file, kInfoHeader + 116);
        if (length > 0 && at + length <= file.size()) {
            photo.icc.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                             file.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
    }
    return "";
}

void decodeInto(DecodedPhoto& photo, ByteView file, bool withPixels) {
    if (!isBmp(file)) {
        photo.error = "not a BMP file";
        return;
    }
    Header header;
    photo.error = readHeader(file, photo, header);
    if (!photo.ok()) {
        return;
    }
    photo.width = static_cast<int>(header.width);
    photo.height = static_cast<int>(header.height);
    photo.error =
        implausibleSizeProblem(header.width, header.height, static_cast<long long>(file.size()));
    if (!photo.ok() || !withPixels) {
        return;
    }
    // Uncompressed rows must all be there: OpenCV would print its complaint.
    const bool uncompressed = header.compression == 0 || header.compression == 3;
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
    if (uncompressed &&
        u32(file, 10) + rowBytes * static_cast<std::uint64_t>(header.height) > file.size()) {
        photo.error = "damaged image data (the BMP file is cut short)";
        return;
    }
    const cv::Mat bytes(1, static_cast<int>(file.size()), CV_8U,
                        const_cast<std::uint8_t*>(file.data()));
    cv::Mat pixels = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    if (pixels.empty() || pixels.depth() != CV_8U) {
        photo.error = "damaged image data (OpenCV cannot decode this BMP)";
        return;
    }
    switch (pixels.channels()) {
    case 1:
        photo.colourModel = "Gray";
        break;
    case 3:
        cv::cvtColor(pixels, pixels, cv::COLOR_BGR2RGB);
        break;
    case 4:
        cv::cvtColor(pixels, pixels, cv::COLOR_BGRA2RGBA);
        break;
    default:
        photo.error = "damaged image data (unexpected BMP channels)";
        return;
    }
    photo.hasAlpha = pixels.channels() == 4;
    photo.pixels = std::move(pixels);
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string encodeInto(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty()) {
        return "no pixels to write";
    }
    if (pixels.depth() != CV_8U) {
        return "BMP holds 8-bit samples only: convert the pixels to 8 bits first";
    }
    if (pixels.channels() == 4) {
        return "BMP is written without alpha: compose the picture over a background first";
    }
    if (pixels.channels() != 3 && pixels.channels() != 1) {
        return "BMP is written from RGB or grey pixels";
    }
    cv::Mat bgr;
    if (pixels.channels() == 3) {
        cv::cvtColor(pixels, bgr, cv::COLOR_RGB2BGR);
    } else {
        bgr = pixels;
    }
    std::vector<uchar> encoded;
    if (!cv::imencode(".bmp", bgr, encoded)) {
        return "cannot write the BMP";
    }
    file.assign(encoded.begin(), encoded.end());
    // OpenCV leaves the resolution at 0: stored as pixels per metre.
    if (request.dpiX > 0.0 && request.dpiY > 0.0 && file.size() >= kInfoHeader + 40 &&
        u32(file, kInfoHeader) >= 40) {
        const auto put = [&](std::size_t at, double dpi) {
            const auto perMetre = static_cast<std::uint32_t>(std::lround(dpi / kInchesPerMetre));
            for (int i = 0; i < 4; ++i) {
                file[at + i] = static_cast<std::uint8_t>(perMetre >> (8 * i));
            }
        };
        put(kInfoHeader + 24, request.dpiX);
        put(kInfoHeader + 28, request.dpiY);
    }
    return "";
}

} // namespace

bool isBmp(ByteView head) {
    if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    return head.size() < kInfoHeader + 4 || knownHeaderSize(u32(head, kInfoHeader));
}

DecodedPhoto decodeBmp(ByteView file, bool withPixels) {
    DecodedPhoto photo;
    try {
        decodeInto(photo, file, withPixels);
    } catch (const std::bad_alloc&) {
        photo.error = kNoMemory;
    } catch (const cv::Exception& e) {
        photo.error = e.code == cv::Error::StsNoMem
                          ? kNoMemory
                          : "damaged image data (" + firstLine(e.err) + ")";
    } catch (...) {
        photo.error = "damaged image data (unexpected failure reading the BMP)";
    }
    if (!photo.ok()) {
        photo.pixels.release();
    }
    return photo;
}

std::string encodeBmp(const EncodeRequest& request, Bytes& file) {
    try {
        return encodeInto(request, file);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? kNoMemory
                                             : "cannot write the BMP (" + firstLine(e.err) + ")";
    } catch (...) {
        return "cannot write the BMP (unexpected failure)";
    }
}

} // namespace lumivo::codecs
