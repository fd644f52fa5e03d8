/*
 * Reads HEIF and AVIF pictures into a DecodedPhoto and writes an EncodeRequest out again, both
 * through libheif. The objects libheif allocates are held in unique_ptrs with matching deleters,
 * so an early return needs no cleanup code. Decoding opens a context over the caller's bytes,
 * takes the primary image handle, checks its size, gathers profile, Exif and XMP, and converts
 * pixels only on request. Encoding picks an encoder, fills and tags an image, compresses it, hangs
 * the metadata on the resulting handle and writes the container last. Problems travel as text,
 * with an empty string for success.
 */
#include "imagefiles/codecs/HeifCodec.h"

#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <new>
#include <opencv2/core.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace lumivo::codecs {

namespace {

// unique_ptr skips its deleter for a null pointer, so the result of a failed allocation can be
// wrapped first and tested afterwards.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct DecodingOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct EncodingOptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
// For structs that libheif allocated, as in profileOf(). The nclx in encode() lives on the stack
// and must not be given to this deleter.
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;
using DecodingOptions = std::unique_ptr<heif_decoding_options, DecodingOptionsFree>;
using EncodingOptions = std::unique_ptr<heif_encoding_options, EncodingOptionsFree>;
using Nclx = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// libheif registers its built-in decoders and encoders in heif_init(); the
// count it keeps is never brought back to zero, so they stay for the process.
Context newContext() {
    // A function-local static is initialised once even when several threads arrive together, so
    // heif_init() runs a single time however many pictures are handled.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    (void)initialised;
    // Null when the allocation fails; decode() and encode() both test for it before using the
    // context.
    return Context(heif_context_alloc());
}

std::string firstLine(const char* message) {
    // A string_view cannot be built from a null pointer, so a missing message becomes empty text.
    const std::string_view text = message ? message : "";
    // Without a newline, find() gives npos and substr() keeps the whole text; "bad box\ndetails"
    // is cut to "bad box".
    return std::string(text.substr(0, text.find('\n')));
}

std::string damaged(const heif_error& error) {
    // Running out of memory says nothing about the file, so it must not be reported as damage.
    if (error.code == heif_error_Memory_allocation_error) {
        return "not enough memory for this picture";
    }
    return "damaged image data (" + firstLine(error.message) + ")";
}

bool hasTiffHeader(const std::uint8_t* data, std::size_t size) {
    // The two TIFF byte orders, little-endian "II" and big-endian "MM". The size test comes first
    // so that a short block is not read past its end, and memcmp is used because the signatures
    // contain a zero byte.
    return size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0);
}

std::vector<heif_item_id> metadataIds(const heif_image_handle* handle, const char* type) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    // A negative count would turn into an enormous size_t, so it is raised to zero before the
    // cast.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (!ids.empty()) {
        heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    }
    return ids;
}

Bytes metadataBlock(const heif_image_handle* handle, heif_item_id id) {
    // An empty result stands for both an empty block and one that cannot be read; exifOf() passes
    // over it, and xmpOf() hands it on as an empty string.
    Bytes block(heif_image_handle_get_metadata_size(handle, id));
    if (block.empty() ||
        heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) {
        return {};
    }
    return block;
}

// The Exif item starts with a 4-byte big-endian offset from its end to the
// TIFF header (0, or 6 when a writer kept JPEG's "Exif\0\0").
Bytes exifOf(const heif_image_handle* handle) {
    // The first block that really leads to a TIFF header wins; blocks that are too short or point
    // elsewhere are skipped.
    for (const heif_item_id id : metadataIds(handle, "Exif")) {
        const Bytes block = metadataBlock(handle, id);
        if (block.size() < 4) {
            continue;
        }
        // Each byte is widened before the shift, since a first byte of 0x80 or more shifted by 24
        // would not fit an int. The bytes 0, 0, 0, 6 give 6, which puts the TIFF header at index
        // 10 of the block.
        const std::size_t offset = (std::size_t{block[0]} << 24) | (std::size_t{block[1]} << 16) |
                                   (std::size_t{block[2]} << 8) | std::size_t{block[3]};
        // The block has at least 4 bytes here, so the subtraction cannot wrap. Comparing the
        // offset with what is left, rather than adding 4 to it, also rules out overflow: in a
        // 100-byte block it must be below 96.
        if (offset < block.size() - 4 &&
            hasTiffHeader(block.data() + 4 + offset, block.size() - 4 - offset)) {
            // Offset field and any prefix are dropped, so the result starts at the TIFF header,
            // the same form encode() demands of request.exif.
            return Bytes(block.begin() + 4 + static_cast<std::ptrdiff_t>(offset), block.end());
        }
    }
    return {};
}

