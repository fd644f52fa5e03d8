// Small photo files made on the spot for the image-file and tool tests.
#pragma once

#include "tests/support/TempFolder.h"

#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivo::fixtures {

// An opaque RGBA picture whose four quadrants have different colours plus a
// gradient, so that any turn or mirror shows.
inline cv::Mat quadrantPattern(int width, int height) {
    cv::Mat rgba(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            cv::Vec4b colour(right ? 40 : 220, bottom ? 200 : 30, right && bottom ? 230 : 60, 255);
            colour[0] = cv::saturate_cast<uchar>(colour[0] + x);
            colour[1] = cv::saturate_cast<uchar>(colour[1] + y / 2);
            rgba.at<cv::Vec4b>(y, x) = colour;
        }
    }
    return rgba;
}

// Writes straight (not premultiplied) 8-bit pixels with 1 to 4 channels; the
// format follows the extension. `dpi` > 0 stores a resolution.
inline void writePixels(const std::string& path, const cv::Mat& pixels, float dpi = 0.0f) {
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        throw std::runtime_error("no writer for " + path);
    }
    const OIIO::TypeDesc type =
        pixels.depth() == CV_16U ? OIIO::TypeDesc::UINT16 : OIIO::TypeDesc::UINT8;
    OIIO::ImageSpec layout(pixels.cols, pixels.rows, pixels.channels(), type);
    if (pixels.channels() == 4 || pixels.channels() == 2) {
        layout.alpha_channel = pixels.channels() - 1;
        layout.attribute("oiio:UnassociatedAlpha", 1);
    }
    if (dpi > 0.0f) {
        layout.attribute("XResolution", dpi);
        layout.attribute("YResolution", dpi);
        layout.attribute("ResolutionUnit", "in");
    }
    if (!out->open(path, layout) ||
        !out->write_image(type, pixels.data, OIIO::AutoStride,
                          static_cast<OIIO::stride_t>(pixels.step)) ||
        !out->close()) {
        throw std::runtime_error("cannot write " + path + ": " + out->geterror());
    }
}

// An RGBA picture as the 3-channel RGB the file formats without alpha store.
inline cv::Mat rgbOf(const cv::Mat& rgba) {
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

struct CameraMetadata {
    int orientation = 1; // 0: no orientation tag
    bool thumbnail = true;
};

// Adds camera-like Exif (make, model, dates, GPS, optionally an embedded
// thumbnail and an orientation), an IPTC caption and an XMP title.
inline void addCameraMetadata(const std::string& path, const CameraMetadata& options = {}) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "LumivoCam";
    exif["Exif.Image.Model"] = "Fixture 1";
    if (options.orientation > 0) {
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(options.orientation);
    }
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:17 10:11:12";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 2400/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "2/1 21/1 300/100";
    if (options.thumbnail) {
        cv::Mat thumb(8, 8, CV_8UC3, cv::Scalar(10, 20, 30));
        const std::string thumbPath = path + ".thumb.jpg";
        writePixels(thumbPath, thumb);
        std::ifstream in(thumbPath, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::filesystem::remove(thumbPath);
        Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                                static_cast<long>(bytes.size()));
    }
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.Caption"] = "Harbour at dawn";
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.title"] = "lang=x-default Harbour";
    image->setExifData(exif);
    image->setIptcData(iptc);
    image->setXmpData(xmp);
    image->writeMetadata();
}

// Exiv2's metadata of a file, for checking what a writer stored.
struct FileMetadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;

    std::string exifText(const char* key) const {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? std::string() : it->toString();
    }
    std::string iptcText(const char* key) const {
        const auto it = iptc.findKey(Exiv2::IptcKey(key));
        return it == iptc.end() ? std::string() : it->toString();
    }
    std::string xmpText(const char* key) const {
        const auto it = xmp.findKey(Exiv2::XmpKey(key));
        return it == xmp.end() ? std::string() : it->toString();
    }
};

inline FileMetadata readFileMetadata(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return {image->exifData(), image->iptcData(), image->xmpData()};
}

// Largest difference of any sample of two rasters of the same size and type.
inline double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) {
        return 1e9;
    }
    return cv::norm(a, b, cv::NORM_INF);
}

// Mean difference of the samples of two rasters of the same size and type.
inline double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) {
        return 1e9;
    }
    return cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total() * a.channels());
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A scratch folder, removed when the test ends.
using ScratchFolder = test::TempFolder;

} // namespace lumivo::fixtures
