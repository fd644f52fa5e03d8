/*
 * Decides from the directory's tags how the samples are laid out, then brings them into one
 * interleaved 8- or 16-bit picture. sampleLayout runs first, and its result steers everything
 * after it. readPixels sends plain integer and float layouts through readBlocks, which decodes
 * strip by strip or tile by tile and lets BlockConverter reorder, scale, invert or colour-convert
 * each block. Other layouts go through libtiff's RGBA reader. Both ways share the stream's error
 * state, so a read counts as good only when the stream has not failed either.
 */
#include "imagefiles/codecs/TiffPixels.h"

#include "imagefiles/codecs/TiffCmyk.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <vector>

namespace lumivo::codecs::tiff {
namespace {

// Prefers libtiff's own first message, and falls back to `otherwise` when a read came up short
// without libtiff reporting an error.
std::string damaged(const TiffStream& stream, const std::string& otherwise) {
    return "damaged image data (" + (stream.failed() ? stream.firstError() : otherwise) + ")";
}

// Straight alpha from associated (premultiplied) alpha, in place; the alpha
// is the last channel.
template <typename T> void unpremultiply(cv::Mat& pixels) {
    // A double, so the product below cannot overflow: 65535 * 65535 still fits exactly.
    constexpr double kMax = std::numeric_limits<T>::max();
    const int channels = pixels.channels();
    for (int y = 0; y < pixels.rows; ++y) {
        T* p = pixels.ptr<T>(y);
        for (int x = 0; x < pixels.cols; ++x, p += channels) {
            const T alpha = p[channels - 1];
            // Alpha 0 would divide by zero, and full alpha leaves the colours unchanged, so both
            // kinds of pixel are skipped.
            if (alpha == 0 || alpha == kMax) {
                continue;
            }
            for (int c = 0; c < channels - 1; ++c) {
                // With 8 bits, colour 20 under alpha 51 becomes 20 * 255 / 51 = 100. A colour
                // larger than its alpha, such as 60 under 51, would give 300 and is clamped to
                // 255.
                p[c] = cv::saturate_cast<T>(p[c] * kMax / alpha);
            }
        }
    }
}

// Expects 8- or 16-bit pixels: any depth but CV_16U is treated as bytes, so float samples must
// have been scaled to 16 bits before this.
void unpremultiply(cv::Mat& pixels) {
    if (pixels.depth() == CV_16U) {
        unpremultiply<std::uint16_t>(pixels);
    } else {
        unpremultiply<std::uint8_t>(pixels);
    }
}

// The samples libtiff hands over directly (the rest goes through its RGBA
// reader): 8- and 16-bit integers and 32- and 64-bit floats, grey, RGB,
// CMYK, and YCbCr that libjpeg turns into RGB.
bool readsDirectly(const SampleLayout& layout) {
    // SAMPLEFORMAT_VOID means the type is undefined; such samples are read as unsigned integers.
    const bool integer =
        (layout.format == SAMPLEFORMAT_UINT || layout.format == SAMPLEFORMAT_VOID) &&
        (layout.bits == 8 || layout.bits == 16);
    const bool floating =
        layout.format == SAMPLEFORMAT_IEEEFP && (layout.bits == 32 || layout.bits == 64);
    // With fewer samples than colours, the channel picking in BlockConverter would index past the
    // pixel.
    if ((!integer && !floating) || layout.samples < layout.colourSamples) {
        return false;
    }
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_RGB:
        return true;
    case PHOTOMETRIC_SEPARATED:
        // Separated pictures with other ink sets have no CMYK meaning and are left to the RGBA
        // reader.
        return layout.cmyk();
    case PHOTOMETRIC_YCBCR:
        // Only the JPEG codec can be asked for RGB output, which readPixels does before any block
        // is read.
        return layout.compression == COMPRESSION_JPEG && layout.bits == 8;
    default:
        return false;
    }
}

// The depth of the samples as decoded, before conversion. The output differs for floats, which end
// up as CV_16U.
int fileDepth(const SampleLayout& layout) {
    if (layout.format == SAMPLEFORMAT_IEEEFP) {
        return layout.bits == 64 ? CV_64F : CV_32F;
    }
    return layout.bits == 16 ? CV_16U : CV_8U;
}

// Turns blocks of samples as the file stores them into output pixels.
class BlockConverter {
public:
    // CMYK yields three colour channels but needs four on the way in, hence one more kept sample:
    // RGB output keeps 4, RGBA output keeps 5.
    BlockConverter(const SampleLayout& layout, ByteView icc, int outputChannels)
        : layout_(layout), keep_(outputChannels + (layout.cmyk() ? 1 : 0)) {
        if (layout.cmyk()) {
            // Float CMYK is set up as 16-bit because convert scales floats before it reaches this
            // step.
            cmyk_.emplace(icc, layout.bits == 8 ? CV_8U : CV_16U, layout.alphaSample >= 0);
        }
    }

