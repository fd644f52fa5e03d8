#include "imagefiles/codecs/PngCodec.h"

#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"
#include "imagefiles/codecs/PngTextMetadata.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <png.h>
#include <vector>

namespace lumivo::codecs {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// What libpng itself may allocate for one file besides the pixels (which go
// straight into our rows): row buffers, zlib's state, and the ancillary
// chunks it keeps (text, profiles). Real files need a few MB; a crafted one
// with many huge compressed text chunks is stopped here.
constexpr std::size_t kLibraryMemoryBudget = 256u << 20;
// The largest single chunk libpng will take in (a text or profile, inflated).
constexpr png_alloc_size_t kMaxChunkSize = 32u << 20;
constexpr char kOverBudget[] = "ancillary chunks take too much memory";

// Plain C state shared with libpng's callbacks.
struct ReadState {
    std::jmp_buf jump;
    char message[256];
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    std::size_t allocated;
    bool overBudget;
    bool outOfMemory;
    // The file's own layout, before the transforms that expand it.
    int colourType;
    int bitDepth;
};

ReadState& stateOf(png_structp png) {
    return *static_cast<ReadState*>(png_get_error_ptr(png));
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    ReadState& state = stateOf(png);
    std::strncpy(state.message, message ? message : "", sizeof state.message - 1);
    state.message[sizeof state.message - 1] = '\0';
    std::longjmp(state.jump, 1);
}

// Warnings on the way are about ancillary chunks libpng drops (a profile it
// cannot use, say); damage to the picture itself comes as an error.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto& state = *static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state.size - state.position) {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, state.data + state.position, length);
    state.position += length;
}

// libpng's allocations, counted against kLibraryMemoryBudget; each block
// keeps its size in front of it.
constexpr std::size_t kSizeHeader = alignof(std::max_align_t);

png_voidp allocate(png_structp png, png_alloc_size_t size) {
    auto& state = *static_cast<ReadState*>(png_get_mem_ptr(png));
    if (size > kLibraryMemoryBudget - state.allocated) {
        state.overBudget = true;
        return nullptr;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + kSizeHeader));
    if (block == nullptr) {
        state.outOfMemory = true;
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    state.allocated += size;
    return block + kSizeHeader;
}

void release(png_structp png, png_voidp pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto& state = *static_cast<ReadState*>(png_get_mem_ptr(png));
    auto* block = static_cast<std::uint8_t*>(pointer) - kSizeHeader;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    state.allocated -= size;
    std::free(block);
}

// libpng's reader; destroyed in ordinary C++ flow after every setjmp frame
// has returned.
struct Reader {
    ReadState state{};
    png_structp png = nullptr;
    png_infop info = nullptr;

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Plain C state only: the longjmp lands here.
bool readHeader(Reader& reader) {
    if (setjmp(reader.state.jump)) {
        return false;
    }
    reader.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reader.state, onError, onWarning,
                                          &reader.state, allocate, release);
    if (reader.png == nullptr) {
        reader.state.outOfMemory = true;
        return false;
    }
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        reader.state.outOfMemory = true;
        return false;
    }
    png_set_read_fn(reader.png, &reader.state, readBytes);
    // A damaged ancillary chunk is damage too, not something to skip quietly.
    png_set_crc_action(reader.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // The picture's size is checked against its file size instead.
    png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(reader.png, kMaxChunkSize);
    png_read_info(reader.png, reader.info);

    reader.state.colourType = png_get_color_type(reader.png, reader.info);
    reader.state.bitDepth = png_get_bit_depth(reader.png, reader.info);
    // Palette to RGB, 1-, 2- and 4-bit grey to 8 bits, tRNS to an alpha channel.
    png_set_expand(reader.png);
    if (reader.state.bitDepth == 16 && std::endian::native == std::endian::little) {
        png_set_swap(reader.png);
    }
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);
    return true;
}

// Plain C state only: the longjmp lands here. `rows` points into the
// destination picture.
bool readPixels(Reader& reader, png_bytepp rows) {
    if (setjmp(reader.state.jump)) {
        return false;
    }
    // Too much image data or trailing compressed data: damage, not a warning.
    png_set_benign_errors(reader.png, 0);
    png_read_image(reader.png, rows);
    png_read_end(reader.png, reader.info);
    return true;
}

DecodedPhoto refused(std::string reason) {
    DecodedPhoto photo;
    photo.error = std::move(reason);
    return photo;
}

std::string failureText(const ReadState& state) {
    if (state.outOfMemory) {
        return "not enough memory for this picture";
    }
    std::string message = state.overBudget ? kOverBudget : state.message;
    message = message.substr(0, message.find('\n'));
    return "damaged image data (" + (message.empty() ? std::string("unknown error") : message) +
           ")";
}

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// True when a text or eXIf chunk follows the image data: only a full read
// reaches it.
bool metadataAfterImageData(ByteView file) {
    bool afterImageData = false;
    std::size_t at = sizeof kSignature;
    while (at + 8 <= file.size()) {
        const std::size_t length = bigEndian32(&file[at]);
        const std::string_view type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (type == "IDAT") {
            afterImageData = true;
        } else if (afterImageData &&
                   (type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "eXIf")) {
            return true;
        }
        if (length > file.size() - at - 8) {
            return false;
        }
        at += 12 + length;
    }
    return false;
}