std::string xmpOf(const heif_image_handle* handle) {
    // "mime" items can hold data of other kinds too, so the content type decides, and the first
    // XMP item found is returned.
    for (const heif_item_id id : metadataIds(handle, "mime")) {
        const char* contentType = heif_image_handle_get_metadata_content_type(handle, id);
        // The null test has to come before the string_view is built.
        if (contentType && std::string_view(contentType) == "application/rdf+xml") {
            const Bytes block = metadataBlock(handle, id);
            return std::string(block.begin(), block.end());
        }
    }
    return "";
}

// The xy chromaticities (white, red, green, blue) of the colour
// primaries ITU-T H.273 numbers; libheif 1.15 leaves the nclx struct's own
// copies at zero for most of them.
std::optional<Chromaticities> primariesOf(int code) {
    // White points shared by several of the sets below, illuminants C and D65, as x and y.
    constexpr double kC[2] = {0.310, 0.316};
    constexpr double kD65[2] = {0.3127, 0.3290};
    switch (code) {
    case heif_color_primaries_ITU_R_BT_709_5:
    // Unspecified primaries count as BT.709, in step with srgbPrimaries in profileFromNclx(); the
    // two places have to agree.
    case heif_color_primaries_unspecified:
        return kSrgbPrimaries;
    case heif_color_primaries_ITU_R_BT_470_6_System_M:
        return Chromaticities{kC[0], kC[1], 0.67, 0.33, 0.21, 0.71, 0.14, 0.08};
    case heif_color_primaries_ITU_R_BT_470_6_System_B_G:
        return Chromaticities{kD65[0], kD65[1], 0.64, 0.33, 0.29, 0.60, 0.15, 0.06};
    case heif_color_primaries_ITU_R_BT_601_6:
    case heif_color_primaries_SMPTE_240M:
        return Chromaticities{kD65[0], kD65[1], 0.630, 0.340, 0.310, 0.595, 0.155, 0.070};
    case heif_color_primaries_generic_film:
        return Chromaticities{kC[0], kC[1], 0.681, 0.319, 0.243, 0.692, 0.145, 0.049};
    case heif_color_primaries_ITU_R_BT_2020_2_and_2100_0:
        return Chromaticities{kD65[0], kD65[1], 0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
    case heif_color_primaries_SMPTE_RP_431_2: // DCI-P3
        return Chromaticities{0.314, 0.351, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
    case heif_color_primaries_SMPTE_EG_432_1: // Display P3
        return kDisplayP3Primaries;
    case heif_color_primaries_EBU_Tech_3213_E:
        return Chromaticities{kD65[0], kD65[1], 0.630, 0.340, 0.295, 0.605, 0.155, 0.077};
    default: // XYZ (SMPTE ST 428-1) and unknown codes
        // No value makes profileFromNclx() return no profile at all instead of a guessed one.
        return std::nullopt;
    }
}

// An ICC profile for the colours an nclx box names. HDR transfers (PQ, HLG)
// and curves lcms2 has no model of here give none: the pixels are then
// handed over as decoded, without a profile, since Lumivo edits SDR pictures.
Bytes profileFromNclx(const heif_color_profile_nclx& nclx) {
    // Matters only together with the sRGB curve, where the ready-made profile can be used; other
    // combinations go through primariesOf().
    const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx.color_primaries == heif_color_primaries_unspecified;
    ToneCurve curve;
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1:
    // A file that leaves the transfer open is read as sRGB, just as open primaries are.
    case heif_transfer_characteristic_unspecified:
        curve.kind = ToneCurve::Kind::Srgb;
        break;
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    // These four codes share one curve; they differ in the systems and bit depths they were
    // defined for.
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        curve.kind = ToneCurve::Kind::Rec709;
        break;
    case heif_transfer_characteristic_linear:
        // A gamma of 1.0 is a straight line, so linear light needs no curve kind of its own.
        curve = {ToneCurve::Kind::Gamma, 1.0};
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        curve = {ToneCurve::Kind::Gamma, 2.2};
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        curve = {ToneCurve::Kind::Gamma, 2.8};
        break;
    default: // PQ, HLG and the rest
        return {};
    }
    // BT.709 primaries alone are not enough: with a 2.2 gamma, for example, the profile is still
    // built below from kSrgbPrimaries and that curve.
    if (srgbPrimaries && curve.kind == ToneCurve::Kind::Srgb) {
        return srgbProfile();
    }
    const std::optional<Chromaticities> primaries = primariesOf(nclx.color_primaries);
    if (!primaries) {
        return {};
    }
    return rgbProfile(*primaries, curve, "HEIF nclx colours");
}

Bytes profileOf(const heif_image_handle* handle) {
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    // Both types carry plain ICC bytes and are copied out unchanged.
    case heif_color_profile_type_rICC: {
        Bytes icc(heif_image_handle_get_raw_color_profile_size(handle));
        // The size query comes first because libheif writes into a buffer the caller has sized; a
        // size of zero ends here as "no profile".
        if (icc.empty() ||
            heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) {
            return {};
        }
        return icc;
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* raw = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok) {
            return {};
        }
        // libheif allocated the struct, and it belongs to this function from here on, so it is
        // freed after the profile has been made from it.
        const Nclx nclx(raw);
        return profileFromNclx(*nclx);
    }
    default:
        return {};
    }
}