    // True when blocks need no work and can be decoded straight into the output.
    bool identity() const {
        // The sample count alone is not enough: alpha must also directly follow the colours, and
        // the values must need no scaling, inversion or colour conversion.
        return layout_.samples == keep_ && !layout_.cmyk() &&
               layout_.format != SAMPLEFORMAT_IEEEFP &&
               layout_.photometric != PHOTOMETRIC_MINISWHITE &&
               (layout_.alphaSample < 0 || layout_.alphaSample == layout_.colourSamples);
    }
    bool srgb() const { return cmyk_ && cmyk_->throughProfile(); }

    // `block` (scratch: may be changed) into `out`, a view of the same size.
    void convert(cv::Mat block, cv::Mat out) const {
        // Drops surplus samples and moves alpha behind the colours. RGB with five samples and
        // alpha at index 4 gives the pairs 0-0, 1-1, 2-2 and 4-3, leaving sample 3 out.
        if (block.channels() != keep_ ||
            (layout_.alphaSample >= 0 && layout_.alphaSample != layout_.colourSamples)) {
            std::vector<int> fromTo;
            for (int c = 0; c < layout_.colourSamples; ++c) {
                fromTo.insert(fromTo.end(), {c, c});
            }
            if (layout_.alphaSample >= 0) {
                fromTo.insert(fromTo.end(), {layout_.alphaSample, layout_.colourSamples});
            }
            cv::Mat picked(block.size(), CV_MAKETYPE(block.depth(), keep_));
            cv::mixChannels(&block, 1, &picked, 1, fromTo.data(), fromTo.size() / 2);
            block = picked;
        }
        // Comes before the inversion and the colour steps, which work on integers. A float 1.0
        // becomes 65535, and 1.5 does too.
        if (block.depth() == CV_32F || block.depth() == CV_64F) {
            cv::Mat scaled;
            block.convertTo(scaled, CV_16U, 65535.0); // clamped to 0..65535
            block = scaled;
        }
        // White is stored as 0 here, so 8-bit 10 becomes 245. Only channel 0 is inverted; alpha
        // keeps its meaning.
        if (layout_.photometric == PHOTOMETRIC_MINISWHITE) {
            cv::Mat grey;
            cv::extractChannel(block, grey, 0);
            cv::bitwise_not(grey, grey);
            cv::insertChannel(grey, block, 0);
        }
        if (cmyk_) {
            // CMYK must be made straight before the colour conversion, since the inks and not the
            // resulting RGB were multiplied by alpha. Other pictures are handled once, at the end
            // of readPixels.
            if (layout_.associatedAlpha) {
                unpremultiply(block);
            }
            cmyk_->convert(block, out);
        } else {
            // `out` is a view into the picture with matching size and type, so copyTo fills it in
            // place instead of allocating.
            block.copyTo(out);
        }
    }

private:
    // Held by reference: the layout must outlive the converter.
    const SampleLayout& layout_;
    int keep_; // samples kept of each pixel: colour and alpha
    // Set for CMYK layouts only; its presence selects the last step of convert.
    std::optional<CmykToRgb> cmyk_;
};

// Strips or tiles, contiguous or planar, through `converter`.
std::string readBlocks(TiffStream& stream, const SampleLayout& layout,
                       const BlockConverter& converter, cv::Mat& out) {
    TIFF* tiff = stream.get();
    const bool tiled = TIFFIsTiled(tiff) != 0;
    std::uint32_t blockWidth = layout.width;
    std::uint32_t blockHeight = 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
        // The tag's default is the largest 32-bit number, meaning one strip for the whole picture,
        // so it is cut to the picture's height.
        blockHeight = std::min(blockHeight, layout.height);
    }
    // A tile may not be larger than the picture it is a part of, give or take
    // the rounding up to 16 pixels.
    if (blockWidth == 0 || blockHeight == 0 || blockWidth > layout.width + 16 ||
        blockHeight > layout.height + 16) {
        return "damaged image data (impossible strip or tile size)";
    }

