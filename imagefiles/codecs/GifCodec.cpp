/*
 * Reads the first frame of a GIF held in memory and writes a picture as a one-frame GIF, with
 * giflib reaching the bytes through a callback on each side. Reading checks the screen size, walks
 * the records to the first image descriptor, chooses RGB or RGBA from what it met, and maps index
 * rows through the palette onto a canvas. Writing makes alpha all-or-nothing, lets libimagequant
 * pick palette and indices, then emits screen header, optional transparency block and rows in that
 * order. Failures travel as text, with an empty string for success.
 */
#include "imagefiles/codecs/GifCodec.h"

#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>
#include <libimagequant.h>
#include <memory>
#include <new>
#include <opencv2/imgproc.hpp>

namespace lumivo::codecs {
namespace {

constexpr int kMostGifPixels = 65535; // the header's 16-bit width and height

std::string gifProblem(int code) {
    if (code == D_GIF_ERR_NOT_ENOUGH_MEM || code == E_GIF_ERR_NOT_ENOUGH_MEM) {
        return kOutOfMemory;
    }
    // GifErrorString returns null for a code it does not know, and a std::string must not be built
    // from null.
    const char* text = GifErrorString(code);
    return "damaged image data (" + std::string(text ? text : "unknown GIF error") + ")";
}

// --- reading -----------------------------------------------------------------

struct ByteReader {
    // The whole file, not owned. readBytes keeps the position below at or under its size, so the
    // subtraction there cannot wrap around.
    ByteView bytes;
    std::size_t position = 0;
};

// giflib's read callback. Near the end of the file it hands over what is left, so a request for 10
// bytes with 4 remaining returns 4; giflib takes the short count as a failed read.
int readBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* reader = static_cast<ByteReader*>(gif->UserData);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)),
                                       reader->bytes.size() - reader->position);
    std::memcpy(out, reader->bytes.data() + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

struct GifReaderCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifReader = std::unique_ptr<GifFileType, GifReaderCloser>;

// Reads the records up to the first frame's image descriptor (now in
// gif->Image), keeping the transparent index of the graphics control
// extension before it; "" or why not.
std::string readUpToFirstFrame(GifFileType* gif, int& transparentIndex) {
    // Stays at this value unless a graphics control extension names an index. If several such
    // extensions precede the frame, the last one that parses wins.
    transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            return gifProblem(gif->Error);
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            return DGifGetImageDesc(gif) == GIF_ERROR ? gifProblem(gif->Error) : "";
        }
        if (type == TERMINATE_RECORD_TYPE) {
            return "damaged image data (the GIF file holds no picture)";
        }
        if (type != EXTENSION_RECORD_TYPE) {
            return gifProblem(D_GIF_ERR_WRONG_RECORD);
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
            return gifProblem(gif->Error);
        }
        // giflib puts the sub-block's length in block[0] and its data after it. A graphics control
        // block has exactly 4 data bytes, so any other length is passed over rather than parsed.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparentIndex = control.TransparentColor;
            }
        }
        // An extension is a chain of sub-blocks that giflib ends with a null block. The chain must
        // be read to that end, even for extensions of no interest here, or the next record type
        // would be read from the middle of it.
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                return gifProblem(gif->Error);
            }
        }
    }
}