// Alpha stored premultiplied, made straight: colour = colour * max / alpha.
void unpremultiply(cv::Mat& rgba) {
    // Works on separate planes because the three colours are each divided by the fourth, the
    // alpha, which itself stays unchanged.
    std::vector<cv::Mat> channels;
    cv::split(rgba, channels);
    // Fits 16-bit pixels only once they fill the whole 16-bit range, so decodePixels() scales them
    // before calling this.
    const double max = rgba.depth() == CV_16U ? 65535.0 : 255.0;
    for (int c = 0; c < 3; ++c) {
        // The scale is applied before rounding: in 8 bits, a colour of 40 at alpha 200 becomes 40
        // * 255 / 200 = 51. For integer pixels OpenCV gives 0 where the divisor is 0, so fully
        // transparent pixels turn black, and results above the range are clipped.
        cv::divide(channels[c], channels[3], channels[c], max);
    }
    cv::merge(channels, rgba);
}

// Decodes the handle into interleaved RGB(A) rows, upright.
std::string decodePixels(const heif_image_handle* handle, DecodedPhoto& photo) {
    // decode() must have set bitsPerSample and hasAlpha before this call, since they choose the
    // layout asked of libheif and the matrix type wrapped round it.
    const bool deep = photo.bitsPerSample > 8;
    const int channels = photo.hasAlpha ? 4 : 3;
    // The LE layouts store two bytes per sample, low byte first, which is how CV_16U reads them on
    // a little-endian machine.
    const heif_chroma chroma =
        deep ? (photo.hasAlpha ? heif_chroma_interleaved_RRGGBBAA_LE
                               : heif_chroma_interleaved_RRGGBB_LE)
             : (photo.hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const DecodingOptions options(heif_decoding_options_alloc());
    if (!options) {
        return "not enough memory for this picture";
    }
    // Keeps samples of more than 8 bits at their own depth; the deep branch below relies on
    // getting them that way.
    options->convert_hdr_to_8bit = 0;
    options->strict_decoding = 1; // a damaged tile or alpha plane fails the picture
    heif_image* raw = nullptr;
    const heif_error error =
        heif_decode_image(handle, &raw, heif_colorspace_RGB, chroma, options.get());
    // Wrapped before the error is looked at, so whatever libheif returned is released on both
    // paths.
    const Image image(raw);
    if (error.code != heif_error_Ok) {
        return damaged(error);
    }
    // Bytes from one row start to the next, which may be more than the samples need because rows
    // can be padded.
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) {
        return "damaged image data (no picture decoded)";
    }
    // Only a header over libheif's memory, with no copy made. It must not outlive `image`, so both
    // branches below write the samples into photo.pixels. The const_cast is there for the
    // constructor's signature; `decoded` is only read.
    const cv::Mat decoded(height, width, CV_MAKETYPE(deep ? CV_16U : CV_8U, channels),
                          const_cast<std::uint8_t*>(plane), static_cast<std::size_t>(stride));
    if (deep) {
        // 10- or 12-bit samples scaled to the full 16-bit range (1023 -> 65535).
        const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
        // The range query gives the significant bits, not the 16 bits of storage. 10 bits give a
        // top of 1023 and a factor of about 64.06; a depth outside 9 to 15 gives a factor of 1.
        const double top = bits > 8 && bits < 16 ? double((1 << bits) - 1) : 65535.0;
        decoded.convertTo(photo.pixels, CV_16U, 65535.0 / top);
    } else {
        decoded.copyTo(photo.pixels);
    }
    // Has to follow the scaling above, because the division takes full-range samples for granted.
    if (photo.hasAlpha && heif_image_handle_is_premultiplied_alpha(handle)) {
        unpremultiply(photo.pixels);
    }
    // The size of the decoded picture replaces the one from the handle, so width and height match
    // the pixels.
    photo.width = width;
    photo.height = height;
    return "";
}