    const auto fullRow = static_cast<tmsize_t>(out.step);
    // The row size libtiff will write must equal the output's row step exactly, or decoded rows
    // would land at the wrong offsets.
    if (!tiled && converter.identity() && layout.planar == PLANARCONFIG_CONTIG &&
        TIFFScanlineSize64(tiff) == static_cast<std::uint64_t>(fullRow)) {
        // Straight into the output rows.
        for (std::uint32_t y = 0; y < layout.height; y += blockHeight) {
            // The last strip may be shorter: 100 rows in strips of 32 leave 4 for the strip at row
            // 96.
            const std::uint32_t rows = std::min(blockHeight, layout.height - y);
            const tmsize_t size = fullRow * rows;
            if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, 0), out.ptr(y), size) !=
                    size ||
                stream.failed()) {
                return damaged(stream, "strip at row " + std::to_string(y) + " is short");
            }
        }
        return "";
    }

    const int depth = fileDepth(layout);
    const bool planar = layout.planar == PLANARCONFIG_SEPARATE;
    const int bw = static_cast<int>(blockWidth);
    const int bh = static_cast<int>(blockHeight);
    // One scratch block is reused for all strips or tiles; the converter may change it because the
    // next read overwrites it.
    cv::Mat block(bh, bw, CV_MAKETYPE(depth, layout.samples));
    cv::Mat plane;
    if (planar) {
        plane.create(bh, bw, CV_MAKETYPE(depth, 1));
    }
    // Reads one strip or tile and demands exactly the requested bytes. For strips `x` plays no
    // part; `sample` selects the plane in planar files and is 0 otherwise.
    const auto readInto = [&](std::uint32_t x, std::uint32_t y, int sample, cv::Mat& into,
                              int rows) -> bool {
        const tmsize_t size = static_cast<tmsize_t>(into.step) * rows;
        const auto s = static_cast<std::uint16_t>(sample);
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, y, 0, s), into.data, size)
                  : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, s), into.data, size);
        return got == size && !stream.failed();
    };
    for (std::uint32_t y = 0; y < layout.height; y += blockHeight) {
        const int visibleRows = static_cast<int>(std::min(blockHeight, layout.height - y));
        // Tiles are stored at full size even at the bottom edge, while the last strip holds just
        // the rows that remain.
        const int decodedRows = tiled ? bh : visibleRows;
        // Runs once per strip, whose block width is the picture's width.
        for (std::uint32_t x = 0; x < layout.width; x += blockWidth) {
            // A picture 100 pixels wide in tiles of 64 shows 36 columns of its second tile; the
            // padding is decoded but not copied.
            const int visibleColumns = static_cast<int>(std::min(blockWidth, layout.width - x));
            if (planar) {
                for (int sample = 0; sample < layout.samples; ++sample) {
                    if (!readInto(x, y, sample, plane, decodedRows)) {
                        return damaged(stream, "short strip or tile");
                    }
                    // Puts the single-channel plane into channel `sample` of the block, so that
                    // after the last plane the block looks like a contiguous one.
                    const int fromTo[] = {0, sample};
                    cv::mixChannels(&plane, 1, &block, 1, fromTo, 1);
                }
            } else if (!readInto(x, y, 0, block, decodedRows)) {
                return damaged(stream, "short strip or tile");
            }
            const cv::Rect visible(0, 0, visibleColumns, visibleRows);
            converter.convert(block(visible), out(cv::Rect(static_cast<int>(x), static_cast<int>(y),
                                                           visibleColumns, visibleRows)));
        }
    }
    return "";
}

