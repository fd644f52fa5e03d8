/*
 * Finds a codec by format name, by file content or by the enum of the format to write. Both
 * lookups walk one constant table and hand out pointers into it, so a result stays valid for the
 * whole run and is not the caller's to free. Writing goes through a switch instead, in which HEIC
 * and AVIF share one writer told apart by its compression argument.
 */
#include "imagefiles/codecs/CodecTable.h"

#include "imagefiles/codecs/BmpCodec.h"
#include "imagefiles/codecs/GifCodec.h"
#include "imagefiles/codecs/HeifCodec.h"
#include "imagefiles/codecs/JpegCodec.h"
#include "imagefiles/codecs/JxlCodec.h"
#include "imagefiles/codecs/PngCodec.h"
#include "imagefiles/codecs/RawCodec.h"
#include "imagefiles/codecs/TiffCodec.h"
#include "imagefiles/codecs/WebpCodec.h"

#include <array>

namespace lumivo::codecs {

namespace {

// In the order signatures are tried: the common photo formats first.
constexpr std::array<Reader, 9> kReaders = {{
    {"jpeg", isJpeg, decodeJpeg},
    {"png", isPng, decodePng},
    {"heif", isHeif, decodeHeif},
    {"tiff", isTiff, decodeTiff},
    {"webp", isWebp, decodeWebp},
    {"jxl", isJxl, decodeJxl},
    {"gif", isGif, decodeGif},
    {"bmp", isBmp, decodeBmp},
    {"raw", isRaw, decodeRaw},
}};

} // namespace

const Reader* readerNamed(std::string_view format) {
    for (const Reader& reader : kReaders) {
        if (reader.format == format) {
            return &reader;
        }
    }
    return nullptr;
}

const Reader* readerForContent(ByteView file) {
    // The first sniff that accepts the bytes wins, so where two signatures could match the same
    // file, table order decides.
    for (const Reader& reader : kReaders) {
        if (reader.sniff(file)) {
            return &reader;
        }
    }
    return nullptr;
}

std::string encodeAs(ImageFileFormat format, const EncodeRequest& request, Bytes& file) {
    switch (format) {
    case ImageFileFormat::JPEG:
        return encodeJpeg(request, file);
    case ImageFileFormat::PNG:
        return encodePng(request, file);
    case ImageFileFormat::TIFF:
        return encodeTiff(request, file);
    case ImageFileFormat::BMP:
        return encodeBmp(request, file);
    case ImageFileFormat::GIF:
        return encodeGif(request, file);
    case ImageFileFormat::WEBP:
        return encodeWebp(request, file);
    case ImageFileFormat::HEIC:
        return encodeHeif(request, file, HeifCompression::Hevc);
    case ImageFileFormat::AVIF:
        return encodeHeif(request, file, HeifCompression::Av1);
    case ImageFileFormat::JXL:
        return encodeJxl(request, file);
    }
    // Reached only when `format` holds a value outside the cases above; `file` is then untouched.
    return "no writer for this format";
}

} // namespace lumivo::codecs
