#include "editor/PictureImage.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(PictureImage, ChannelsAndPremultipliedAlphaSurviveTheRoundTrip) {
    // RGBA premultiplied: opaque red, half-transparent green (premultiplied to 128).
    cv::Mat rgba(1, 2, CV_8UC4);
    rgba.at<cv::Vec4b>(0, 0) = cv::Vec4b(255, 0, 0, 255);
    rgba.at<cv::Vec4b>(0, 1) = cv::Vec4b(0, 128, 0, 128);
    const QImage image = toQImage(Picture(rgba));
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 128);
    EXPECT_EQ(qGreen(image.pixel(1, 0)), 128); // pixel() answers premultiplied values here
    const PictureRef back = fromQImage(image);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(back->pixels().at<cv::Vec4b>(0, 1), cv::Vec4b(0, 128, 0, 128));
    EXPECT_EQ(fromQImage(QImage()), nullptr);
}

} // namespace
} // namespace lumivo