// Anything else libtiff knows (palette, 1- to 4-bit, other YCbCr, L*a*b*,
// old-style JPEG) through its RGBA reader, at 8 bits.
std::string readThroughRgba(TiffStream& stream, const SampleLayout& layout, cv::Mat& pixels) {
    TIFF* tiff = stream.get();
    char message[1024] = {};
    // Asked first so that a layout libtiff does not support is reported as such, rather than as
    // damage.
    if (TIFFRGBAImageOK(tiff, message) == 0) {
        return "unsupported TIFF layout (" + std::string(message) + ")";
    }
    TIFFRGBAImage image{};
    if (TIFFRGBAImageBegin(&image, tiff, 1, message) == 0) {
        return damaged(stream, message);
    }
    image.req_orientation = image.orientation; // rows as stored, not turned
    const bool alpha = image.alpha != 0;
    cv::Mat rgba(static_cast<int>(layout.height), static_cast<int>(layout.width), CV_8UC4);
    const int ok = TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t*>(rgba.data),
                                    layout.width, layout.height);
    // Released before the result is checked, so the failing return needs no cleanup of its own.
    TIFFRGBAImageEnd(&image);
    if (ok == 0 || stream.failed()) {
        return damaged(stream, "the picture cannot be decoded");
    }
    // Each pixel is one 32-bit word: R in the lowest byte, A in the highest.
    if constexpr (std::endian::native == std::endian::big) {
        // On a big-endian machine the bytes lie as A, B, G, R; the pairs 0-3, 1-2, 2-1 and 3-0
        // reverse them.
        const int reverse[] = {0, 3, 1, 2, 2, 1, 3, 0};
        cv::Mat swapped(rgba.size(), rgba.type());
        cv::mixChannels(&rgba, 1, &swapped, 1, reverse, 4);
        rgba = swapped;
    }
    if (alpha) {
        unpremultiply(rgba); // the RGBA reader premultiplies
    }
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK ||
                      layout.photometric == PHOTOMETRIC_MINISWHITE;
    // Grey comes out with R, G and B equal, so one channel is enough.
    std::vector<int> fromTo = grey ? std::vector<int>{0, 0} : std::vector<int>{0, 0, 1, 1, 2, 2};
    if (alpha) {
        // Alpha goes to the next free channel: 1 after grey, 3 after RGB.
        fromTo.insert(fromTo.end(), {3, static_cast<int>(fromTo.size() / 2)});
    }
    const int channels = static_cast<int>(fromTo.size() / 2);
    // Four channels map onto themselves, so the buffer is handed over without another copy.
    if (channels == 4) {
        pixels = rgba;
        return "";
    }
    pixels.create(rgba.size(), CV_8UC(channels));
    cv::mixChannels(&rgba, 1, &pixels, 1, fromTo.data(), fromTo.size() / 2);
    return "";
}

} // namespace

SampleLayout sampleLayout(TIFF* tiff) {
    SampleLayout layout;
    // Width and height have no defaults: a missing tag leaves 0, which the caller must reject
    // before reading pixels.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &layout.compression);
    // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric) == 0) {
        layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

    switch (layout.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_MASK:
        layout.colourSamples = 1;
        break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
        // For other ink sets, all samples that are not extra count as inks: 6 samples with 1 extra
        // give 5. At least one is kept even if the tags contradict each other.
        layout.colourSamples =
            inks == INKSET_CMYK ? 4 : std::max(1, layout.samples - static_cast<int>(extraCount));
        break;
    }
    default:
        layout.colourSamples = 3;
    }
    // Extra samples come last in a pixel, so 5 samples with 2 extras have them at 3 and 4. The
    // first one declared as alpha wins; unspecified extras are passed over.
    const int firstExtra = layout.samples - static_cast<int>(extraCount);
    for (int i = 0; i < extraCount && extraTypes != nullptr; ++i) {
        if (extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA) {
            layout.alphaSample = firstExtra + i;
            layout.associatedAlpha = extraTypes[i] == EXTRASAMPLE_ASSOCALPHA;
            break;
        }
    }
    // A sample beyond the colours with no ExtraSamples tag: alpha, as most
    // readers take it, left as stored.
    if (extraCount == 0 && layout.samples > layout.colourSamples &&
        layout.photometric != PHOTOMETRIC_PALETTE) {
        layout.alphaSample = layout.colourSamples;
    }
    if (layout.alphaSample >= layout.samples) {
        layout.alphaSample = -1;
    }
    return layout;
}

std::string readPixels(TiffStream& stream, const SampleLayout& layout, ByteView icc,
                       cv::Mat& pixels, bool& srgb) {
    srgb = false;
    if (!readsDirectly(layout)) {
        return readThroughRgba(stream, layout, pixels);
    }
    if (layout.photometric == PHOTOMETRIC_YCBCR) {
        // Has to precede every size query and read, because it changes what libtiff decodes: full
        // RGB pixels instead of subsampled YCbCr.
        TIFFSetField(stream.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    const int colours = layout.cmyk() ? 3 : layout.colourSamples;
    const int channels = colours + (layout.alphaSample >= 0 ? 1 : 0);
    // Anything but 8 bits comes out as 16, including 32- and 64-bit floats.
    const int depth = layout.bits == 8 ? CV_8U : CV_16U;
    pixels.create(static_cast<int>(layout.height), static_cast<int>(layout.width),
                  CV_MAKETYPE(depth, channels));
    const BlockConverter converter(layout, icc, channels);
    std::string problem = readBlocks(stream, layout, converter, pixels);
    // Works on the finished picture, where alpha is already the last channel as unpremultiply
    // expects.
    if (problem.empty() && layout.associatedAlpha && !layout.cmyk()) {
        unpremultiply(pixels);
    }
    srgb = converter.srgb();
    return problem;
}

} // namespace lumivo::codecs::tiff
