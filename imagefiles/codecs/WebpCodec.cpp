#include "imagefiles/codecs/WebpCodec.h"

#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace lumivo::codecs {

namespace {

struct DemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDelete {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
struct MuxDelete {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct WriterClear {
    void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};
struct DataClear {
    void operator()(WebPData* data) const { WebPDataClear(data); }
};

std::string statusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return kOutOfMemory;
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "damaged image data (the file ends early)";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "damaged image data (a WebP feature libwebp does not support)";
    case VP8_STATUS_INVALID_PARAM:
        return "damaged image data (invalid parameter)";
    default:
        return "damaged image data (the WebP data is not valid)";
    }
}

Bytes chunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator iterator;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &iterator)) {
        return {};
    }
    Bytes bytes(iterator.chunk.bytes, iterator.chunk.bytes + iterator.chunk.size);
    WebPDemuxReleaseChunkIterator(&iterator);
    return bytes;
}

// The ICCP, EXIF and XMP chunks of an extended (VP8X) file. Some writers
// keep JPEG's "Exif\0\0" before the TIFF header; it is dropped.
void readChunks(ByteView file, DecodedPhoto& photo) {
    const WebPData data = {file.data(), file.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
    if (!demux) {
        return;
    }
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    if (flags & ICCP_FLAG) {
        photo.icc = chunk(demux.get(), "ICCP");
    }
    if (flags & EXIF_FLAG) {
        photo.exif = chunk(demux.get(), "EXIF");
        if (photo.exif.size() >= 6 && std::memcmp(photo.exif.data(), "Exif\0\0", 6) == 0) {
            photo.exif.erase(photo.exif.begin(), photo.exif.begin() + 6);
        }
    }
    if (flags & XMP_FLAG) {
        const Bytes xmp = chunk(demux.get(), "XMP ");
        photo.xmp.assign(xmp.begin(), xmp.end());
    }
}

// An animation's first frame, composed on its canvas, as straight RGBA.
std::string decodeFirstFrame(ByteView file, DecodedPhoto& photo) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        return "damaged image data (libwebp version mismatch)";
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 1;
    const WebPData data = {file.data(), file.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDelete> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        return "damaged image data (the WebP animation is not valid)";
    }
    if (static_cast<int>(info.canvas_width) != photo.width ||
        static_cast<int>(info.canvas_height) != photo.height) {
        return "damaged image data (the animation's canvas does not match its header)";
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) {
        return "damaged image data (the first frame cannot be decoded)";
    }
    cv::Mat(photo.height, photo.width, CV_8UC4, canvas).copyTo(photo.pixels);
    return "";
}

// A still picture, decoded straight into the rows of `photo.pixels`.
std::string decodeStill(ByteView file, DecodedPhoto& photo) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return "damaged image data (libwebp version mismatch)";
    }
    photo.pixels.create(photo.height, photo.width, photo.hasAlpha ? CV_8UC4 : CV_8UC3);
    config.options.use_threads = 1;
    config.output.colorspace = photo.hasAlpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = photo.pixels.data;
    config.output.u.RGBA.stride = static_cast<int>(photo.pixels.step);
    config.output.u.RGBA.size = photo.pixels.step * static_cast<std::size_t>(photo.pixels.rows);
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? "" : statusText(status);
}

DecodedPhoto decode(ByteView file, bool withPixels) {
    DecodedPhoto photo;
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
    if (status != VP8_STATUS_OK) {
        photo.error = statusText(status);
        return photo;
    }
    photo.width = features.width;
    photo.height = features.height;
    photo.error =
        implausibleSizeProblem(photo.width, photo.height, static_cast<long long>(file.size()));
    if (!photo.error.empty()) {
        return photo;
    }
    // An animation's frames are composed on an RGBA canvas.
    photo.hasAlpha = features.has_alpha != 0 || features.has_animation != 0;
    photo.bitsPerSample = 8;
    readChunks(file, photo);
    if (withPixels) {
        photo.error =
            features.has_animation ? decodeFirstFrame(file, photo) : decodeStill(file, photo);
        if (!photo.error.empty()) {
            photo.pixels.release();
        }
    }
    return photo;
}

