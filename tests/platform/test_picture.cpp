#include "platform/Picture.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace lumivo {
namespace {

TEST(Picture, LogicalSizeDefaultsToPixelSizeAndCanChange) {
    PictureRef p = makePicture(cv::Mat(3, 5, CV_8UC4, cv::Scalar(1, 2, 3, 255)));
    EXPECT_TRUE(p->isValid());
    EXPECT_EQ(p->pixelWidth(), 5);
    EXPECT_EQ(p->pixelHeight(), 3);
    EXPECT_EQ(p->size(), (SizeF{5.0, 3.0}));
    p->setSize({10.0, 6.0});
    EXPECT_EQ(p->size(), (SizeF{10.0, 6.0}));
    EXPECT_EQ(p->pixelWidth(), 5);
}

TEST(Picture, EmptyIsInvalidAndOtherTypesAreRefused) {
    EXPECT_FALSE(Picture().isValid());
    EXPECT_THROW(Picture(cv::Mat(2, 2, CV_8UC3)), std::invalid_argument);
    EXPECT_THROW(Picture(cv::Mat(2, 2, CV_32FC4)), std::invalid_argument);
}

} // namespace
} // namespace lumivo
