#include "imagefiles/codecs/BmpCodec.h"

#include "imagefiles/PhotoFormats.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace lumivo::codecs {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr double kInchesPerMetre = 0.0254;

std::uint32_t le(ByteView bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + std::size_t(i)];
    }
    return value;
}

void putLe(Bytes& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// One channel's value under a bit-field mask, scaled to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Field(std::uint32_t m = 0) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            bits = std::popcount(mask);
        }
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t value = (pixel & mask) >> shift;
        const std::uint32_t most = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) * 255 + most / 2) /
                                         most);
    }
};

// Bitmaps store whole dots per metre: 300 dpi comes back as 299.9994. A
// value that close to a whole number of dots per inch is taken as that.
double dotsPerInch(std::int32_t perMetre) {
    const double dpi = perMetre * kInchesPerMetre;
    return std::abs(dpi - std::round(dpi)) < 0.02 ? std::round(dpi) : dpi;
}

struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = 0;
    std::size_t pixelsAt = 0;
    std::size_t paletteAt = 0;
    int paletteEntryBytes = 4;
    std::uint32_t paletteSize = 0;
    Field red, green, blue, alpha;
    double dpiX = 0.0, dpiY = 0.0;
    Bytes icc;
};

std::string readLayout(ByteView file, Layout& layout) {
    if (file.size() < kFileHeaderBytes + 12) {
        return "damaged image data (the file is too short for a bitmap)";
    }
    const std::uint32_t headerBytes = le(file, 14, 4);
    if (headerBytes != 12 && headerBytes < 40) {
        return "damaged image data (unknown bitmap header)";
    }
    if (kFileHeaderBytes + std::size_t(headerBytes) > file.size()) {
        return "damaged image data (the bitmap header is cut off)";
    }
    layout.pixelsAt = le(file, 10, 4);
    long long width = 0;
    long long height = 0;
    if (headerBytes == 12) {
        width = le(file, 18, 2);
        height = le(file, 20, 2);
        layout.bits = int(le(file, 24, 2));
        layout.paletteEntryBytes = 3;
    } else {
        width = static_cast<std::int32_t>(le(file, 18, 4));
        height = static_cast<std::int32_t>(le(file, 22, 4));
        layout.bits = int(le(file, 28, 2));
        layout.compression = le(file, 30, 4);
        const auto perMetreX = static_cast<std::int32_t>(le(file, 38, 4));
        const auto perMetreY = static_cast<std::int32_t>(le(file, 42, 4));
        if (perMetreX > 0 && perMetreY > 0) {
            layout.dpiX = dotsPerInch(perMetreX);
            layout.dpiY = dotsPerInch(perMetreY);
        }
        layout.paletteSize = le(file, 46, 4);
    }
    if (height < 0) {
        layout.topDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max()) {
        return "not a still image with pixels";
    }
    layout.width = int(width);
    layout.height = int(height);
    layout.paletteAt = kFileHeaderBytes + headerBytes;
    // A version 5 header may embed a colour profile, at an offset from the header's start.
    constexpr std::uint32_t kEmbedded = 0x4D424544; // 'MBED'
    if (headerBytes >= 124 && le(file, kFileHeaderBytes + 56, 4) == kEmbedded) {
        const std::uint64_t at =
            kFileHeaderBytes + std::uint64_t(le(file, kFileHeaderBytes + 112, 4));
        const std::uint64_t length = le(file, kFileHeaderBytes + 116, 4);
        if (length > 0 && at + length <= file.size()) {
            layout.icc.assign(file.begin() + std::ptrdiff_t(at),
                              file.begin() + std::ptrdiff_t(at + length));
        }
    }

    switch (layout.compression) {
    case 0: // BI_RGB
        if (layout.bits == 16) {
            layout.red = Field(0x7C00);
            layout.green = Field(0x03E0);
            layout.blue = Field(0x001F);
        } else if (layout.bits == 32) {
            layout.red = Field(0x00FF0000);
            layout.green = Field(0x0000FF00);
            layout.blue = Field(0x000000FF);
        }
        break;
    case 3: // BI_BITFIELDS
    case 6: // BI_ALPHABITFIELDS
        if (layout.bits != 16 && layout.bits != 32) {
            return "damaged image data (bit fields on a bitmap of " + std::to_string(layout.bits) +
                   " bits)";
        }
        {
            // The masks follow a 40-byte header, or are part of a larger one.
            const std::size_t at = kFileHeaderBytes + 40;
            const bool alphaMask = layout.compression == 6 || headerBytes >= 56;
            if (at + (alphaMask ? 16 : 12) > file.size()) {
                return "damaged image data (the bit fields are cut off)";
            }
            layout.red = Field(le(file, at, 4));
            layout.green = Field(le(file, at + 4, 4));
            layout.blue = Field(le(file, at + 8, 4));
            if (alphaMask) {
                layout.alpha = Field(le(file, at + 12, 4));
            }
            if (headerBytes == 40) {
                layout.paletteAt += layout.compression == 6 ? 16 : 12;
            }
        }
        break;
    case 1:
    case 2:
        return "this picture format is not supported (run-length compressed BMP)";
    default:
        return "this picture format is not supported (BMP with embedded JPEG or PNG)";
    }
    switch (layout.bits) {
    case 1:
    case 4:
    case 8:
        if (layout.paletteSize == 0 || layout.paletteSize > (1u << layout.bits)) {
            layout.paletteSize = 1u << layout.bits;
        }
        break;
    case 16:
    case 24:
    case 32:
        break;
    default:
        return "damaged image data (" + std::to_string(layout.bits) + " bits per pixel)";
    }
    return "";
}

} // namespace