Bytes profileFromColourChunks(png_structp png, png_infop info) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && length > 0) {
        return Bytes(profile, profile + length);
    }
    // The profiles made from the colour chunks are RGB profiles; a grey
    // picture keeps none.
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0) {
        return {};
    }
    if (png_get_valid(png, info, PNG_INFO_sRGB)) {
        return srgbProfile();
    }
    double fileGamma = 0.0;
    const bool hasGamma = png_get_gAMA(png, info, &fileGamma) && fileGamma > 0.0;
    // gAMA holds the encoding exponent (0.45455 for a 2.2 display gamma).
    const ToneCurve curve = hasGamma ? ToneCurve{ToneCurve::Kind::Gamma, 1.0 / fileGamma}
                                     : ToneCurve{ToneCurve::Kind::Srgb};
    Chromaticities c{};
    if (png_get_cHRM(png, info, &c.whiteX, &c.whiteY, &c.redX, &c.redY, &c.greenX, &c.greenY,
                     &c.blueX, &c.blueY)) {
        return rgbProfile(c, curve, "PNG colour chunks");
    }
    // gAMA near 1/2.2 alone is what an untagged picture is taken to be anyway.
    if (hasGamma && std::abs(1.0 / fileGamma - 2.2) > 0.05) {
        return rgbProfile(kSrgbPrimaries, curve, "PNG gamma");
    }
    return {};
}

void readMetadata(png_structp png, png_infop info, DecodedPhoto& photo) {
    png::TextMetadata text;
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& t = texts[i];
        const std::size_t length =
            t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
        png::readTextChunk(t.key ? t.key : "", std::string_view(t.text ? t.text : "", length),
                           text);
    }
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exifLength > 0) {
        photo.exif.assign(exif, exif + exifLength);
    } else {
        photo.exif = std::move(text.exif);
    }
    photo.xmp = std::move(text.xmp);
    photo.iptc = std::move(text.iptc);

    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        photo.dpiX = x * 0.0254;
        photo.dpiY = y * 0.0254;
    }
}

DecodedPhoto decode(ByteView file, bool withPixels) {
    // Refuse a crafted size from the header bytes before libpng takes any
    // memory for the file's chunks.
    if (file.size() >= 24 && isPng(file) && std::memcmp(&file[12], "IHDR", 4) == 0) {
        if (std::string problem =
                implausibleSizeProblem(bigEndian32(&file[16]), bigEndian32(&file[20]),
                                       static_cast<long long>(file.size()));
            !problem.empty()) {
            return refused(std::move(problem));
        }
    }
    Reader reader;
    reader.state.data = file.data();
    reader.state.size = file.size();
    if (!readHeader(reader)) {
        return refused(failureText(reader.state));
    }
    png_structp png = reader.png;
    png_infop info = reader.info;
    DecodedPhoto photo;
    photo.width = static_cast<int>(png_get_image_width(png, info));
    photo.height = static_cast<int>(png_get_image_height(png, info));
    if (std::string problem =
            implausibleSizeProblem(photo.width, photo.height, static_cast<long long>(file.size()));
        !problem.empty()) {
        return refused(std::move(problem));
    }
    const int colourType = reader.state.colourType;
    photo.colourModel = (colourType & PNG_COLOR_MASK_COLOR) ? "RGB" : "Gray";
    photo.bitsPerSample = colourType == PNG_COLOR_TYPE_PALETTE ? 8 : reader.state.bitDepth;
    photo.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    photo.icc = profileFromColourChunks(png, info);

    if (withPixels || metadataAfterImageData(file)) {
        const int channels = png_get_channels(png, info);
        const int depth = png_get_bit_depth(png, info) == 16 ? CV_16U : CV_8U;
        cv::Mat pixels(photo.height, photo.width, CV_MAKETYPE(depth, channels));
        if (png_get_rowbytes(png, info) != pixels.cols * pixels.elemSize()) {
            return refused("damaged image data (unexpected row layout)");
        }
        std::vector<png_bytep> rows(static_cast<std::size_t>(pixels.rows));
        for (int y = 0; y < pixels.rows; ++y) {
            rows[static_cast<std::size_t>(y)] = pixels.ptr(y);
        }
        if (!readPixels(reader, rows.data())) {
            return refused(failureText(reader.state));
        }
        if (withPixels) {
            photo.pixels = std::move(pixels);
        }
    }
    readMetadata(png, info, photo);
    return photo;
}

} // namespace

bool isPng(ByteView head) {
    return head.size() >= sizeof kSignature &&
           std::equal(std::begin(kSignature), std::end(kSignature), head.begin());
}

DecodedPhoto decodePng(ByteView file, bool withPixels) {
    return guardedDecode([&] { return decode(file, withPixels); }, "cannot decode the PNG");
}

} // namespace lumivo::codecs