// Decodes the frame's rows (interlaced or not) through its palette onto
// `canvas` (RGB or RGBA, already cleared where the frame does not reach).
std::string composeFrame(GifFileType* gif, int transparentIndex, cv::Mat& canvas) {
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr) {
        return "damaged image data (the GIF frame has no colour table)";
    }
    // Indices beyond the table come out black, as browsers show them.
    std::array<cv::Vec4b, 256> colours;
    colours.fill(cv::Vec4b(0, 0, 0, 255));
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        colours[i] = cv::Vec4b(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
    }
    // Done after the palette is copied, so that it replaces the table's colour for this index. The
    // all-zero value equals the cleared canvas, so transparent pixels and uncovered screen look
    // the same.
    if (transparentIndex >= 0 && transparentIndex < 256) {
        colours[transparentIndex] = cv::Vec4b(0, 0, 0, 0);
    }

    const int channels = canvas.channels();
    // The frame's columns that fall on the canvas: on a screen 100 wide, a frame at Left 90 with
    // Width 20 gives 90 to 100, and the last 10 indices of each row are dropped.
    const int firstX = std::clamp(frame.Left, 0, canvas.cols);
    const int lastX = std::clamp(frame.Left + frame.Width, 0, canvas.cols);
    std::vector<GifPixelType> row(static_cast<std::size_t>(std::max(frame.Width, 1)));
    const auto putRow = [&](int y) -> bool {
        // The row is decoded before its position is checked, because the compressed rows follow
        // one another in a single stream: skipping one below the screen would leave the decoder
        // out of step.
        if (DGifGetLine(gif, row.data(), frame.Width) == GIF_ERROR) {
            return false;
        }
        const int canvasY = frame.Top + y;
        if (canvasY < 0 || canvasY >= canvas.rows) {
            return true;
        }
        const GifPixelType* index = row.data() + (firstX - frame.Left);
        if (channels == 4) {
            auto* out = canvas.ptr<cv::Vec4b>(canvasY) + firstX;
            for (int x = firstX; x < lastX; ++x) {
                *out++ = colours[*index++];
            }
        } else {
            // Dropping alpha loses nothing here: the canvas has three channels only when there is
            // no transparent index, so all entries are opaque.
            auto* out = canvas.ptr<cv::Vec3b>(canvasY) + firstX;
            for (int x = firstX; x < lastX; ++x) {
                const cv::Vec4b& colour = colours[*index++];
                *out++ = cv::Vec3b(colour[0], colour[1], colour[2]);
            }
        }
        return true;
    };

    if (frame.Width <= 0 || frame.Height <= 0) {
        return "damaged image data (the GIF frame is empty)";
    }
    if (frame.Interlace) {
        // The four passes of an interlaced GIF: every 8th row from 0, every
        // 8th from 4, every 4th from 2, every 2nd from 1.
        constexpr int kStart[] = {0, 4, 2, 1};
        constexpr int kStep[] = {8, 8, 4, 2};
        // Rows arrive in pass order, and `y` is where each belongs. For a height of 10 the passes
        // give 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9, which is each row once.
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
                if (!putRow(y)) {
                    return gifProblem(gif->Error);
                }
            }
        }
    } else {
        for (int y = 0; y < frame.Height; ++y) {
            if (!putRow(y)) {
                return gifProblem(gif->Error);
            }
        }
    }
    return "";
}

void decodeInto(DecodedPhoto& photo, ByteView file, bool withPixels) {
    if (!isGif(file)) {
        photo.error = "not a GIF file";
        return;
    }
    // giflib keeps a pointer to this reader, so it is declared before `gif` and thus destroyed
    // after it.
    ByteReader reader{file};
    int code = 0;
    GifReader gif(DGifOpen(&reader, readBytes, &code));
    if (!gif) {
        photo.error = gifProblem(code);
        return;
    }
    photo.width = gif->SWidth;
    photo.height = gif->SHeight;
    photo.colourModel = "RGB";
    photo.bitsPerSample = 8;
    if (photo.width <= 0 || photo.height <= 0) {
        photo.error = "damaged image data (the GIF screen is empty)";
        return;
    }
    // Checked before the canvas is allocated, since the header alone sets its size and a tiny file
    // can claim a huge screen.
    photo.error =
        implausibleSizeProblem(photo.width, photo.height, static_cast<long long>(file.size()));
    if (!photo.ok()) {
        return;
    }

    int transparentIndex = NO_TRANSPARENT_COLOR;
    // Needed even when only the header was asked for: whether the photo has alpha depends on the
    // transparent index and on the frame's position, both stored after the screen header.
    photo.error = readUpToFirstFrame(gif.get(), transparentIndex);
    if (!photo.ok()) {
        return;
    }
    const GifImageDesc& frame = gif->Image;
    // A frame of 90 x 100 at Left 10 on a 100 x 100 screen fails the first test, so the photo
    // becomes RGBA with its left 10 columns transparent.
    const bool coversScreen = frame.Left <= 0 && frame.Top <= 0 &&
                              frame.Left + frame.Width >= photo.width &&
                              frame.Top + frame.Height >= photo.height;
    photo.hasAlpha = transparentIndex != NO_TRANSPARENT_COLOR || !coversScreen;
    if (!withPixels) {
        return;
    }

    // The new matrix is uninitialised. That is enough when the frame covers the screen, because
    // composeFrame then writes all the pixels; otherwise the clearing below must come first.
    cv::Mat canvas(photo.height, photo.width, CV_8UC(photo.hasAlpha ? 4 : 3));
    if (!coversScreen) {
        canvas.setTo(cv::Scalar::all(0)); // uncovered screen is transparent, as browsers show it
    }
    photo.error = composeFrame(gif.get(), transparentIndex, canvas);
    if (photo.ok()) {
        photo.pixels = std::move(canvas);
    }
}