bool isBmp(ByteView head) {
    if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    if (head.size() < 18) {
        return true; // too short to tell: the reader refuses it as damaged
    }
    // The info headers of Windows and OS/2 bitmaps.
    const std::uint32_t size = le(head, 14, 4);
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

DecodedPhoto decodeBmp(ByteView file, bool withPixels) {
    DecodedPhoto photo;
    Layout layout;
    photo.error = readLayout(file, layout);
    if (!photo.ok()) {
        return photo;
    }
    photo.width = layout.width;
    photo.height = layout.height;
    photo.dpiX = layout.dpiX;
    photo.dpiY = layout.dpiY;
    photo.hasAlpha = layout.alpha.bits > 0;
    photo.icc = layout.icc;
    photo.error =
        implausibleSizeProblem(layout.width, layout.height, static_cast<long long>(file.size()));
    if (!photo.ok() || !withPixels) {
        return photo;
    }
    const std::size_t rowBytes =
        ((std::size_t(layout.width) * std::size_t(layout.bits) + 31) / 32) * 4;
    if (layout.pixelsAt > file.size() ||
        rowBytes * std::size_t(layout.height) > file.size() - layout.pixelsAt) {
        photo.error = "damaged image data (the pixels are cut off)";
        return photo;
    }
    std::array<cv::Vec3b, 256> palette{};
    bool greyPalette = layout.bits <= 8;
    for (std::uint32_t i = 0; i < layout.paletteSize; ++i) {
        const std::size_t at = layout.paletteAt + i * std::size_t(layout.paletteEntryBytes);
        if (at + 3 > layout.pixelsAt || at + 3 > file.size()) {
            break;
        }
        palette[i] = cv::Vec3b(file[at + 2], file[at + 1], file[at]);
        greyPalette &= palette[i][0] == palette[i][1] && palette[i][1] == palette[i][2];
    }
    if (greyPalette) {
        photo.colourModel = "Gray";
    }
    try {
        const int channels = greyPalette ? 1 : photo.hasAlpha ? 4 : 3;
        photo.pixels.create(layout.height, layout.width, CV_8UC(channels));
        bool anyAlpha = false;
        for (int y = 0; y < layout.height; ++y) {
            const int stored = layout.topDown ? y : layout.height - 1 - y;
            const std::uint8_t* in = file.data() + layout.pixelsAt + rowBytes * std::size_t(stored);
            std::uint8_t* out = photo.pixels.ptr(y);
            for (int x = 0; x < layout.width; ++x, out += channels) {
                switch (layout.bits) {
                case 1:
                case 4:
                case 8: {
                    const int bit = x * layout.bits;
                    const int index =
                        (in[bit / 8] >> (8 - layout.bits - bit % 8)) & ((1 << layout.bits) - 1);
                    const cv::Vec3b& colour = palette[std::size_t(index)];
                    out[0] = colour[0];
                    if (channels >= 3) {
                        out[1] = colour[1];
                        out[2] = colour[2];
                    }
                    break;
                }
                case 24:
                    out[0] = in[3 * x + 2];
                    out[1] = in[3 * x + 1];
                    out[2] = in[3 * x];
                    break;
                default: {
                    const std::uint32_t pixel =
                        layout.bits == 16 ? le(file, std::size_t(in - file.data()) + 2 * x, 2)
                                          : le(file, std::size_t(in - file.data()) + 4 * x, 4);
                    out[0] = layout.red(pixel);
                    out[1] = layout.green(pixel);
                    out[2] = layout.blue(pixel);
                    if (channels == 4) {
                        out[3] = layout.alpha(pixel);
                        anyAlpha |= out[3] != 0;
                    }
                }
                }
            }
        }
        if (channels == 4 && !anyAlpha) {
            // Many writers leave the alpha byte zero: such a bitmap is opaque.
            photo.pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
        }
    } catch (const cv::Exception&) {
        photo.pixels.release();
        photo.error = "not enough memory for this picture";
    } catch (const std::bad_alloc&) {
        photo.pixels.release();
        photo.error = "not enough memory for this picture";
    }
    return photo;
}

std::string encodeBmp(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty()) {
        return "there are no pixels to write";
    }
    if (pixels.depth() != CV_8U) {
        return "BMP holds 8-bit samples only";
    }
    if (pixels.channels() != 1 && pixels.channels() != 3) {
        return "BMP is written without alpha: grey or RGB pixels only";
    }
    // Grey as 8 bits through a grey palette, colour as 24 bits.
    const bool grey = pixels.channels() == 1;
    const std::size_t rowBytes = (std::size_t(pixels.cols) * (grey ? 1 : 3) + 3) / 4 * 4;
    const std::size_t imageBytes = rowBytes * std::size_t(pixels.rows);
    const std::size_t headers = kFileHeaderBytes + 40 + (grey ? 256 * 4 : 0);
    if (imageBytes + headers > std::numeric_limits<std::uint32_t>::max()) {
        return "the picture is too large for a BMP file (4 GB at most)";
    }
    try {
        file.assign(headers + imageBytes, 0);
    } catch (const std::bad_alloc&) {
        return "not enough memory for the BMP file";
    }
    file[0] = 'B';
    file[1] = 'M';
    putLe(file, 2, std::uint32_t(file.size()), 4);
    putLe(file, 10, std::uint32_t(headers), 4);
    putLe(file, 14, 40, 4);
    putLe(file, 18, std::uint32_t(pixels.cols), 4);
    putLe(file, 22, std::uint32_t(pixels.rows), 4); // bottom-up
    putLe(file, 26, 1, 2);
    putLe(file, 28, grey ? 8 : 24, 2);
    putLe(file, 34, std::uint32_t(imageBytes), 4);
    if (request.dpiX > 0.0 && request.dpiY > 0.0) {
        putLe(file, 38, std::uint32_t(std::lround(request.dpiX / kInchesPerMetre)), 4);
        putLe(file, 42, std::uint32_t(std::lround(request.dpiY / kInchesPerMetre)), 4);
    }
    if (grey) {
        putLe(file, 46, 256, 4);
        for (std::uint32_t i = 0; i < 256; ++i) {
            putLe(file, kFileHeaderBytes + 40 + 4 * i, i * 0x010101u, 4);
        }
    }
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* in = pixels.ptr(y);
        std::uint8_t* out = file.data() + headers + rowBytes * std::size_t(pixels.rows - 1 - y);
        if (grey) {
            std::memcpy(out, in, std::size_t(pixels.cols));
            continue;
        }
        for (int x = 0; x < pixels.cols; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return "";
}

} // namespace lumivo::codecs
