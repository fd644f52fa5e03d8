// The PNG writer (declared in PngCodec.h).
#include "imagefiles/codecs/PngCodec.h"

#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>
#include <png.h>
#include <zlib.h>

namespace lumivo::codecs {

namespace {

constexpr int kCompressionLevel = 6;
// Run-length matching only: on photos, after libpng's adaptive row filters,
// deflate's long-distance search finds almost nothing. Measured on a 24 MP
// photo on a busy two-core machine: the default strategy took 33 to 38 s for
// 31.6 MB, Z_RLE 3 to 5 s for 30.5 MB (OpenCV's default, level 1 with only
// the Sub filter, 1.3 to 3 s for 31.8 MB).
constexpr int kCompressionStrategy = Z_RLE;

// Plain C state shared with libpng's callbacks.
struct WriteState {
    std::jmp_buf jump;
    char message[256];
    char warning[256]; // the first warning while the profile is being embedded
    bool embeddingProfile;
    bool profileRefused;
    bool outOfMemory;
    Bytes* file;
};

WriteState& stateOf(png_structp png) {
    return *static_cast<WriteState*>(png_get_error_ptr(png));
}

void copyMessage(char (&target)[256], png_const_charp message) {
    std::strncpy(target, message ? message : "", sizeof target - 1);
    target[sizeof target - 1] = '\0';
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    WriteState& state = stateOf(png);
    copyMessage(state.message, message);
    state.profileRefused = state.embeddingProfile;
    std::longjmp(state.jump, 1);
}

void onWarning(png_structp png, png_const_charp message) {
    WriteState& state = stateOf(png);
    if (state.embeddingProfile && state.warning[0] == '\0') {
        copyMessage(state.warning, message);
    }
}

// Appends to the caller's vector; the exception, if any, ends inside this
// function, and the library's error is raised only after it.
bool append(Bytes& file, const std::uint8_t* data, std::size_t length) {
    try {
        file.insert(file.end(), data, data + length);
        return true;
    } catch (...) {
        return false;
    }
}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto& state = *static_cast<WriteState*>(png_get_io_ptr(png));
    if (!append(*state.file, data, length)) {
        state.outOfMemory = true;
        png_error(png, "out of memory");
    }
}

void flush(png_structp) {}

struct Writer {
    WriteState state{};
    png_structp png = nullptr;
    png_infop info = nullptr;

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

struct Picture {
    const std::uint8_t* pixels;
    std::size_t step;
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    const std::uint8_t* icc;
    std::size_t iccSize;
    double dpiX;
    double dpiY;
    bool quick;
};

png_uint_32 perMetre(double dpi) {
    return static_cast<png_uint_32>(std::lround(dpi / 0.0254));
}

// Plain C state only: the longjmp lands here.
bool compress(Writer& writer, const Picture& picture) {
    if (setjmp(writer.state.jump)) {
        return false;
    }
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer.state, onError, onWarning);
    if (writer.png == nullptr) {
        writer.state.outOfMemory = true;
        return false;
    }
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) {
        writer.state.outOfMemory = true;
        return false;
    }
    png_set_write_fn(writer.png, &writer.state, writeBytes, flush);
    if (picture.quick) {
        // Stored rows: the least time to write and to read back.
        png_set_compression_level(writer.png, 0);
        png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    } else {
        png_set_compression_level(writer.png, kCompressionLevel);
        png_set_compression_strategy(writer.png, kCompressionStrategy);
    }
    png_set_IHDR(writer.png, writer.info, picture.width, picture.height, picture.bitDepth,
                 picture.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (picture.iccSize > 0) {
        // libpng checks the profile here: it refuses it with an error, or
        // drops it after a warning.
        writer.state.embeddingProfile = true;
        png_set_iCCP(writer.png, writer.info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, picture.icc,
                     static_cast<png_uint_32>(picture.iccSize));
        writer.state.embeddingProfile = false;
        if (!png_get_valid(writer.png, writer.info, PNG_INFO_iCCP)) {
            writer.state.profileRefused = true;
            std::memcpy(writer.state.message, writer.state.warning, sizeof writer.state.message);
            return false;
        }
    }
    if (picture.dpiX > 0.0 || picture.dpiY > 0.0) {
        png_set_pHYs(
            writer.png, writer.info, perMetre(picture.dpiX > 0.0 ? picture.dpiX : picture.dpiY),
            perMetre(picture.dpiY > 0.0 ? picture.dpiY : picture.dpiX), PNG_RESOLUTION_METER);
    }
    png_write_info(writer.png, writer.info);
    if (picture.bitDepth == 16 && std::endian::native == std::endian::little) {
        png_set_swap(writer.png);
    }
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        png_write_row(writer.png, picture.pixels + y * picture.step);
    }
    png_write_end(writer.png, nullptr);
    return true;
}

std::string encode(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty() || pixels.dims != 2) {
        return "there is no picture to write";
    }
    if (pixels.depth() != CV_8U && pixels.depth() != CV_16U) {
        return "the PNG writer takes 8- or 16-bit pixels only";
    }
    if (pixels.channels() != 3 && pixels.channels() != 4) {
        return "the PNG writer takes RGB or RGBA pictures only";
    }
    if (request.icc.size() > PNG_UINT_31_MAX) {
        return "the colour profile is too large for a PNG";
    }
    const Picture picture{pixels.data,
                          pixels.step[0],
                          static_cast<png_uint_32>(pixels.cols),
                          static_cast<png_uint_32>(pixels.rows),
                          pixels.depth() == CV_16U ? 16 : 8,
                          pixels.channels() == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                          request.icc.data(),
                          request.icc.size(),
                          request.dpiX,
                          request.dpiY,
                          request.quick};
    file.clear();
    Writer writer;
    writer.state.file = &file;
    if (compress(writer, picture)) {
        return "";
    }
    if (writer.state.outOfMemory) {
        return "not enough memory for this picture";
    }
    std::string message(writer.state.message);
    message = message.substr(0, message.find('\n'));
    if (writer.state.profileRefused) {
        return "the colour profile cannot be embedded in a PNG (" +
               (message.empty() ? std::string("libpng refuses it") : message) + ")";
    }
    return "cannot write the PNG (" + message + ")";
}

} // namespace

std::string encodePng(const EncodeRequest& request, Bytes& file) {
    try {
        return encode(request, file);
    } catch (const std::bad_alloc&) {
        return "not enough memory for this picture";
    } catch (const std::exception& e) {
        return std::string("cannot write the PNG (") + e.what() + ")";
    } catch (...) {
        return "cannot write the PNG";
    }
}

} // namespace lumivo::codecs
