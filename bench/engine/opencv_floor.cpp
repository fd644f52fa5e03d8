// opencv_floor IN.jpg OUT.jpg
// The least work a default export can do, in OpenCV alone: decode, Lab,
// CLAHE (clip limit 1, 8 x 8 tiles) on all three planes, back to BGR, JPEG at
// quality 90. bench/export-vs-opencv-floor compares lumivo-cli against it.
#include "OpenCvHdr.h"

#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: opencv_floor IN.jpg OUT.jpg\n";
        return 2;
    }
    const cv::Mat bgr = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (bgr.empty()) {
        std::cerr << "opencv_floor: cannot read " << argv[1] << "\n";
        return 1;
    }
    const cv::Mat result = openCvHdr(bgr);
    if (!cv::imwrite(argv[2], result, {cv::IMWRITE_JPEG_QUALITY, 90})) {
        std::cerr << "opencv_floor: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
