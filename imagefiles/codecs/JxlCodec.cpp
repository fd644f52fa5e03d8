/*
 * Reads and writes JPEG XL through libjxl's step-by-step interface. The reader hands over the
 * whole file at once and then answers each event of the decoder: the header gives the size and
 * sample format, the colour event settles the profile, the buffer request allocates the pixels,
 * and box events collect Exif and XMP. The writer declares the header, colours, coding settings,
 * metadata boxes and frame in that order, then drains the encoded bytes into a growing vector.
 * Both report a failure as text, where an empty text means success.
 */
#include "imagefiles/codecs/JxlCodec.h"

#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <unistd.h>

namespace lumivo::codecs {

namespace {

// Lets a unique_ptr release the library's object on every way out, early error returns and
// exceptions included.
struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct EncoderDestroy {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct RunnerDestroy {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDestroy>;
using Encoder = std::unique_ptr<JxlEncoder, EncoderDestroy>;
using Runner = std::unique_ptr<void, RunnerDestroy>;

// Metadata boxes larger than this are skipped (a compressed box could
// otherwise unpack into any size).
constexpr std::size_t kMaxBoxBytes = 64u << 20;

// The null memory manager selects the library's own allocation. The result is null when the runner
// cannot be created, which both callers check.
Runner newRunner() {
    return Runner(
        JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
}

// One Exif or XMP box being received.
struct BoxReader {
    Bytes* target = nullptr; // null: the current box is not wanted
    // Bytes of the box already stored in target, which is also where the next buffer begins.
    std::size_t written = 0;

    // Lends the vector's memory to the decoder. Until the buffer is released again, by grow or
    // finish, the vector must not be resized, or the decoder would write through a stale pointer.
    void start(JxlDecoder* decoder, Bytes& into) {
        target = &into;
        written = 0;
        // Doubling from 4096 bytes reaches kMaxBoxBytes exactly after 14 steps.
        into.resize(4096);
        JxlDecoderSetBoxBuffer(decoder, into.data(), into.size());
    }
    // More room for the box; false when it is too large to keep.
    bool grow(JxlDecoder* decoder) {
        // Releasing comes first because resize may move the bytes. The call returns how much of
        // the buffer was left unused, and the buffer always ends where the vector ends, so the
        // difference is the total received. With 4096 bytes all used, written becomes 4096, the
        // vector 8192, and the next buffer is its second half.
        const std::size_t unwritten = JxlDecoderReleaseBoxBuffer(decoder);
        written = target->size() - unwritten;
        if (target->size() >= kMaxBoxBytes) {
            // An emptied vector reads as "no such box" later on, and it lets another box of the
            // same type be taken instead.
            target->clear();
            target = nullptr;
            return false;
        }
        target->resize(target->size() * 2);
        JxlDecoderSetBoxBuffer(decoder, target->data() + written, target->size() - written);
        return true;
    }
    // Cuts the vector down to the bytes received. No event marks the end of a box, so this runs
    // when the next box begins and once more when decoding ends; with no wanted box it does
    // nothing.
    void finish(JxlDecoder* decoder) {
        if (target) {
            const std::size_t unwritten = JxlDecoderReleaseBoxBuffer(decoder);
            target->resize(target->size() - unwritten);
            target = nullptr;
        }
    }
};

// The Exif box starts with a 4-byte big-endian offset to the TIFF header.
Bytes exifFromBox(const Bytes& box) {
    if (box.size() < 4) {
        return {};
    }
    const std::size_t offset = (std::size_t{box[0]} << 24) | (std::size_t{box[1]} << 16) |
                               (std::size_t{box[2]} << 8) | std::size_t{box[3]};
    // The size is at least 4 here, so the subtraction cannot wrap. A box of 10 bytes with offset 0
    // gives the 6 bytes after the offset field, while offset 6 would leave nothing and counts as
    // no Exif.
    if (offset >= box.size() - 4) {
        return {};
    }
    return Bytes(box.begin() + 4 + static_cast<std::ptrdiff_t>(offset), box.end());
}

// Chooses the colours of the decoded pixels and reads their profile. A
// lossy (XYB) picture can be decoded into any encoded colour space: the one
// it was made in when it names one, else sRGB (libjxl 0.7 has no colour
// management to reach an ICC profile, and its own choice would be linear
// sRGB). Pixels of other pictures come in the file's own colours.
Bytes chooseColours(JxlDecoder* decoder, const JxlBasicInfo& info) {
    if (!info.uses_original_profile) {
        JxlColorEncoding colours;
        if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                               &colours) != JXL_DEC_SUCCESS) {
            JxlColorEncodingSetToSRGB(&colours, info.num_color_channels == 1);
        }
        // This must come before the profile is queried below: the target data profile describes
        // the pixels as they will be delivered, so it depends on this choice.
        JxlDecoderSetPreferredColorProfile(decoder, &colours);
    }
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0) {
        // A missing profile does not fail the read; the photo just carries none.
        return {};
    }
    Bytes icc(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(),
                                       icc.size()) != JXL_DEC_SUCCESS) {
        return {};
    }
    return icc;
}

DecodedPhoto decode(ByteView file, bool withPixels) {
    DecodedPhoto photo;
    const Decoder decoder(JxlDecoderCreate(nullptr));
    // Threads are started only when pixels are wanted, so here a null runner is an error only
    // together with withPixels.
    const Runner runner = withPixels ? newRunner() : nullptr;
    if (!decoder || (withPixels && !runner)) {
        photo.error = kOutOfMemory;
        return photo;
    }
    if (runner) {
        JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get());
    }
    // Without the full-image event the decoder does not ask for a pixel buffer, so a metadata-only
    // read still runs to the end of the file and meets the boxes that follow the picture.
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_BOX;
    if (withPixels) {
        events |= JXL_DEC_FULL_IMAGE;
    }
    if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS) {
        photo.error = "damaged image data (the JPEG XL decoder refused its settings)";
        return photo;
    }
    // Brotli-compressed ("brob") boxes arrive unpacked; without Brotli they
    // are skipped by type below.
    JxlDecoderSetDecompressBoxes(decoder.get(), JXL_TRUE);
    // Colour samples are asked for unmultiplied, so files that store them premultiplied by alpha
    // give the same kind of pixels as the others.
    JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE);
    JxlDecoderSetInput(decoder.get(), file.data(), file.size());
    // Tells the decoder that the input is complete. Without it, the decoder could not tell the end
    // of the file from a pause before another box, and would ask for more input instead of
    // reporting success.
    JxlDecoderCloseInput(decoder.get());

    JxlBasicInfo info{};
    JxlPixelFormat format{};
    BoxReader box;
    Bytes exifBox;
    Bytes xmpBox;
    bool haveFrame = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        switch (status) {
        case JXL_DEC_ERROR:
            photo.error = "damaged image data (the JPEG XL decoder stopped)";
            return photo;
        case JXL_DEC_NEED_MORE_INPUT:
            photo.error = "damaged image data (the file ends early)";
            return photo;
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                photo.error = "damaged image data (no picture header)";
                return photo;
            }
            // Orientations 5 to 8 swap the sides; libjxl turns the pixels.
            const bool transposed = info.orientation >= JXL_ORIENT_TRANSPOSE;
            photo.width = static_cast<int>(transposed ? info.ysize : info.xsize);
            photo.height = static_cast<int>(transposed ? info.xsize : info.ysize);
            // Checked before any pixel memory is allocated, because the dimensions come straight
            // from the file.
            photo.error = implausibleSizeProblem(static_cast<long long>(info.xsize),
                                                 static_cast<long long>(info.ysize),
                                                 static_cast<long long>(file.size()));
            if (!photo.error.empty()) {
                return photo;
            }
            photo.upright = true;
            photo.colourModel = info.num_color_channels == 1 ? "Gray" : "RGB";
            photo.bitsPerSample = static_cast<int>(info.bits_per_sample);
            photo.hasAlpha = info.alpha_bits > 0;
            const bool deep = info.bits_per_sample > 8;
            // Samples above 8 bits are delivered as 16-bit ones: a 10-bit RGB picture with alpha
            // becomes four channels of 16 bits. The final 0 asks for rows without padding, which
            // is how the matrix below is laid out.
            format = {info.num_color_channels + (photo.hasAlpha ? 1u : 0u),
                      deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
            break;
        }
        case JXL_DEC_COLOR_ENCODING:
            // Relies on info, which the basic-info event has filled by now, as that event comes
            // before this one.
            photo.icc = chooseColours(decoder.get(), info);
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            const int depth = format.data_type == JXL_TYPE_UINT16 ? CV_16U : CV_8U;
            photo.pixels.create(photo.height, photo.width,
                                CV_MAKETYPE(depth, static_cast<int>(format.num_channels)));
            std::size_t needed = 0;
            // The library's own count must equal the matrix's memory before it may write there.
            // For 100 x 50 pixels of 16-bit RGB both are 30000 bytes.
            if (JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != photo.pixels.total() * photo.pixels.elemSize() ||
                JxlDecoderSetImageOutBuffer(decoder.get(), &format, photo.pixels.data, needed) !=
                    JXL_DEC_SUCCESS) {
                photo.pixels.release();
                photo.error = "damaged image data (the picture does not match its header)";
                return photo;
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture; the rest of an animation is
            // passed over (its boxes may still follow).
            haveFrame = true;
            JxlDecoderSkipFrames(decoder.get(), std::numeric_limits<std::uint32_t>::max());
            break;
        case JXL_DEC_BOX: {
            // The previous box's buffer is still lent out at this point, so it is taken back
            // before another one is set.
            box.finish(decoder.get());
            JxlBoxType type;
            if (JxlDecoderGetBoxType(decoder.get(), type, JXL_TRUE) == JXL_DEC_SUCCESS) {
                // A box type is four characters without a terminating zero, hence memcmp. The
                // first box of each kind that yields data is kept, and later ones are passed over.
                if (std::memcmp(type, "Exif", 4) == 0 && exifBox.empty()) {
                    box.start(decoder.get(), exifBox);
                } else if (std::memcmp(type, "xml ", 4) == 0 && xmpBox.empty()) {
                    box.start(decoder.get(), xmpBox);
                }
            }
            break;
        }
        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
            if (box.target) {
                box.grow(decoder.get());
            }
            break;
        case JXL_DEC_SUCCESS:
            // The last box has no following box event to close it, so it is trimmed here, before
            // its bytes are used.
            box.finish(decoder.get());
            photo.exif = exifFromBox(exifBox);
            photo.xmp.assign(xmpBox.begin(), xmpBox.end());
            if (withPixels && !haveFrame) {
                photo.pixels.release();
                photo.error = "damaged image data (no picture in the file)";
            }
            return photo;
        default:
            break;
        }
    }
}