// --- writing -----------------------------------------------------------------

int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

struct GifWriterCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};
using GifWriter = std::unique_ptr<GifFileType, GifWriterCloser>;

struct LiqRelease {
    void operator()(liq_attr* attributes) const { liq_attr_destroy(attributes); }
    void operator()(liq_image* image) const { liq_image_destroy(image); }
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqRelease>;
using LiqImage = std::unique_ptr<liq_image, LiqRelease>;
using LiqResult = std::unique_ptr<liq_result, LiqRelease>;
using GifColourMap = std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)>;

std::string quantiseProblem(liq_error code) {
    if (code == LIQ_OUT_OF_MEMORY) {
        return kOutOfMemory;
    }
    return "cannot choose the GIF palette (libimagequant error " + std::to_string(code) + ")";
}

// The picture as contiguous RGBA for libimagequant, alpha made all-or-nothing
// (below 128: transparent, with its colour cleared so that every transparent
// pixel is one colour); `transparent` says whether any pixel is.
cv::Mat quantiserInput(const cv::Mat& pixels, bool& transparent) {
    cv::Mat rgba;
    transparent = false;
    if (pixels.channels() == 3) {
        // The conversion allocates a new matrix, so the result is contiguous even if the source
        // rows had a stride, and its alpha is 255 throughout.
        cv::cvtColor(pixels, rgba, cv::COLOR_RGB2RGBA);
        return rgba;
    }
    cv::Mat alpha;
    cv::extractChannel(pixels, alpha, 3);
    double least = 255.0;
    cv::minMaxLoc(alpha, &least);
    transparent = least < 128.0;
    pixels.copyTo(rgba);
    // The mask and the threshold split at the same place: alpha 127 has its colour cleared and
    // becomes 0, while 128 keeps its colour and becomes 255. The source pixels are not changed, as
    // both matrices here are copies.
    if (transparent) {
        rgba.setTo(cv::Scalar::all(0), alpha < 128);
        cv::threshold(alpha, alpha, 127, 255, cv::THRESH_BINARY);
    } else {
        alpha.setTo(255);
    }
    cv::insertChannel(alpha, rgba, 3);
    return rgba;
}

