// make_bench_picture MEGAPIXELS OUT.png
// Writes a photo-like 3:2 picture of about MEGAPIXELS megapixels: the bundled
// benchmark photo scaled up.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int main(int argc, char** argv) {
    if (argc != 3 || std::atof(argv[1]) <= 0) {
        std::cerr << "usage: make_bench_picture MEGAPIXELS OUT.png\n";
        return 2;
    }
    const double width = std::sqrt(std::atof(argv[1]) * 1e6 * 1.5);
    const cv::Size size(static_cast<int>(std::lround(width)),
                        static_cast<int>(std::lround(width / 1.5)));
    cv::Mat photo = cv::imread(LUMIVO_RESOURCES "/testImage.png", cv::IMREAD_COLOR);
    if (photo.empty()) {
        std::cerr << "make_bench_picture: cannot read the benchmark photo\n";
        return 1;
    }
    cv::Mat scaled;
    cv::resize(photo, scaled, size, 0, 0, cv::INTER_CUBIC);
    if (!cv::imwrite(argv[2], scaled)) {
        std::cerr << "make_bench_picture: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