// --- writing ---

// The JPEG XL distance for a quality on JPEG's scale, as cjxl maps its -q:
// 0.1 + (100 - q) * 0.09 from 30 up (q 90 -> 1.0, "visually lossless"),
// growing faster below. Quality 100 is written losslessly instead.
float distanceFor(int quality) {
    // For example, quality 75 gives 0.1 + 25 * 0.09 = 2.35, and quality 20 gives 6.4 + 2.5^2 /
    // 6.25 = 7.4.
    const double q = std::clamp(quality, 1, 99);
    if (q >= 30) {
        return static_cast<float>(0.1 + (100.0 - q) * 0.09);
    }
    return static_cast<float>(6.4 + std::pow(2.5, (30.0 - q) / 5.0) / 6.25);
}

// The library keeps only its latest error, so this is to be called directly after the call that
// failed.
std::string encoderFailed(JxlEncoder* encoder) {
    switch (JxlEncoderGetError(encoder)) {
    case JXL_ENC_ERR_OOM:
        return kOutOfMemory;
    case JXL_ENC_ERR_BAD_INPUT:
        return "cannot write the JPEG XL file (the encoder refused the picture or its profile)";
    case JXL_ENC_ERR_NOT_SUPPORTED:
        return "cannot write the JPEG XL file (not supported by the encoder)";
    default:
        return "cannot write the JPEG XL file (encoder error)";
    }
}

