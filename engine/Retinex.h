// Random memory sprays retinex and the contrast-enhancement driver.
#pragma once

#include <opencv2/core.hpp>

namespace lumivo {

// Capacity of each spray's queue; spray sizes stay below it.
constexpr int kSprayQueueCapacity = 10007;
constexpr int kMaxSpraySize = kSprayQueueCapacity - 1;

// The spray size that applySlrmsr uses for `level`: (9 - level) / 2,
// truncated toward zero and kept below the queue capacity.
int spraySizeForLevel(int level);

// Divides every pixel, channel by channel, by the brightest value among the
// last n points of each of N random sprays around it; result scaled by
// upperBound (minus 1 on blue) in the source's type.
void RandomMemorySpraysRetinexPerformWhiteBalance(const cv::Mat& source, cv::Mat& destination,
                                                  int N, int n, double upperBound,
                                                  double radiusFactor);

// Illumination estimate: box mean of (box mean of source / box mean of its
// white balance); a three-channel double matrix of the source's size.
void LightRandomMemorySpraysRetinexEstimateLocalIlumination(const cv::Mat& source,
                                                            cv::Mat& destination, int N, int n,
                                                            int inputKernelSize,
                                                            int illuminationKernelSize,
                                                            double upperBound, double radiusFactor);

// picture / illumination per channel, samples at or above upperBound become
// upperBound - 1; in the picture's type.
void ApplyIllumination(const cv::Mat& picture, const cv::Mat& illumination, cv::Mat& result,
                       double upperBound);

// Per-pixel blend w * a + (1 - w) * b with a brightness cap of 1700 times a's
// grey value; in a's type. w is a continuous one-channel double matrix.
void CombineImages(const cv::Mat& a, const cv::Mat& b, cv::Mat& result, const cv::Mat& w);

// The retinex contrast enhancement of `source` (one or three channels of 8 or
// 16-bit or float samples; other depths throw std::invalid_argument);
// destination has three channels of the source's type.
void Adjust(cv::Mat source, cv::Mat& destination, int n, double exponent,
            int illuminationKernelSize, int gainKernelSize, double upperBound);

// Adjust followed by the conversion of its result to 8-bit samples (round and
// saturate), without holding the result at the source's depth.
void AdjustToEightBits(cv::Mat source, cv::Mat& destination, int n, double exponent,
                       int illuminationKernelSize, int gainKernelSize, double upperBound);

} // namespace lumivo
