#include "imagefiles/codecs/TiffCodec.h"

#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecGuard.h"
#include "imagefiles/codecs/TiffPixels.h"
#include "imagefiles/codecs/TiffStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumivo::codecs {
namespace {

// A variable-length tag's bytes; empty when the directory has none.
Bytes tagBytes(TIFF* tiff, ttag_t tag, std::size_t bytesPerCount = 1) {
    std::uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff, tag, &count, &data) == 0 || data == nullptr || count == 0) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return Bytes(bytes, bytes + static_cast<std::size_t>(count) * bytesPerCount);
}

std::string colourModelOf(const tiff::SampleLayout& layout) {
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MASK:
        return "Gray";
    case PHOTOMETRIC_SEPARATED:
        return layout.cmyk() ? "CMYK" : "Gray";
    default:
        return "RGB";
    }
}

void readResolution(TIFF* tiff, DecodedPhoto& photo) {
    float x = 0.0f;
    float y = 0.0f;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 0 ||
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) == 0 || !(x > 0.0f) || !(y > 0.0f)) {
        return;
    }
    const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    photo.dpiX = x * perInch;
    photo.dpiY = y * perInch;
}

void readMetadata(TIFF* tiff, ByteView file, DecodedPhoto& photo) {
    photo.icc = tagBytes(tiff, TIFFTAG_ICCPROFILE);
    const Bytes xmp = tagBytes(tiff, TIFFTAG_XMLPACKET);
    photo.xmp.assign(xmp.begin(), xmp.end());
    // libtiff 4.5 hands the IPTC records over as the bytes stored; older
    // versions as 32-bit words in this machine's byte order, turned back here.
    const TIFFField* iptc = TIFFFieldWithTag(tiff, TIFFTAG_RICHTIFFIPTC);
    const bool words = iptc != nullptr && TIFFFieldSetGetSize(iptc) == 4;
    photo.iptc = tagBytes(tiff, TIFFTAG_RICHTIFFIPTC, words ? 4 : 1);
    if (words && TIFFIsByteSwapped(tiff) != 0 && !photo.iptc.empty()) {
        TIFFSwabArrayOfLong(reinterpret_cast<std::uint32_t*>(photo.iptc.data()),
                            static_cast<tmsize_t>(photo.iptc.size() / 4));
    }
    readResolution(tiff, photo);
    // The first directory is IFD0 of the Exif data and points to the Exif
    // IFD; exiv2 reads a classic TIFF (not a BigTIFF) whole as an Exif block.
    // A copy of the file, as the block must own its bytes.
    if (file[2] == 42 || file[3] == 42) {
        photo.exif.assign(file.begin(), file.end());
    }
}

void decodeInto(DecodedPhoto& photo, ByteView file, bool withPixels) {
    if (!isTiff(file)) {
        photo.error = "not a TIFF file";
        return;
    }
    tiff::TiffStream stream;
    if (!stream.openForReading(file)) {
        photo.error = "damaged image data (" + stream.firstError() + ")";
        return;
    }
    const tiff::SampleLayout layout = tiff::sampleLayout(stream.get());
    photo.width = static_cast<int>(std::min<std::uint32_t>(layout.width, INT32_MAX));
    photo.height = static_cast<int>(std::min<std::uint32_t>(layout.height, INT32_MAX));
    if (layout.width == 0 || layout.height == 0) {
        photo.error = "damaged image data (the TIFF picture has no pixels)";
        return;
    }
    photo.error =
        implausibleSizeProblem(layout.width, layout.height, static_cast<long long>(file.size()));
    if (!photo.ok()) {
        return;
    }
    if (layout.format == SAMPLEFORMAT_INT || layout.format == SAMPLEFORMAT_COMPLEXINT ||
        layout.format == SAMPLEFORMAT_COMPLEXIEEEFP) {
        photo.error = "unsupported TIFF samples (signed or complex numbers)";
        return;
    }
    photo.colourModel = colourModelOf(layout);
    photo.bitsPerSample = layout.bits;
    photo.hasAlpha = layout.alphaSample >= 0;
    readMetadata(stream.get(), file, photo);
    if (layout.cmyk()) {
        // The pixels are handed over as RGB: sRGB when the CMYK profile is used.
        photo.icc = profileSpace(photo.icc) == ProfileSpace::Cmyk ? srgbProfile() : Bytes();
    }
    if (!withPixels) {
        return;
    }
    const Bytes cmykProfile = layout.cmyk() ? tagBytes(stream.get(), TIFFTAG_ICCPROFILE) : Bytes();
    bool srgb = false;
    photo.error = tiff::readPixels(stream, layout, cmykProfile, photo.pixels, srgb);
    if (photo.ok() && layout.cmyk() && !srgb) {
        photo.icc.clear();
    }
}