DecodedPhoto decode(ByteView file, bool withPixels) {
    DecodedPhoto photo;
    const Context context = newContext();
    if (!context) {
        photo.error = "not enough memory for this picture";
        return photo;
    }
    // The context reads from the caller's bytes in place, so `file` must stay valid until the
    // context is gone at the end of this function.
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), file.data(),
                                                                  file.size(), nullptr);
    if (error.code != heif_error_Ok) {
        photo.error = damaged(error);
        return photo;
    }
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    const Handle handle(rawHandle);
    if (error.code != heif_error_Ok) {
        photo.error = damaged(error);
        return photo;
    }
    // The handle's size is the picture's after rotation and cropping.
    photo.width = heif_image_handle_get_width(handle.get());
    photo.height = heif_image_handle_get_height(handle.get());
    // Done before pixels are decoded, so that an implausible size in the header does not lead to a
    // huge allocation.
    photo.error =
        implausibleSizeProblem(photo.width, photo.height, static_cast<long long>(file.size()));
    if (!photo.error.empty()) {
        return photo;
    }
    if (photo.width <= 0 || photo.height <= 0) {
        photo.error = "damaged image data (no picture size)";
        return photo;
    }
    photo.hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // Raises anything lower to 8, including the negative number libheif gives for an unknown
    // depth. decodePixels() takes values above 8 as 16-bit storage.
    photo.bitsPerSample = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    photo.icc = profileOf(handle.get());
    photo.exif = exifOf(handle.get());
    photo.xmp = xmpOf(handle.get());
    // libheif applies the file's rotation and mirroring (irot, imir) itself.
    photo.upright = true;
    if (withPixels) {
        // Comes last because it uses the alpha flag and depth set above.
        photo.error = decodePixels(handle.get(), photo);
        if (!photo.error.empty()) {
            // A failed decode hands back no pixels, while the size and metadata already gathered
            // stay in the result beside the error.
            photo.pixels.release();
        }
    }
    return photo;
}

// --- writing ---

heif_error appendToBytes(heif_context*, const void* data, size_t size, void* userdata) {
    // The Bytes whose address encode() gives to heif_context_write().
    auto& file = *static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // libheif calls this through a C interface that has no notion of exceptions, so a failed
    // allocation is turned into an error code, which comes back to encode() as a failed write.
    try {
        file.insert(file.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        // The struct holds only a pointer to its message, so the text has to be a literal that
        // outlives the call.
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "not enough memory"};
    }
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The counterpart of damaged() for the writing side, with memory trouble again kept apart.
std::string failed(const heif_error& error) {
    if (error.code == heif_error_Memory_allocation_error) {
        return "not enough memory for this picture";
    }
    return "cannot write the HEIF file (" + firstLine(error.message) + ")";
}

// Copies 8-bit rows as they are and scales 16-bit rows down to `deepBits`.
std::string fillImage(const cv::Mat& pixels, int deepBits, Image& image) {
    // encode() has already limited the input to 8 or 16 bits and 3 or 4 channels, so the other
    // case of each test here is exactly one format.
    const bool deep = pixels.depth() == CV_16U;
    const bool alpha = pixels.channels() == 4;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    heif_error error =
        heif_image_create(pixels.cols, pixels.rows, heif_colorspace_RGB, chroma, &raw);
    // Ownership passes to the caller's `image` before the error test, so it is released there
    // whatever happens next.
    image.reset(raw);
    if (error.code != heif_error_Ok) {
        return failed(error);
    }
    // The depth is that of one sample: 16-bit input is stored in two bytes but declared as 10 or
    // 12 bits, and the scaling below has to match it.
    error = heif_image_add_plane(image.get(), heif_channel_interleaved, pixels.cols, pixels.rows,
                                 deep ? deepBits : 8);
    if (error.code != heif_error_Ok) {
        return failed(error);
    }
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane) {
        return "not enough memory for this picture";
    }
    // Wraps the plane libheif allocated. Size and type must equal those of the output below;
    // otherwise OpenCV would give `target` a buffer of its own and the image would stay unfilled.
    cv::Mat target(pixels.rows, pixels.cols, pixels.type(), plane,
                   static_cast<std::size_t>(stride));
    if (deep) {
        // Full white, 65535, becomes 1023 at 10 bits and 4095 at 12.
        pixels.convertTo(target, CV_16U, double((1 << deepBits) - 1) / 65535.0);
    } else {
        pixels.copyTo(target);
    }
    return "";
}