std::string encodeInto(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty()) {
        return "no pixels to write";
    }
    if (pixels.depth() != CV_8U) {
        return "GIF holds 8-bit samples only: convert the pixels to 8 bits first";
    }
    if (pixels.channels() != 3 && pixels.channels() != 4) {
        return "GIF is written from RGB or RGBA pixels, not " + std::to_string(pixels.channels()) +
               " channels";
    }
    if (pixels.cols > kMostGifPixels || pixels.rows > kMostGifPixels) {
        return "a GIF picture is at most 65535 x 65535 pixels; this one is " +
               std::to_string(pixels.cols) + " x " + std::to_string(pixels.rows);
    }
    const int width = pixels.cols;
    const int height = pixels.rows;

    // Palette and remapping are most of the time: for a 24-megapixel photo,
    // measured on a shared 2-core machine under load, 2-9 s to choose the
    // palette (more for pictures of many colours) and 11-14 s for the
    // dithered remapping; libimagequant spreads both over OpenMP threads.
    bool transparent = false;
    cv::Mat rgba = quantiserInput(pixels, transparent);
    LiqAttr attributes(liq_attr_create());
    if (!attributes) {
        return kOutOfMemory;
    }
    liq_set_max_colors(attributes.get(), 256);
    // libimagequant keeps a pointer to these pixels instead of copying them, so `rgba` must
    // outlive `image`. Declaring it first gives that order on early returns. A gamma of 0 selects
    // the library's default.
    LiqImage image(liq_image_create_rgba(attributes.get(), rgba.data, width, height, 0.0));
    if (!image) {
        return kOutOfMemory;
    }
    liq_result* quantised = nullptr;
    liq_error code = liq_image_quantize(image.get(), attributes.get(), &quantised);
    // Takes ownership before the code is checked, so the result is freed on each way out; after a
    // failure it may simply be null.
    LiqResult result(quantised);
    if (code != LIQ_OK) {
        return quantiseProblem(code);
    }
    liq_set_dithering_level(result.get(), 1.0f);
    cv::Mat indices(height, width, CV_8U);
    code = liq_write_remapped_image(result.get(), image.get(), indices.data, indices.total());
    if (code != LIQ_OK) {
        return quantiseProblem(code);
    }
    // The image goes before the pixels it points to. Both are finished with once the indices
    // exist, and at 4 bytes a pixel `rgba` is four times the size of the index matrix.
    image.reset();
    rgba.release();
    // Read after the remapping, because libimagequant may still refine the palette during that
    // step.
    const liq_palette* palette = liq_get_palette(result.get());
    if (palette == nullptr || palette->count == 0) {
        return "cannot choose the GIF palette";
    }

    // GIF has one transparent index: every transparent palette entry is
    // folded into the first.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (transparent) {
        // A lookup table that starts as the identity. If entries 3 and 7 are both transparent, 3
        // becomes the transparent index and slot 7 is set to 3, so the LUT call turns each 7 in
        // the picture into 3. Entry 7 stays in the palette unused.
        cv::Mat fold(1, 256, CV_8U);
        bool folded = false;
        for (int i = 0; i < 256; ++i) {
            fold.at<uchar>(i) = static_cast<uchar>(i);
        }
        for (unsigned i = 0; i < palette->count; ++i) {
            if (palette->entries[i].a >= 128) {
                continue;
            }
            if (transparentIndex == NO_TRANSPARENT_COLOR) {
                transparentIndex = static_cast<int>(i);
            } else {
                fold.at<uchar>(static_cast<int>(i)) = static_cast<uchar>(transparentIndex);
                folded = true;
            }
        }
        if (folded) {
            cv::LUT(indices, fold, indices);
        }
    }

    // giflib wants a colour table of a power of two entries.
    int tableSize = 2;
    while (tableSize < static_cast<int>(palette->count)) {
        tableSize *= 2;
    }
    GifColourMap map(GifMakeMapObject(tableSize, nullptr), GifFreeMapObject);
    if (!map) {
        return kOutOfMemory;
    }
    for (int i = 0; i < tableSize; ++i) {
        const bool used = i < static_cast<int>(palette->count);
        map->Colors[i].Red = used ? palette->entries[i].r : 0;
        map->Colors[i].Green = used ? palette->entries[i].g : 0;
        map->Colors[i].Blue = used ? palette->entries[i].b : 0;
    }

    // giflib only appends through the callback, so earlier contents have to be removed before it
    // opens.
    file.clear();
    int error = 0;
    GifWriter gif(EGifOpen(&file, appendBytes, &error));
    if (!gif) {
        return gifProblem(error);
    }
    // Transparency needs the GIF89a extension. The version must be set before the screen
    // descriptor, because that call writes the file's signature.
    EGifSetGifVersion(gif.get(), transparentIndex != NO_TRANSPARENT_COLOR);
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) == GIF_ERROR) {
        return gifProblem(gif->Error);
    }
    if (transparentIndex != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const auto length = static_cast<int>(EGifGCBToExtension(&control, extension));
        // A graphics control extension applies to the image that follows it, so it has to be
        // written before the image descriptor.
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_ERROR) {
            return gifProblem(gif->Error);
        }
    }
    // The null colour map makes the frame use the table written with the screen descriptor.
    if (EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR) {
        return gifProblem(gif->Error);
    }
    for (int y = 0; y < height; ++y) {
        if (EGifPutLine(gif.get(), indices.ptr(y), width) == GIF_ERROR) {
            return gifProblem(gif->Error);
        }
    }
    // Closed by hand because closing writes the trailer and can fail, which the deleter would
    // ignore. Ownership is released first so that the deleter does not close it a second time.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) {
        return gifProblem(error);
    }
    return "";
}

} // namespace

bool isGif(ByteView head) {
    // The size test comes first because each comparison reads six bytes.
    return head.size() >= 6 && (std::memcmp(head.data(), GIF87_STAMP, 6) == 0 ||
                                std::memcmp(head.data(), GIF89_STAMP, 6) == 0);
}

DecodedPhoto decodeGif(ByteView file, bool withPixels) {
    return guardedDecode([&] {
        DecodedPhoto photo;
        decodeInto(photo, file, withPixels);
        return photo;
    });
}

std::string encodeGif(const EncodeRequest& request, Bytes& file) {
    return guardedEncode("the GIF", [&] { return encodeInto(request, file); });
}

} // namespace lumivo::codecs