std::string encodeInto(const EncodeRequest& request, Bytes& file) {
    const cv::Mat& pixels = request.pixels;
    if (pixels.empty()) {
        return "no pixels to write";
    }
    if (pixels.depth() != CV_8U && pixels.depth() != CV_16U) {
        return "TIFF is written from 8- or 16-bit samples";
    }
    const int channels = pixels.channels();
    if (channels > 4) {
        return "TIFF is written from 1 to 4 channels, not " + std::to_string(channels);
    }
    const auto rowBytes = static_cast<std::uint64_t>(pixels.cols) * pixels.elemSize();
    // Past 4 GB a classic TIFF cannot point at its strips: BigTIFF, which
    // fewer programs read, only where it is needed.
    const bool big = rowBytes * static_cast<std::uint64_t>(pixels.rows) > (std::uint64_t{15} << 28);

    tiff::TiffStream stream;
    if (!stream.openForWriting(file, big)) {
        return "cannot write the TIFF (" + stream.firstError() + ")";
    }
    TIFF* tiff = stream.get();
    // About 64 KB a strip: small enough for readers to stream, large enough
    // for deflate to find its matches.
    const auto rowsPerStrip =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(65536 / rowBytes, 1, pixels.rows));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(pixels.cols));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(pixels.rows));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, pixels.depth() == CV_16U ? 16 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Deflate at level 3 with horizontal differencing, not LZW. Measured with
    // libtiff on a 1.3 MP photo (8-bit; 16-bit alike): as fast to write as
    // LZW (0.14 s), 8 % smaller (1.89 against 2.06 MB) and 3 times faster to
    // read (0.03 against 0.08 s); zlib's default level 6 is 2 % smaller
    // still but 2 to 4 times slower to write.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 3);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (channels == 2 || channels == 4) {
        const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    if (!request.icc.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(request.icc.size()),
                     request.icc.data());
    }
    if (request.dpiX > 0.0 && request.dpiY > 0.0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(request.dpiX));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(request.dpiY));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }

    cv::Mat strip; // for rows that are not one after another in memory
    for (int y = 0, s = 0; y < pixels.rows; y += static_cast<int>(rowsPerStrip), ++s) {
        const int rows = std::min(static_cast<int>(rowsPerStrip), pixels.rows - y);
        cv::Mat band = pixels.rowRange(y, y + rows);
        if (!band.isContinuous()) {
            band.copyTo(strip);
            band = strip;
        }
        // libtiff applies the predictor in a copy: the caller's rows stay as they are.
        if (TIFFWriteEncodedStrip(tiff, static_cast<std::uint32_t>(s), band.data,
                                  static_cast<tmsize_t>(band.total() * band.elemSize())) < 0 ||
            stream.failed()) {
            return "cannot write the TIFF (" + stream.firstError() + ")";
        }
    }
    if (!stream.close()) {
        return "cannot write the TIFF (" + stream.firstError() + ")";
    }
    return "";
}

} // namespace

bool isTiff(ByteView head) {
    static constexpr std::uint8_t kMarks[][4] = {
        {'I', 'I', 42, 0}, {'M', 'M', 0, 42}, {'I', 'I', 43, 0}, {'M', 'M', 0, 43}};
    return head.size() >= 4 &&
           std::any_of(std::begin(kMarks), std::end(kMarks),
                       [&](const auto& m) { return std::memcmp(head.data(), m, 4) == 0; });
}

DecodedPhoto decodeTiff(ByteView file, bool withPixels) {
    return guardedDecode([&] {
        DecodedPhoto photo;
        decodeInto(photo, file, withPixels);
        return photo;
    });
}

std::string encodeTiff(const EncodeRequest& request, Bytes& file) {
    return guardedEncode("the TIFF", [&] { return encodeInto(request, file); });
}

} // namespace lumivo::codecs
