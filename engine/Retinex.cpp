#include "engine/Retinex.h"

#include "engine/CartesianTree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo {

namespace {
// Element-wise a / b where a zero divisor gives 0.
void divideOrZero(const cv::Mat& a, const cv::Mat& b, cv::Mat& quotient) {
    cv::Mat q;
    cv::divide(a, b, q);
    q.setTo(0, b == 0);
    quotient = q;
}
} // namespace

int spraySizeForLevel(int level) {
    long long n = (9 - static_cast<long long>(level)) / 2;
    return static_cast<int>(std::min<long long>(n, kMaxSpraySize));
}

void RandomMemorySpraysRetinexPerformWhiteBalance(const cv::Mat& source, cv::Mat& destination,
                                                  int N, int n, double upperBound,
                                                  double radiusFactor) {
    cv::Mat in;
    source.convertTo(in, CV_64FC3);
    const int rows = source.rows;
    const int cols = source.cols;
    cv::Mat out(rows, cols, CV_64FC3);

    const auto squares = static_cast<std::int32_t>(static_cast<std::uint32_t>(rows) * rows +
                                                   static_cast<std::uint32_t>(cols) * cols);
    const int R = static_cast<int>(std::sqrt(static_cast<double>(squares)) * radiusFactor + 0.5);

    std::vector<std::unique_ptr<CartesianTree<double>>> trees;
    for (int i = 0; i < 3 * N; ++i)
        trees.push_back(std::make_unique<CartesianTree<double>>(kSprayQueueCapacity));
    cv::RNG rng(0xffffffffULL);

    for (int row0 = 0; row0 < rows; ++row0) {
        for (int col0 = 0; col0 < cols; ++col0) {
            cv::Vec3d o(0, 0, 0);
            for (int k = 0; k < N; ++k) {
                cv::Vec3d m(0, 0, 0);
                while (trees[3 * k]->Size() < n) {
                    double u1 = static_cast<double>(rng);
                    double u2 = static_cast<double>(rng);
                    double angle = u1 * 6.283185307179586;
                    double radius = u2 * R;
                    int r = static_cast<int>(std::sin(angle) * radius + row0);
                    int c = static_cast<int>(std::cos(angle) * radius + col0);
                    if (r >= 0 && r < rows && c >= 0 && c < cols) {
                        const cv::Vec3d& v = in.at<cv::Vec3d>(r, c);
                        for (int ch = 0; ch < 3; ++ch)
                            trees[3 * k + ch]->Push(v[ch]);
                    }
                }
                for (int ch = 0; ch < 3; ++ch) {
                    double v = trees[3 * k + ch]->Max();
                    if (v > m[ch])
                        m[ch] = v;
                    trees[3 * k + ch]->Pop();
                }
                for (int ch = 0; ch < 3; ++ch) {
                    if (m[ch] == 0)
                        m[ch] = 1;
                    o[ch] = o[ch] + in.at<cv::Vec3d>(row0, col0)[ch] / m[ch];
                }
            }
            o = o * (1.0 / N);
            for (int ch = 0; ch < 3; ++ch)
                if (o[ch] > 1.0)
                    o[ch] = 1.0;
            out.at<cv::Vec3d>(row0, col0) = o;
        }
    }

    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            cv::Vec3d& v = out.at<cv::Vec3d>(row, col);
            for (int ch = 0; ch < 3; ++ch)
                v[ch] = v[ch] * upperBound;
            v[0] = v[0] - 1.0;
        }
    }
    out.convertTo(destination, source.type());
}

void LightRandomMemorySpraysRetinexEstimateLocalIlumination(
    const cv::Mat& source, cv::Mat& destination, int N, int n, int inputKernelSize,
    int illuminationKernelSize, double upperBound, double radiusFactor) {
    cv::Mat wb;
    RandomMemorySpraysRetinexPerformWhiteBalance(source, wb, N, n, upperBound, radiusFactor);
    cv::Mat a, b;
    source.convertTo(a, CV_64FC3);
    wb.convertTo(b, CV_64FC3);
    if (inputKernelSize >= 2) {
        cv::Mat sa, sb;
        cv::boxFilter(a, sa, -1, cv::Size(inputKernelSize, inputKernelSize));
        cv::boxFilter(b, sb, -1, cv::Size(inputKernelSize, inputKernelSize));
        a = sa;
        b = sb;
    }
    cv::Mat l;
    divideOrZero(a, b, l);
    if (illuminationKernelSize >= 2) {
        cv::Mat sl;
        cv::boxFilter(l, sl, -1, cv::Size(illuminationKernelSize, illuminationKernelSize));
        l = sl;
    }
    destination = l;
}

