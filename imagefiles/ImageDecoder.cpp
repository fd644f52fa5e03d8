#include "imagefiles/ImageDecoder.h"

#include "engine/LargeMemory.h"
#include "imagefiles/ImageMetadata.h"
#include "imagefiles/PhotoInput.h"

#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cctype>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <sstream>
#include <string>

namespace lumivo {

namespace {

std::string firstLine(const std::string& message) {
    std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? std::string("unknown error") : line;
}

// Reads the three colour channels of a scanline file into `rgba` (alpha
// 255) a strip of rows at a time. Read straight into the four-channel
// picture, the reader would decode into a temporary of up to 64 MB per chunk
// of rows and copy from there; a strip of about a megabyte stays in the
// processor's cache between decoding and widening.
bool readRgbStrips(OIIO::ImageInput& input, const OIIO::ImageSpec& layout, cv::Mat& rgba) {
    const int rowsPerStrip = std::max(1, (1 << 20) / (3 * layout.width));
    cv::Mat strip(std::min(rowsPerStrip, layout.height), layout.width, CV_8UC3);
    // Asked for the file's own sample type by name, the reader still converts
    // through a chunk buffer of its own (64 MB, made on every call); "unknown"
    // lets it decode straight into the strip.
    const bool eightBit = layout.format == OIIO::TypeDesc::UINT8 && layout.channelformats.empty();
    const OIIO::TypeDesc type = eightBit ? OIIO::TypeDesc::UNKNOWN : OIIO::TypeDesc::UINT8;
    for (int y = 0; y < layout.height; y += strip.rows) {
        const int rows = std::min(strip.rows, layout.height - y);
        cv::Mat part = strip.rowRange(0, rows);
        if (!input.read_scanlines(0, 0, layout.y + y, layout.y + y + rows, layout.z, 0, 3, type,
                                  part.data)) {
            return false;
        }
        cv::Mat target = rgba.rowRange(y, y + rows);
        cv::cvtColor(part, target, cv::COLOR_RGB2RGBA);
    }
    return true;
}

} // namespace

cv::Mat orientUpright(const cv::Mat& stored, int orientation) {
    cv::Mat upright;
    switch (orientation) {
    case 2:
        cv::flip(stored, upright, 1);
        break;
    case 3:
        cv::rotate(stored, upright, cv::ROTATE_180);
        break;
    case 4:
        cv::flip(stored, upright, 0);
        break;
    case 5:
        cv::transpose(stored, upright);
        break;
    case 6:
        cv::rotate(stored, upright, cv::ROTATE_90_CLOCKWISE);
        break;
    case 7:
        cv::transpose(stored, upright);
        cv::rotate(upright, upright, cv::ROTATE_180);
        break;
    case 8:
        cv::rotate(stored, upright, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        return stored;
    }
    return upright;
}

DecodeResult decodePicture(const std::string& path, int orientation) {
    OpenedPhoto opened = openPhotoInput(path);
    return decodeOpenedPhoto(opened, orientation);
}

DecodeResult decodeOpenedPhoto(OpenedPhoto& opened, int orientation) {
    if (!opened.input) {
        return {nullptr, opened.error};
    }
    const std::unique_ptr<OIIO::ImageInput>& input = opened.input;
    const OIIO::ImageSpec layout = input->spec();
    const int channels = layout.nchannels;
    if (layout.width <= 0 || layout.height <= 0 || channels <= 0 || layout.depth > 1) {
        return {nullptr, "not a still image with pixels"};
    }
    const std::string implausible =
        implausibleSizeProblem(layout.width, layout.height, opened.fileBytes);
    if (!implausible.empty()) {
        return {nullptr, implausible};
    }
    // Some readers (GIF) report an alpha index past the last channel: trust the names then.
    int alpha = layout.alpha_channel;
    if (alpha >= channels) {
        alpha = -1;
        for (int c = 0; c < channels; ++c) {
            if (layout.channel_name(c) == "A" || layout.channel_name(c) == "Alpha") {
                alpha = c;
            }
        }
    }
    const int colours = channels - (alpha >= 0 ? 1 : 0);
    if (colours <= 0) {
        return {nullptr, "the image has no colour channels"};
    }

    // The reader converts any sample type to 8 bits and hands out associated
    // (premultiplied) alpha, which is what a picture holds.
    cv::Mat rgba;
    bool ok = true;
    try {
        // Picture-sized: in huge pages, so that decoding does not fault it
        // in 4 KiB at a time.
        rgba = makeLargeMat(layout.height, layout.width, CV_8UC4);
        const OIIO::stride_t xstride = 4;
        const OIIO::stride_t ystride = static_cast<OIIO::stride_t>(rgba.step);
        if (colours >= 3 && (alpha < 0 || alpha == 3)) {
            // RGB or RGBA (extra channels beyond them are ignored): read straight into place.
            const int read = alpha == 3 ? 4 : 3;
            if (read == 3 && layout.tile_width == 0) {
                ok = readRgbStrips(*input, layout, rgba);
            } else {
                if (read == 3) {
                    rgba.setTo(cv::Scalar(0, 0, 0, 255));
                }
                ok = input->read_image(0, 0, 0, read, OIIO::TypeDesc::UINT8, rgba.data, xstride,
                                       ystride);
            }
        } else {
            // Grey, grey with alpha, or an unusual channel order: read all and rearrange.
            cv::Mat all(layout.height, layout.width, CV_8UC(std::min(channels, CV_CN_MAX)));
            ok = channels <= CV_CN_MAX &&
                 input->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, all.data);
            if (ok) {
                std::vector<int> colourChannels;
                for (int c = 0; c < channels && colourChannels.size() < 3; ++c) {
                    if (c != alpha) {
                        colourChannels.push_back(c);
                    }
                }
                std::vector<int> fromTo;
                for (int c = 0; c < 3; ++c) {
                    fromTo.push_back(colours >= 3 ? colourChannels[c] : colourChannels[0]);
                    fromTo.push_back(c);
                }
                if (alpha >= 0) {
                    fromTo.push_back(alpha);
                    fromTo.push_back(3);
                } else {
                    rgba.setTo(cv::Scalar(0, 0, 0, 255));
                }
                cv::mixChannels(&all, 1, &rgba, 1, fromTo.data(), fromTo.size() / 2);
            }
        }
    } catch (const cv::Exception& e) {
        return {nullptr, std::string("cannot hold the picture: ") + e.what()};
    } catch (const std::bad_alloc&) {
        return {nullptr, "not enough memory for this picture"};
    } catch (const std::exception& e) {
        return {nullptr, "damaged image data (" + firstLine(e.what()) + ")"};
    }
    if (!ok || input->has_error()) {
        const std::string reason = input->geterror();
        return {nullptr, "damaged image data (" + firstLine(reason) + ")"};
    }
    input->close();
    return {makePicture(orientUpright(rgba, orientation)), ""};
}

DecodeResult decodeUprightPicture(const std::string& path) {
    OpenedPhoto opened = openPhotoInput(path);
    if (!opened.input) {
        return {nullptr, opened.error};
    }
    const ImageMetadataRef metadata = readImageMetadata(path, opened);
    return decodeOpenedPhoto(opened, metadata ? metadata->orientation() : 1);
}

} // namespace lumivo