// --- writing ---

std::string encodeError(const WebPPicture& picture) {
    switch (picture.error_code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return kOutOfMemory;
    case VP8_ENC_ERROR_BAD_DIMENSION:
        return "WebP cannot hold a picture of this size";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        return "cannot write the WebP file (the picture is too detailed for lossy WebP at this "
               "quality)";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return "cannot write the WebP file (the result would exceed 4 GB)";
    default:
        return "cannot write the WebP file (encoder error " +
               std::to_string(static_cast<int>(picture.error_code)) + ")";
    }
}

std::string encode(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty() || (pixels.channels() != 3 && pixels.channels() != 4)) {
        return "WebP takes RGB or RGBA pixels";
    }
    if (pixels.depth() != CV_8U) {
        return "WebP holds 8 bits per sample only: reduce the picture to 8 bits first";
    }
    if (pixels.cols > kWebpMaxSide || pixels.rows > kWebpMaxSide) {
        return "WebP holds at most " + std::to_string(kWebpMaxSide) + " x " +
               std::to_string(kWebpMaxSide) + " pixels; this picture is " +
               std::to_string(pixels.cols) + " x " + std::to_string(pixels.rows);
    }
    const bool lossless = request.quality >= 100;
    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        return "cannot write the WebP file (libwebp version mismatch)";
    }
    config.lossless = lossless ? 1 : 0;
    // Lossless: quality is the effort, left at libwebp's default. Colours
    // under fully transparent pixels are kept as they are.
    config.quality = lossless ? 75.0f : static_cast<float>(std::clamp(request.quality, 1, 100));
    config.exact = lossless ? 1 : 0;
    // Lossy WebP keeps colour at half resolution; the careful conversion
    // (cwebp's -sharp_yuv) keeps saturated edges from bleeding into their
    // neighbours.
    config.use_sharp_yuv = lossless ? 0 : 1;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) {
        return "cannot write the WebP file (invalid settings)";
    }

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        return "cannot write the WebP file (libwebp version mismatch)";
    }
    picture.width = pixels.cols;
    picture.height = pixels.rows;
    picture.use_argb = 1;
    const std::unique_ptr<WebPPicture, PictureFree> ownedPicture(&picture);
    const int stride = static_cast<int>(pixels.step);
    const int imported = pixels.channels() == 4
                             ? WebPPictureImportRGBA(&picture, pixels.data, stride)
                             : WebPPictureImportRGB(&picture, pixels.data, stride);
    if (!imported) {
        return kOutOfMemory;
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const std::unique_ptr<WebPMemoryWriter, WriterClear> ownedWriter(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture)) {
        return encodeError(picture);
    }

    if (request.icc.empty()) {
        file.assign(writer.mem, writer.mem + writer.size);
        return "";
    }
    const WebPData bitstream = {writer.mem, writer.size};
    const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&bitstream, 0));
    const WebPData icc = {request.icc.data(), request.icc.size()};
    if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK) {
        return kOutOfMemory;
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    const std::unique_ptr<WebPData, DataClear> ownedAssembled(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        return "cannot write the WebP file (the ICC profile cannot be added)";
    }
    file.assign(assembled.bytes, assembled.bytes + assembled.size);
    return "";
}

} // namespace

bool isWebp(ByteView head) {
    return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, "WEBP", 4) == 0;
}

DecodedPhoto decodeWebp(ByteView file, bool withPixels) {
    return guardedDecode([&] { return decode(file, withPixels); });
}

std::string encodeWebp(const EncodeRequest& request, Bytes& file) {
    return guardedEncode("the WebP file", [&] { return encode(request, file); });
}

} // namespace lumivo::codecs