// Encoder effort. Measured once with cjxl -q 90 on a 6000 x 4000 photo-like
// picture on two (shared) cores: effort 7, libjxl's default, 31 s; effort 5,
// 24 s, with a file no larger; effort 3, 23 s. Effort 5 keeps the better
// coding tools at most of effort 3's speed.
constexpr int kEffort = 5;

std::string encode(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& given = request.pixels;
    if (given.empty() || (given.channels() != 3 && given.channels() != 4) ||
        (given.depth() != CV_8U && given.depth() != CV_16U)) {
        return "JPEG XL takes 8- or 16-bit RGB or RGBA pixels";
    }
    // The encoder gets one pointer to rows without gaps. A view into a larger picture has gaps, so
    // it is copied into packed memory; a continuous matrix is shared without copying its pixels.
    const cv::Mat pixels = given.isContinuous() ? given : given.clone();
    const bool deep = pixels.depth() == CV_16U;
    const bool alpha = pixels.channels() == 4;
    const bool lossless = request.quality >= 100;

    const Encoder encoder(JxlEncoderCreate(nullptr));
    const Runner runner = newRunner();
    if (!encoder || !runner) {
        return kOutOfMemory;
    }
    JxlEncoder* enc = encoder.get();
    if (JxlEncoderSetParallelRunner(enc, JxlThreadParallelRunner, runner.get()) !=
        JXL_ENC_SUCCESS) {
        return encoderFailed(enc);
    }
    const bool boxes = !request.exif.empty() || !request.xmp.empty();
    // libjxl requires this before a box is added; a file without metadata skips it.
    if (boxes && JxlEncoderUseBoxes(enc) != JXL_ENC_SUCCESS) {
        return encoderFailed(enc);
    }

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(pixels.cols);
    info.ysize = static_cast<std::uint32_t>(pixels.rows);
    info.bits_per_sample = deep ? 16 : 8;
    info.num_color_channels = 3;
    // JPEG XL counts alpha as an extra channel and not as a colour channel, so RGBA is 3 colour
    // channels plus 1 extra, with alpha as deep as the colours.
    info.num_extra_channels = alpha ? 1 : 0;
    info.alpha_bits = alpha ? info.bits_per_sample : 0;
    // With a profile, the picture is coded in its own colours (not XYB) so
    // that they come back exactly as that profile describes them.
    info.uses_original_profile = (lossless || !request.icc.empty()) ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS) {
        return encoderFailed(enc);
    }
    if (request.icc.empty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(enc, &srgb) != JXL_ENC_SUCCESS) {
            return encoderFailed(enc);
        }
    } else if (profileSpace(request.icc) != ProfileSpace::Rgb ||
               JxlEncoderSetICCProfile(enc, request.icc.data(), request.icc.size()) !=
                   JXL_ENC_SUCCESS) {
        // A profile for anything other than RGB also ends here, before the encoder is given it,
        // because the pixels are always RGB or RGBA.
        return "cannot write the JPEG XL file (the encoder refused the colour profile)";
    }

    // The settings belong to the encoder and are freed with it, so they need no owner here.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (!settings ||
        JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, kEffort) !=
            JXL_ENC_SUCCESS ||
        (lossless ? JxlEncoderSetFrameLossless(settings, JXL_TRUE)
                  : JxlEncoderSetFrameDistance(settings, distanceFor(request.quality))) !=
            JXL_ENC_SUCCESS) {
        return encoderFailed(enc);
    }

    if (!request.exif.empty()) {
        // The mirror of exifFromBox, which skips these four bytes and the offset they hold.
        Bytes exif(4, 0); // offset 0: the TIFF header follows at once
        exif.insert(exif.end(), request.exif.begin(), request.exif.end());
        if (JxlEncoderAddBox(enc, "Exif", exif.data(), exif.size(), JXL_FALSE) != JXL_ENC_SUCCESS) {
            return encoderFailed(enc);
        }
    }
    if (!request.xmp.empty() &&
        JxlEncoderAddBox(enc, "xml ", reinterpret_cast<const std::uint8_t*>(request.xmp.data()),
                         request.xmp.size(), JXL_FALSE) != JXL_ENC_SUCCESS) {
        return encoderFailed(enc);
    }
    if (boxes) {
        JxlEncoderCloseBoxes(enc);
    }

    const JxlPixelFormat format = {static_cast<std::uint32_t>(pixels.channels()),
                                   deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, pixels.data,
                                pixels.total() * pixels.elemSize()) != JXL_ENC_SUCCESS) {
        return encoderFailed(enc);
    }
    // Marks the frame just added as the last one. Without this the encoder would keep waiting for
    // more frames and the file would not be completed.
    JxlEncoderCloseInput(enc);

    // Starts at an eighth of the raw size, but at least 64 KiB: 6000 x 4000 pixels of 8-bit RGB
    // are 72000000 bytes, so the first buffer has 9000000.
    file.assign(std::max<std::size_t>(64 * 1024, pixels.total() * pixels.elemSize() / 8), 0);
    std::uint8_t* next = file.data();
    std::size_t available = file.size();
    for (;;) {
        // Each call moves next forward and lowers available by the bytes it wrote, so on success
        // available is the unused tail to cut off.
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &available);
        if (status == JXL_ENC_SUCCESS) {
            file.resize(file.size() - available);
            return "";
        }
        // Only a full buffer is a reason to go on. On any other status file still holds partial
        // output, which the returned text marks as unusable.
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            return encoderFailed(enc);
        }
        // The position is saved as an offset before the resize, which may move the vector and
        // leave next pointing at freed memory.
        const std::size_t used = static_cast<std::size_t>(next - file.data());
        file.resize(file.size() * 2);
        next = file.data() + used;
        available = file.size() - used;
    }
}

} // namespace

// Accepts both a bare codestream and the container form that carries metadata boxes. A head too
// short to decide counts as not JPEG XL.
bool isJxl(ByteView head) {
    const JxlSignature signature = JxlSignatureCheck(head.data(), head.size());
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

DecodedPhoto decodeJxl(ByteView file, bool withPixels) {
    return guardedDecode([&] { return decode(file, withPixels); });
}

std::string encodeJxl(const EncodeRequest& request, Bytes& file) {
    return guardedEncode("the JPEG XL file", [&] { return encode(request, file); });
}

} // namespace lumivo::codecs
