// The JPEG writer (declared in JpegCodec.h).
#include "imagefiles/codecs/JpegCodec.h"
#include "imagefiles/codecs/JpegErrorTrap.h"

#include <algorithm>
#include <cmath>
#include <jerror.h>
#include <new>

namespace lumivo::codecs {

namespace {

constexpr std::size_t kFirstBufferSize = 64 * 1024;
// jpeg_write_icc_profile numbers its APP2 segments in one byte, 65519 bytes each.
constexpr std::size_t kMaxIccSize = 255 * 65519;
constexpr int kMaxDimension = JPEG_MAX_DIMENSION;

// A libjpeg destination that writes straight into the caller's byte vector.
struct Destination {
    jpeg_destination_mgr manager; // first: libjpeg's pointer is cast back
    Bytes* file;
};

Destination& destinationOf(j_compress_ptr info) {
    return *reinterpret_cast<Destination*>(info->dest);
}

// Grows the vector; the exception, if any, ends inside this function, and the
// library's error is raised only after it.
bool grow(Bytes& file, std::size_t size) {
    try {
        file.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

void startOutput(j_compress_ptr info) {
    Destination& destination = destinationOf(info);
    if (!grow(*destination.file, kFirstBufferSize)) {
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    info->dest->next_output_byte = destination.file->data();
    info->dest->free_in_buffer = destination.file->size();
}

// Called when the buffer is full.
boolean moreOutput(j_compress_ptr info) {
    Bytes& file = *destinationOf(info).file;
    const std::size_t used = file.size();
    if (!grow(file, used * 2)) {
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    info->dest->next_output_byte = file.data() + used;
    info->dest->free_in_buffer = file.size() - used;
    return TRUE;
}

void endOutput(j_compress_ptr info) {
    Bytes& file = *destinationOf(info).file;
    file.resize(file.size() - info->dest->free_in_buffer); // shrinking: cannot throw
}

struct Writer {
    jpeg_compress_struct info{};
    jpeg::ErrorTrap trap;
    Destination destination{};

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { jpeg_destroy_compress(&info); }
};

struct Picture {
    const std::uint8_t* pixels; // RGB rows
    std::size_t step;
    int width;
    int height;
    int quality;
    const std::uint8_t* icc;
    std::size_t iccSize;
    double dpiX;
    double dpiY;
};

UINT16 density(double dpi) {
    return static_cast<UINT16>(std::clamp(std::lround(dpi), 1L, 65535L));
}

// Plain C state only: the longjmp lands here.
bool compress(Writer& writer, const Picture& picture, Bytes& file) {
    writer.info.err = jpeg::install(writer.trap);
    if (setjmp(writer.trap.jump)) {
        return false;
    }
    jpeg_create_compress(&writer.info);
    writer.destination.manager.init_destination = startOutput;
    writer.destination.manager.empty_output_buffer = moreOutput;
    writer.destination.manager.term_destination = endOutput;
    writer.destination.file = &file;
    writer.info.dest = &writer.destination.manager;

    writer.info.image_width = static_cast<JDIMENSION>(picture.width);
    writer.info.image_height = static_cast<JDIMENSION>(picture.height);
    writer.info.input_components = 3;
    writer.info.in_color_space = JCS_EXT_RGB;
    jpeg_set_defaults(&writer.info);
    jpeg_set_quality(&writer.info, picture.quality, TRUE);
    // libjpeg's defaults, as photo programs write JPEG: chroma at half
    // resolution (4:2:0) and the standard Huffman tables. Optimised tables
    // would save about 4 % of the file at five times the encoding time of a
    // 24 MP photo (1.1 s against 0.2 s with cjpeg here).
    writer.info.optimize_coding = FALSE;
    if (picture.dpiX > 0.0 || picture.dpiY > 0.0) {
        writer.info.density_unit = 1; // dots per inch
        writer.info.X_density = density(picture.dpiX > 0.0 ? picture.dpiX : picture.dpiY);
        writer.info.Y_density = density(picture.dpiY > 0.0 ? picture.dpiY : picture.dpiX);
    }
    jpeg_start_compress(&writer.info, TRUE);
    if (picture.iccSize > 0) {
        jpeg_write_icc_profile(&writer.info, picture.icc,
                               static_cast<unsigned int>(picture.iccSize));
    }
    while (writer.info.next_scanline < writer.info.image_height) {
        // libjpeg only reads the rows it is handed.
        JSAMPROW row = const_cast<std::uint8_t*>(picture.pixels) +
                       static_cast<std::size_t>(writer.info.next_scanline) * picture.step;
        jpeg_write_scanlines(&writer.info, &row, 1);
    }
    jpeg_finish_compress(&writer.info);
    return true;
}

std::string encode(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty() || pixels.dims != 2) {
        return "there is no picture to write";
    }
    if (pixels.depth() != CV_8U) {
        return "a JPEG holds 8 bits a sample: the picture must be reduced to 8 bits first";
    }
    if (pixels.channels() == 4) {
        return "a JPEG has no alpha channel: the picture must be composed over a background first";
    }
    if (pixels.channels() != 3) {
        return "the JPEG writer takes RGB pictures only";
    }
    if (pixels.cols > kMaxDimension || pixels.rows > kMaxDimension) {
        return "a JPEG is at most 65500 pixels wide and high";
    }
    if (request.icc.size() > kMaxIccSize) {
        return "the colour profile is too large for a JPEG";
    }
    const Picture picture{pixels.data,
                          pixels.step[0],
                          pixels.cols,
                          pixels.rows,
                          std::clamp(request.quality, 1, 100),
                          request.icc.data(),
                          request.icc.size(),
                          request.dpiX,
                          request.dpiY};
    Writer writer;
    if (!compress(writer, picture, file)) {
        return jpeg::failureText(writer.trap, "cannot write the JPEG");
    }
    return "";
}

} // namespace

std::string encodeJpeg(const EncodeRequest& request, Bytes& file) {
    try {
        return encode(request, file);
    } catch (const std::bad_alloc&) {
        return "not enough memory for this picture";
    } catch (const std::exception& e) {
        return std::string("cannot write the JPEG (") + e.what() + ")";
    } catch (...) {
        return "cannot write the JPEG";
    }
}

} // namespace lumivo::codecs