// Fills the caller's struct and returns its address; the version field is left to the caller.
heif_color_profile_nclx* srgbNclx(heif_color_profile_nclx& nclx, bool rgbMatrix) {
    nclx.color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx.transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    // The GBR setting means no matrix at all, so samples are kept as RGB; lossy pictures go
    // through the BT.601 YCbCr matrix.
    nclx.matrix_coefficients =
        rgbMatrix ? heif_matrix_coefficients_RGB_GBR : heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx.full_range_flag = 1;
    return &nclx;
}

// Speed settings for two cores. Measured once with heif-enc -q 90 on a
// 6000 x 4000 photo-like picture on two cores shared with other work: x265's
// default preset "slow" took 337 s, "fast" 45 s, with files within 0.2 % of
// each other ("veryfast" wrote the same file as "fast"); aom's default speed
// 6 took 23 s, speed 8 12 s, with a file 1 % smaller.
void setSpeed(heif_encoder* encoder, HeifCompression compression) {
    // The parameter names belong to the encoders, "preset" to x265 and "speed" to aom, so each
    // compression needs its own call.
    if (compression == HeifCompression::Hevc) {
        heif_encoder_set_parameter_string(encoder, "preset", "fast");
    } else {
        heif_encoder_set_parameter_integer(encoder, "speed", 8);
    }
}

