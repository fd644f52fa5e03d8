#include "imagefiles/ImageDecoder.h"

#include "engine/LargeMemory.h"
#include "imagefiles/ImageMetadata.h"
#include "imagefiles/PhotoInput.h"
#include "imagefiles/TemporaryImageFile.h"

#include <algorithm>
#include <cctype>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace lumivo {

namespace {

std::string firstLine(const std::string& message) {
    std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? std::string("unknown error") : line;
}

// A reader's pixels (grey, grey and alpha, RGB or RGBA; 8 or 16 bits;
// straight alpha) as a picture's premultiplied 8-bit RGBA.
cv::Mat toPictureLayout(cv::Mat pixels) {
    if (pixels.depth() == CV_16U) {
        cv::Mat narrow;
        pixels.convertTo(narrow, CV_8U, 1.0 / 257.0);
        pixels = narrow;
    }
    if (pixels.depth() != CV_8U) {
        return {};
    }
    // Picture-sized: in huge pages, so that filling it does not fault it in 4 KiB at a time.
    cv::Mat rgba = makeLargeMat(pixels.rows, pixels.cols, CV_8UC4);
    switch (pixels.channels()) {
    case 1:
        cv::cvtColor(pixels, rgba, cv::COLOR_GRAY2RGBA);
        return rgba;
    case 2: {
        const int fromTo[] = {0, 0, 0, 1, 0, 2, 1, 3};
        cv::mixChannels(&pixels, 1, &rgba, 1, fromTo, 4);
        break;
    }
    case 3:
        cv::cvtColor(pixels, rgba, cv::COLOR_RGB2RGBA);
        return rgba;
    case 4:
        pixels.copyTo(rgba);
        break;
    default:
        return {};
    }
    if (!isOpaque(rgba)) {
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
    }
    return rgba;
}

// A reader's pixels as the high-bit path's straight 16-bit RGB or RGBA; an
// alpha channel that is opaque everywhere is dropped.
cv::Mat toDeepLayout(cv::Mat pixels) {
    if (pixels.depth() == CV_8U) {
        cv::Mat wide;
        pixels.convertTo(wide, CV_16U, 257.0);
        pixels = wide;
    }
    if (pixels.depth() != CV_16U) {
        return {};
    }
    cv::Mat deep;
    switch (pixels.channels()) {
    case 1:
        cv::cvtColor(pixels, deep, cv::COLOR_GRAY2RGB);
        return deep;
    case 2: {
        deep.create(pixels.size(), CV_16UC4);
        const int fromTo[] = {0, 0, 0, 1, 0, 2, 1, 3};
        cv::mixChannels(&pixels, 1, &deep, 1, fromTo, 4);
        break;
    }
    case 3:
        return pixels;
    case 4:
        deep = pixels;
        break;
    default:
        return {};
    }
    double lowest = 0.0;
    cv::Mat alpha;
    cv::extractChannel(deep, alpha, 3);
    cv::minMaxLoc(alpha, &lowest);
    if (lowest >= 65535.0) {
        cv::Mat rgb;
        cv::cvtColor(deep, rgb, cv::COLOR_RGBA2RGB);
        return rgb;
    }
    return deep;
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
    if (!opened.ok()) {
        return {nullptr, opened.error};
    }
    codecs::DecodedPhoto decoded;
    try {
        decoded = opened.reader->decode(opened.file.bytes(), true);
        if (!decoded.ok()) {
            return {nullptr, decoded.error};
        }
        if (decoded.pixels.empty()) {
            return {nullptr, "not a still image with pixels"};
        }
        cv::Mat rgba = toPictureLayout(std::move(decoded.pixels));
        if (rgba.empty()) {
            return {nullptr, "the image has no colour channels"};
        }
        return {makePicture(orientUpright(rgba, decoded.upright ? 1 : orientation)), ""};
    } catch (const cv::Exception& e) {
        return {nullptr, std::string("cannot hold the picture: ") + e.what()};
    } catch (const std::bad_alloc&) {
        return {nullptr, "not enough memory for this picture"};
    } catch (const std::exception& e) {
        return {nullptr, "damaged image data (" + firstLine(e.what()) + ")"};
    }
}

DeepDecodeResult decodeDeepPicture(const std::string& path, int orientation) {
    OpenedPhoto opened = openPhotoInput(path);
    return decodeDeepOpenedPhoto(opened, orientation);
}

DeepDecodeResult decodeDeepOpenedPhoto(OpenedPhoto& opened, int orientation) {
    if (!opened.ok()) {
        return {{}, opened.error};
    }
    try {
        codecs::DecodedPhoto decoded = opened.reader->decode(opened.file.bytes(), true);
        if (!decoded.ok()) {
            return {{}, decoded.error};
        }
        if (decoded.pixels.empty()) {
            return {{}, "not a still image with pixels"};
        }
        cv::Mat deep = toDeepLayout(std::move(decoded.pixels));
        if (deep.empty()) {
            return {{}, "the image has no colour channels"};
        }
        return {orientUpright(deep, decoded.upright ? 1 : orientation), ""};
    } catch (const cv::Exception& e) {
        return {{}, std::string("cannot hold the picture: ") + e.what()};
    } catch (const std::bad_alloc&) {
        return {{}, "not enough memory for this picture"};
    } catch (const std::exception& e) {
        return {{}, "damaged image data (" + firstLine(e.what()) + ")"};
    }
}

DecodeResult decodeUprightPicture(const std::string& path) {
    OpenedPhoto opened = openPhotoInput(path);
    if (!opened.ok()) {
        return {nullptr, opened.error};
    }
    const ImageMetadataRef metadata = readImageMetadata(opened);
    return decodeOpenedPhoto(opened, metadata ? metadata->orientation() : 1);
}

} // namespace lumivo