void ApplyIllumination(const cv::Mat& picture, const cv::Mat& illumination, cv::Mat& result,
                       double upperBound) {
    std::vector<cv::Mat> pictureChannels, illuminationChannels;
    cv::split(picture, pictureChannels);
    cv::split(illumination, illuminationChannels);
    std::vector<cv::Mat> quotients(pictureChannels.size());
    for (size_t i = 0; i < pictureChannels.size(); ++i) {
        cv::Mat d;
        pictureChannels[i].convertTo(d, CV_64F);
        divideOrZero(d, illuminationChannels[i], quotients[i]);
    }
    cv::Mat merged;
    cv::merge(quotients, merged);
    for (int row = 0; row < merged.rows; ++row) {
        double* p = merged.ptr<double>(row);
        for (int i = 0; i < merged.cols * merged.channels(); ++i)
            if (p[i] >= upperBound)
                p[i] = upperBound - 1;
    }
    merged.convertTo(result, picture.type());
}

void CombineImages(const cv::Mat& a, const cv::Mat& b, cv::Mat& result, const cv::Mat& w) {
    cv::Mat ad, bd;
    a.convertTo(ad, CV_64F);
    b.convertTo(bd, CV_64F);
    cv::Mat blend(a.rows, a.cols, CV_64FC3);

    cv::Mat a8, b8, greyA8, greyB8, greyA, greyB;
    a.convertTo(a8, CV_8U);
    b.convertTo(b8, CV_8U);
    cv::cvtColor(a8, greyA8, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b8, greyB8, cv::COLOR_BGR2GRAY);
    greyA8.convertTo(greyA, CV_64F);
    greyB8.convertTo(greyB, CV_64F);

    const double* weights = reinterpret_cast<const double*>(w.data);
    for (int row = 0; row < a.rows; ++row) {
        for (int col = 0; col < a.cols; ++col) {
            double g = weights[row * a.cols + col];
            const cv::Vec3d& va = ad.at<cv::Vec3d>(row, col);
            const cv::Vec3d& vb = bd.at<cv::Vec3d>(row, col);
            cv::Vec3d& o = blend.at<cv::Vec3d>(row, col);
            for (int ch = 0; ch < 3; ++ch) {
                double pa = g * va[ch];
                double pb = (1 - g) * vb[ch];
                o[ch] = pa + pb;
            }
            double l = (1 - g) * greyB.at<double>(row, col) + g * greyA.at<double>(row, col);
            double cap = 1700 * greyA.at<double>(row, col);
            if (l > cap) {
                double f = cap / l;
                for (int ch = 0; ch < 3; ++ch)
                    o[ch] = o[ch] * f;
            }
        }
    }
    blend.convertTo(result, a.type());
}

void Adjust(cv::Mat source, cv::Mat& destination, int n, double exponent,
            int illuminationKernelSize, int gainKernelSize, double upperBound) {
    if (source.channels() == 1) {
        cv::Mat colour;
        cv::cvtColor(source, colour, cv::COLOR_GRAY2BGR);
        source = colour;
    }
    cv::Mat grey;
    cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);

    cv::Mat illumination;
    LightRandomMemorySpraysRetinexEstimateLocalIlumination(source, illumination, 1, n,
                                                           illuminationKernelSize,
                                                           illuminationKernelSize, upperBound, 1.0);

    cv::Mat retinex;
    ApplyIllumination(source, illumination, retinex, upperBound);

    cv::Mat greyRetinex;
    cv::cvtColor(retinex, greyRetinex, cv::COLOR_BGR2GRAY);
    cv::Mat greyD, greyRetinexD;
    grey.convertTo(greyD, CV_64F);
    greyRetinex.convertTo(greyRetinexD, CV_64F);

    cv::Mat gain1;
    divideOrZero(greyRetinexD, greyD, gain1);

    cv::Mat sourceD, gain1x3, scaled;
    source.convertTo(sourceD, CV_64F);
    cv::merge(std::vector<cv::Mat>{gain1, gain1, gain1}, gain1x3);
    cv::multiply(sourceD, gain1x3, scaled);

    cv::Mat w(greyD.size(), CV_64F);
    for (int row = 0; row < greyD.rows; ++row)
        for (int col = 0; col < greyD.cols; ++col)
            w.at<double>(row, col) = greyD.at<double>(row, col) / upperBound;
    cv::pow(w, exponent, w);

    cv::Mat blend;
    CombineImages(source, scaled, blend, w);

    cv::Mat greySource, greyBlend, greySourceD, greyBlendD;
    cv::cvtColor(source, greySource, cv::COLOR_BGR2GRAY);
    cv::cvtColor(blend, greyBlend, cv::COLOR_BGR2GRAY);
    greySource.convertTo(greySourceD, CV_64F);
    greyBlend.convertTo(greyBlendD, CV_64F);

    cv::Mat gain2, gain2Smooth;
    divideOrZero(greyBlendD, greySourceD, gain2);
    cv::boxFilter(gain2, gain2Smooth, -1, cv::Size(gainKernelSize, gainKernelSize));

    cv::Mat gain2x3, resultD, result;
    cv::merge(std::vector<cv::Mat>{gain2Smooth, gain2Smooth, gain2Smooth}, gain2x3);
    cv::multiply(sourceD, gain2x3, resultD);
    resultD.convertTo(result, source.type());
    destination = result.clone();
}

} // namespace lumivo