std::string encode(const EncodeRequest& request, Bytes& file, HeifCompression compression) {
    const cv::Mat& pixels = request.pixels;
    // fillImage() depends on this check, as it derives the layout from depth and channel count
    // alone.
    if (pixels.empty() || (pixels.channels() != 3 && pixels.channels() != 4) ||
        (pixels.depth() != CV_8U && pixels.depth() != CV_16U)) {
        return "HEIF takes 8- or 16-bit RGB or RGBA pixels";
    }
    const Context context = newContext();
    if (!context) {
        return "not enough memory for this picture";
    }
    const heif_compression_format format =
        compression == HeifCompression::Hevc ? heif_compression_HEVC : heif_compression_AV1;
    heif_encoder* rawEncoder = nullptr;
    heif_error error = heif_context_get_encoder_for_format(context.get(), format, &rawEncoder);
    const Encoder encoder(rawEncoder);
    // Any failure here is reported as a missing encoder, whatever libheif's own text says.
    if (error.code != heif_error_Ok) {
        return compression == HeifCompression::Hevc ? "no HEVC encoder for HEIF files here"
                                                    : "no AV1 encoder for AVIF files here";
    }
    heif_encoder_set_logging_level(encoder.get(), 0);
    setSpeed(encoder.get(), compression);
    // 99 is still lossy; 100 and anything above it turn the lossless path on.
    const bool lossless = request.quality >= 100;
    if (lossless) {
        // Lossless needs full chroma and RGB kept as RGB (no YCbCr matrix).
        heif_encoder_set_lossless(encoder.get(), 1);
        heif_encoder_set_parameter_string(encoder.get(), "chroma", "444");
    } else {
        // Raises zero and negative qualities to 1; values of 100 or more have already gone the
        // lossless way.
        heif_encoder_set_lossy_quality(encoder.get(), std::clamp(request.quality, 1, 100));
    }

    // Deep pictures: HEVC's Main 10 (what phones write), and AV1's 12-bit
    // profile, since libheif 1.15 with libaom 3.6 crashes on 10-bit input
    // (heif-enc -A -b 10 does too).
    const int deepBits = compression == HeifCompression::Hevc ? 10 : 12;
    Image image;
    if (std::string problem = fillImage(pixels, deepBits, image); !problem.empty()) {
        return problem;
    }
    // Used twice, as a tag on the image and as the output profile in the options, which keep only
    // its address. It therefore has to stay in scope until heif_context_encode_image() has
    // returned.
    heif_color_profile_nclx nclx{};
    nclx.version = 1;
    srgbNclx(nclx, lossless);
    error = heif_image_set_nclx_color_profile(image.get(), &nclx);
    // The ICC profile is added beside the nclx values, not in their place, since those also name
    // the matrix. Without an ICC profile the sRGB tag stands alone.
    if (error.code == heif_error_Ok && !request.icc.empty()) {
        error = heif_image_set_raw_color_profile(image.get(), "prof", request.icc.data(),
                                                 request.icc.size());
    }
    if (error.code != heif_error_Ok) {
        return failed(error);
    }
    const EncodingOptions options(heif_encoding_options_alloc());
    if (!options) {
        return "not enough memory for this picture";
    }
    options->output_nclx_profile = &nclx;
    // A lossless picture is stored as RGB; the nclx box beside the ICC
    // profile tells readers so.
    options->save_two_colr_boxes_when_ICC_and_nclx_available = lossless ? 1 : 0;

    heif_image_handle* rawHandle = nullptr;
    // The compression happens here. The handle it returns is what the Exif and XMP are attached
    // to, so both have to wait until after this call.
    error = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                      &rawHandle);
    const Handle handle(rawHandle);
    if (error.code != heif_error_Ok) {
        return failed(error);
    }
    if (!request.exif.empty()) {
        // libheif finds the TIFF header and writes the offset before it.
        if (!hasTiffHeader(request.exif.data(), request.exif.size()) ||
            request.exif.size() > INT_MAX) {
            return "the Exif block does not start with a TIFF header";
        }
        error = heif_context_add_exif_metadata(context.get(), handle.get(), request.exif.data(),
                                               static_cast<int>(request.exif.size()));
        if (error.code != heif_error_Ok) {
            return failed(error);
        }
    }
    if (!request.xmp.empty()) {
        // libheif takes the length as an int, so a longer packet has to be refused before the
        // cast.
        if (request.xmp.size() > INT_MAX) {
            return "the XMP packet is too large";
        }
        error = heif_context_add_XMP_metadata(context.get(), handle.get(), request.xmp.data(),
                                              static_cast<int>(request.xmp.size()));
        if (error.code != heif_error_Ok) {
            return failed(error);
        }
    }
    // Errors before this point leave the caller's bytes as they were. appendToBytes() only adds to
    // the end, so old content has to go before writing starts.
    file.clear();
    // The 1 is the version of the writer struct, which tells libheif which members it has.
    heif_writer writer{1, appendToBytes};
    error = heif_context_write(context.get(), &writer, &file);
    return error.code == heif_error_Ok ? "" : failed(error);
}

} // namespace

bool isHeif(ByteView head) {
    // Twelve bytes hold the box size, the "ftyp" tag at offset 4 and the main brand at offset 8,
    // which is read further down.
    if (head.size() < 12 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) {
        return false;
    }
    // The cap keeps the cast to int in range when a caller passes a whole file instead of its
    // head.
    const int length = static_cast<int>(std::min<std::size_t>(head.size(), 4096));
    switch (heif_check_filetype(head.data(), length)) {
    case heif_filetype_yes_supported:
        return true;
    case heif_filetype_maybe: {
        // The general brands (any coding) that phones and encoders put first.
        char brand[4];
        heif_brand_to_fourcc(heif_read_main_brand(head.data(), length), brand);
        // heif_brand_to_fourcc() writes four characters without a terminating zero, hence memcmp.
        // A "maybe" with another main brand is refused.
        return std::memcmp(brand, "mif1", 4) == 0 || std::memcmp(brand, "msf1", 4) == 0;
    }
    default:
        return false;
    }
}

DecodedPhoto decodeHeif(ByteView file, bool withPixels) {
    // decode() can throw, from a growing vector or from OpenCV, so it is run through the guard and
    // not called directly.
    return guardedDecode([&] { return decode(file, withPixels); });
}

std::string encodeHeif(const EncodeRequest& request, Bytes& file, HeifCompression compression) {
    // The compression also picks the file kind named to the guard: AVIF for AV1, HEIC for HEVC.
    return guardedEncode(compression == HeifCompression::Av1 ? "the AVIF file" : "the HEIC file",
                         [&] { return encode(request, file, compression); });
}

} // namespace lumivo::codecs
