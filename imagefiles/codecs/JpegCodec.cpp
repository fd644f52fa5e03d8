#include "imagefiles/codecs/JpegCodec.h"

#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"
#include "imagefiles/codecs/JpegCmyk.h"
#include "imagefiles/codecs/JpegErrorTrap.h"
#include "imagefiles/codecs/JpegMarkers.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace lumivo::codecs {

namespace {

// Encoders make a progressive JPEG in about ten scans; a crafted file with
// thousands of tiny scans would keep the decoder busy for minutes.
constexpr int kMaxScans = 1000;

// libjpeg's decompressor and what it hands back; destroyed in ordinary C++
// flow after every setjmp frame has returned.
struct Reader {
    jpeg_decompress_struct info{};
    jpeg::ErrorTrap trap;
    jpeg_progress_mgr progress{};
    JOCTET* icc = nullptr; // malloc'ed by jpeg_read_icc_profile
    unsigned int iccLength = 0;

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        // Safe on a zeroed or half-made object: it frees only what was made.
        jpeg_destroy_decompress(&info);
        std::free(icc);
    }
};

void limitScans(j_common_ptr common) {
    if (common->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans) {
        jpeg::leave(common, "more than 1000 progressive scans");
    }
}

// The output colour space for the file's own: grey stays grey, CMYK and
// YCCK come out as CMYK (turned into RGB afterwards), the rest as RGB in
// this order so that libjpeg-turbo writes the rows as they are handed over.
J_COLOR_SPACE outputSpace(J_COLOR_SPACE stored) {
    switch (stored) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
        return JCS_EXT_RGB;
    }
}

// Plain C state only: the longjmp lands here.
bool readHeader(Reader& reader, const std::uint8_t* data, std::size_t size) {
    reader.info.err = jpeg::install(reader.trap);
    if (setjmp(reader.trap.jump)) {
        return false;
    }
    jpeg_create_decompress(&reader.info);
    reader.progress.progress_monitor = limitScans;
    reader.info.progress = &reader.progress;
    jpeg_mem_src(&reader.info, data, static_cast<unsigned long>(size));
    for (const int marker : {JPEG_APP0 + 1, JPEG_APP0 + 2, JPEG_APP0 + 13}) {
        jpeg_save_markers(&reader.info, marker, 0xFFFF);
    }
    jpeg_read_header(&reader.info, TRUE);
    jpeg_read_icc_profile(&reader.info, &reader.icc, &reader.iccLength);
    reader.info.out_color_space = outputSpace(reader.info.jpeg_color_space);
    jpeg_calc_output_dimensions(&reader.info);
    return true;
}

// Plain C state only: the longjmp lands here. Decodes straight into the
// rows at `pixels`, `step` bytes apart.
bool readPixels(Reader& reader, std::uint8_t* pixels, std::size_t step) {
    if (setjmp(reader.trap.jump)) {
        return false;
    }
    jpeg_start_decompress(&reader.info);
    constexpr JDIMENSION kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (reader.info.output_scanline < reader.info.output_height) {
        const JDIMENSION first = reader.info.output_scanline;
        const JDIMENSION count = std::min(kRowsAtOnce, reader.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = pixels + static_cast<std::size_t>(first + i) * step;
        }
        jpeg_read_scanlines(&reader.info, rows, count);
    }
    jpeg_finish_decompress(&reader.info);
    return true;
}

DecodedPhoto refused(std::string reason) {
    DecodedPhoto photo;
    photo.error = std::move(reason);
    return photo;
}

std::string damaged(const jpeg::ErrorTrap& trap) {
    return jpeg::failureText(trap, "damaged image data");
}

void readMetadata(const Reader& reader, DecodedPhoto& photo) {
    jpeg::AppSegments segments;
    for (jpeg_saved_marker_ptr m = reader.info.marker_list; m != nullptr; m = m->next) {
        jpeg::readAppSegment(m->marker, ByteView(m->data, m->data_length), segments);
    }
    photo.exif = std::move(segments.exif);
    photo.xmp = std::move(segments.xmp);
    photo.iptc = jpeg::iptcFromPhotoshop(segments.photoshop);
    if (reader.icc != nullptr) {
        photo.icc.assign(reader.icc, reader.icc + reader.iccLength);
    }
    if (reader.info.saw_JFIF_marker && reader.info.X_density > 0 && reader.info.Y_density > 0) {
        // Unit 0 gives only the pixels' aspect ratio.
        const double perInch = reader.info.density_unit == 1   ? 1.0
                               : reader.info.density_unit == 2 ? 2.54
                                                               : 0.0;
        photo.dpiX = reader.info.X_density * perInch;
        photo.dpiY = reader.info.Y_density * perInch;
    }
}

// Decodes the pixels of a reader whose header is read; "" or the reason.
std::string decodePixels(Reader& reader, DecodedPhoto& photo) {
    const int channels = reader.info.output_components;
    cv::Mat decoded(static_cast<int>(reader.info.output_height),
                    static_cast<int>(reader.info.output_width), CV_8UC(channels));
    if (!readPixels(reader, decoded.data, decoded.step)) {
        return damaged(reader.trap);
    }
    if (reader.info.out_color_space == JCS_CMYK) {
        jpeg::CmykResult rgb = jpeg::cmykToRgb(decoded, reader.info.saw_Adobe_marker, photo.icc);
        photo.pixels = std::move(rgb.rgb);
        photo.icc = std::move(rgb.icc);
    } else {
        photo.pixels = std::move(decoded);
    }
    return "";
}

DecodedPhoto decode(ByteView file, bool withPixels) {
    Reader reader;
    if (!readHeader(reader, file.data(), file.size())) {
        return refused(damaged(reader.trap));
    }
    DecodedPhoto photo;
    photo.width = static_cast<int>(reader.info.image_width);
    photo.height = static_cast<int>(reader.info.image_height);
    if (std::string problem =
            implausibleSizeProblem(photo.width, photo.height, static_cast<long long>(file.size()));
        !problem.empty()) {
        return refused(std::move(problem));
    }
    photo.bitsPerSample = reader.info.data_precision;
    photo.colourModel = reader.info.out_color_space == JCS_GRAYSCALE ? "Gray"
                        : reader.info.out_color_space == JCS_CMYK    ? "CMYK"
                                                                     : "RGB";
    readMetadata(reader, photo);
    if (!withPixels) {
        if (photo.colourModel == "CMYK") {
            // The pixels will come as sRGB when the profile can take them there.
            photo.icc = profileSpace(photo.icc) == ProfileSpace::Cmyk ? srgbProfile() : Bytes{};
        }
        return photo;
    }
    if (std::string problem = decodePixels(reader, photo); !problem.empty()) {
        return refused(std::move(problem));
    }
    return photo;
}

} // namespace

bool isJpeg(ByteView head) {
    return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

DecodedPhoto decodeJpeg(ByteView file, bool withPixels) {
    return guardedDecode([&] { return decode(file, withPixels); }, "cannot decode the JPEG");
}

} // namespace lumivo::codecs
