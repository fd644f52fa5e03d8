#include "tests/engine/TestPictures.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <stdexcept>

namespace lumivo::testing {

namespace fs = std::filesystem;

cv::Mat photoCrop(int width, int height) {
    static const cv::Mat photo =
        cv::imread(LUMIVO_TEST_RESOURCES "/testImage.png", cv::IMREAD_COLOR);
    if (photo.empty())
        throw std::runtime_error("testImage.png is missing");
    cv::Mat small;
    cv::resize(photo, small, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return small;
}

void writePng(const fs::path& path, const cv::Mat& pixels) {
    std::vector<uchar> bytes;
    // PNG holds 8 and 16-bit samples; floating-point samples go into a TIFF.
    if (!cv::imencode(pixels.depth() == CV_32F ? ".tiff" : ".png", pixels, bytes))
        throw std::runtime_error("cannot encode a test picture");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PrintTo(const TestPicture& picture, std::ostream* out) {
    *out << picture.name << " (" << picture.pixels.cols << "x" << picture.pixels.rows << ", "
         << picture.pixels.channels() << " channels)";
}

std::vector<TestPicture> referencePictureSet() {
    std::vector<TestPicture> set;
    cv::RNG rng(12345);

    set.push_back({"photo.png", photoCrop(72, 48)});

    cv::Mat noise(33, 40, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    set.push_back({"noise.png", noise});

    cv::Mat grey;
    cv::cvtColor(photoCrop(50, 40), grey, cv::COLOR_BGR2GRAY);
    set.push_back({"grey.png", grey});

    cv::Mat alpha(30, 40, CV_8UC4);
    rng.fill(alpha, cv::RNG::UNIFORM, 0, 256);
    set.push_back({"alpha.png", alpha});

    cv::Mat deep;
    photoCrop(41, 31).convertTo(deep, CV_16UC3, 257.0);
    set.push_back({"sixteen.png", deep});

    // 16-bit samples just above the 8-bit range: blend weights above 1.
    cv::Mat low(28, 36, CV_16UC3);
    rng.fill(low, cv::RNG::UNIFORM, 0, 700);
    set.push_back({"sixteen-low.png", low});

    cv::Mat grey16;
    cv::cvtColor(deep, grey16, cv::COLOR_BGR2GRAY);
    set.push_back({"sixteen-grey.png", grey16});

    cv::Mat floats;
    photoCrop(37, 29).convertTo(floats, CV_32FC3, 1.25, 0.3);
    set.push_back({"float.tiff", floats});

    set.push_back({"black.png", cv::Mat::zeros(20, 30, CV_8UC3)});

    cv::Mat patch = photoCrop(80, 64);
    patch(cv::Rect(20, 12, 40, 36)).setTo(cv::Scalar::all(0));
    set.push_back({"black-patch.png", patch});

    // Blue at 0 or 1 under bright red and green: zero divisors with nonzero
    // numerators in the illumination estimate.
    cv::Mat shadow = photoCrop(64, 48);
    cv::Mat blue(shadow.size(), CV_8U);
    rng.fill(blue, cv::RNG::UNIFORM, 0, 2);
    cv::Mat planes[3];
    cv::split(shadow, planes);
    blue(cv::Rect(0, 0, 64, 48)).copyTo(planes[0]);
    cv::merge(planes, 3, shadow);
    set.push_back({"blue-shadow.png", shadow});

    set.push_back({"single.png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 200, 90))});
    set.push_back({"row.png", photoCrop(57, 1)});
    set.push_back({"column.png", photoCrop(1, 57)});
    set.push_back({"tall.png", photoCrop(23, 150)});
    set.push_back({"wide.png", photoCrop(150, 23)});
    set.push_back({"png-named.jpg", photoCrop(45, 35)});
    return set;
}

} // namespace lumivo::testing
