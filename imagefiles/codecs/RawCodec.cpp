/*
 * Develops a camera RAW file held in memory into an upright sRGB picture, or reports only its size
 * and colour facts. decodeRaw turns exceptions into error texts around decodeInto, which opens the
 * file, fills in the header fields, checks the size and only then unpacks, develops and copies the
 * pixels. LibRaw reports trouble both by return code and through callbacks, so one RawTrouble is
 * filled during the whole run and looked at after the opening, unpacking and developing steps.
 */
#include "imagefiles/codecs/RawCodec.h"

#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"

#include <algorithm>
#include <bit>
#include <libraw/libraw.h>
#include <memory>
#include <new>
#include <string>

namespace lumivo::codecs {
namespace {

constexpr const char* kNoMemory = "not enough memory for this picture";

// What LibRaw reports through its callbacks (by default printed to stderr).
struct RawTrouble {
    std::string problem;

    static void onData(void* self, const char* /*file*/, const int offset) {
        auto* trouble = static_cast<RawTrouble*>(self);
        // The first data error is kept, as later ones may only follow from it; onMemory overwrites
        // whatever is there.
        if (trouble->problem.empty()) {
            trouble->problem = offset < 0 ? "damaged image data (unexpected end of file)"
                                          : "damaged image data (corrupt data near byte " +
                                                std::to_string(offset) + ")";
        }
    }
    static void onMemory(void* self, const char* /*file*/, const char* /*where*/) {
        static_cast<RawTrouble*>(self)->problem = kNoMemory;
    }
};

// The callback's text goes first: it is more exact, and code may still be LIBRAW_SUCCESS when only
// a callback reported trouble.
std::string libRawProblem(int code, const RawTrouble& trouble) {
    if (!trouble.problem.empty()) {
        return trouble.problem;
    }
    switch (code) {
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_TOO_BIG:
        return kNoMemory;
    case LIBRAW_FILE_UNSUPPORTED:
        return "not a camera RAW file LibRaw can read";
    default:
        return "damaged image data (" + std::string(libraw_strerror(code)) + ")";
    }
}

void decodeInto(DecodedPhoto& photo, ByteView file, bool withPixels) {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    RawTrouble trouble;
    // Both handlers must be in place before open_buffer, or trouble met while opening would miss
    // this record.
    raw->set_dataerror_handler(&RawTrouble::onData, &trouble);
    raw->set_memerror_handler(&RawTrouble::onMemory, &trouble);
    // LibRaw only reads the buffer it is given.
    int code = raw->open_buffer(const_cast<std::uint8_t*>(file.data()), file.size());
    if (code != LIBRAW_SUCCESS || !trouble.problem.empty()) {
        photo.error = libRawProblem(code, trouble);
        return;
    }
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    // Bit 4 of flip marks a quarter turn, which swaps the sides: with flip 6 a 6000 x 4000 picture
    // becomes 4000 x 6000, while flip 3, a half turn, keeps them.
    const bool turned = (sizes.flip & 4) != 0;
    photo.width = turned ? sizes.height : sizes.width;
    photo.height = turned ? sizes.width : sizes.height;
    photo.colourModel = raw->imgdata.idata.colors == 1 ? "Gray" : "RGB";
    // The bits needed for the highest sample value, at least 8: 16383 gives 14 and 4095 gives 12.
    photo.bitsPerSample = std::max(8, static_cast<int>(std::bit_width(raw->imgdata.color.maximum)));
    photo.icc = srgbProfile();
    photo.upright = true;
    // Unpacking takes the sensor's whole area, developing the visible one.
    const long long sensor = static_cast<long long>(sizes.raw_width) * sizes.raw_height;
    // Both size checks come before unpack, so a refused file never costs the memory for its
    // pixels.
    photo.error =
        implausibleSizeProblem(photo.width, photo.height, static_cast<long long>(file.size()));
    if (photo.ok() && sensor > kMaxDecodedPixels) {
        photo.error = tooLargeProblem(sizes.raw_width, sizes.raw_height);
    }
    if (!photo.ok() || !withPixels) {
        return;
    }

    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    params.output_bps = 16;
    // The order matters: developing starts only if unpacking returned success and no callback
    // reported trouble.
    if ((code = raw->unpack()) != LIBRAW_SUCCESS || !trouble.problem.empty() ||
        (code = raw->dcraw_process()) != LIBRAW_SUCCESS || !trouble.problem.empty()) {
        photo.error = libRawProblem(code, trouble);
        return;
    }
    int width = 0;
    int height = 0;
    int colours = 0;
    int bits = 0;
    raw->get_mem_image_format(&width, &height, &colours, &bits);
    if (width <= 0 || height <= 0 || bits != 16 || (colours != 1 && colours != 3)) {
        photo.error = "damaged image data (LibRaw made no 16-bit picture)";
        return;
    }
    cv::Mat pixels(height, width, CV_16UC(colours));
    // The row step is passed so that rows land where cv::Mat expects them; the final 0 asks for
    // RGB order, not BGR.
    if ((code = raw->copy_mem_image(pixels.data, static_cast<int>(pixels.step), 0)) !=
        LIBRAW_SUCCESS) {
        photo.error = libRawProblem(code, trouble);
        return;
    }
    // The developed size replaces the one from the header, so width and height match the pixels.
    photo.width = width;
    photo.height = height;
    photo.pixels = std::move(pixels);
}

} // namespace

bool isRaw(ByteView /*head*/) {
    return false;
}

DecodedPhoto decodeRaw(ByteView file, bool withPixels) {
    DecodedPhoto photo;
    try {
        decodeInto(photo, file, withPixels);
    } catch (const std::bad_alloc&) {
        photo.error = kNoMemory;
    } catch (const cv::Exception& e) {
        photo.error = e.code == cv::Error::StsNoMem
                          ? kNoMemory
                          : "damaged image data (" + e.err.substr(0, e.err.find('\n')) + ")";
    } catch (...) {
        photo.error = "damaged image data (unexpected failure reading the RAW file)";
    }
    if (!photo.ok()) {
        photo.pixels.release();
    }
    return photo;
}

} // namespace lumivo::codecs
