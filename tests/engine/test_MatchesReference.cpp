// The engine must write exactly the bytes of the line-by-line version.
#include "engine/Retinex.h"
#include "engine/enhance.h"
#include "tests/engine/TestPictures.h"
#include "tests/engine/reference/ReferenceEngine.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo {
namespace {

using testing::fileBytes;
using testing::ScratchFolder;
using testing::TestPicture;

// Feeds the same picture to the engine and to the reference version and demands bit-identical
// results. The parameterised tests go through files and compare whole PNG files for a set of
// pictures, while the later tests call single stages on matrices, with settings, depths, sizes and
// thread counts of their own. The expected value is computed by the reference on each run rather
// than stored, so both sides must receive exactly the same arguments.
class MatchesReference : public ::testing::TestWithParam<TestPicture> {
protected:
    void SetUp() override {
        // The picture's name becomes the file name, so its extension also decides what the input
        // is called on disk.
        input_ = scratch_.path(GetParam().name).string();
        testing::writePng(input_, GetParam().pixels);
    }

    ScratchFolder scratch_;
    std::string input_;
};

TEST_P(MatchesReference, ContrastEnhancement) {
    for (int level : {0, 2}) {
        const std::string engineOut = scratch_.path("engine.png").string();
        const std::string referenceOut = scratch_.path("reference.png").string();
        applySlrmsr(input_.c_str(), engineOut.c_str(), level);
        reference::applySlrmsr(input_.c_str(), referenceOut.c_str(), level);
        const std::string expected = fileBytes(referenceOut);
        ASSERT_FALSE(expected.empty());
        // EXPECT_TRUE on the comparison keeps a mismatch from printing two whole PNG files, as
        // EXPECT_EQ would.
        EXPECT_TRUE(fileBytes(engineOut) == expected) << "level " << level;
    }
}

TEST_P(MatchesReference, Hdr) {
    struct Case {
        int clipLimit, colour;
    };
    // The cases cover the colour planes on, off, and off through a flag that is neither 0 nor 1,
    // the last with another clip limit.
    for (Case c : {Case{1, 1}, Case{1, 0}, Case{3, 2}}) {
        const std::string engineOut = scratch_.path("engine.png").string();
        const std::string referenceOut = scratch_.path("reference.png").string();
        applyHDRalgoUsingOpenCv(input_.c_str(), engineOut.c_str(), c.clipLimit, c.colour);
        reference::applyHDRalgoUsingOpenCv(input_.c_str(), referenceOut.c_str(), c.clipLimit,
                                           c.colour);
        const std::string expected = fileBytes(referenceOut);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(fileBytes(engineOut) == expected)
            << "clip " << c.clipLimit << " colour " << c.colour;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, MatchesReference,
                         ::testing::ValuesIn(testing::referencePictureSet()),
                         [](const ::testing::TestParamInfo<TestPicture>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so two pictures may not differ in
                             // punctuation alone. The cast is needed because isalnum is undefined
                             // for negative char values.
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Compares bits, not values: 0.0 and -0.0 count as different, and equal NaN patterns as the same.
// Rows are compared one by one because a matrix may have padding between them; a CV_8UC3 row of 61
// pixels is 183 bytes.
bool identical(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type())
        return false;
    for (int row = 0; row < a.rows; ++row)
        if (std::memcmp(a.ptr(row), b.ptr(row), a.cols * a.elemSize()) != 0)
            return false;
    return true;
}

// The retinex's parts on their own, with settings the driver never uses:
// several sprays, other spray sizes and kernels, other bounds.
TEST(MatchesReferenceParts, WhiteBalanceAndIlluminationWithOtherSettings) {
    cv::Mat photo = testing::photoCrop(61, 47);
    cv::Mat deep;
    // The largest 8-bit sample, 255, becomes 10200, which fits 16 bits without saturating.
    photo.convertTo(deep, CV_16UC3, 40.0);
    struct Case {
        const cv::Mat* picture;
        int N, n, inputKernel, illuminationKernel;
        double upper, radiusFactor;
    };
    // The edges are deliberate: n of 0 leaves no spray points, a kernel of 1 is a single-pixel
    // window, and an upper bound of 200 lies below what an 8-bit sample can reach.
    const Case cases[] = {
        {&photo, 1, 4, 25, 25, 255.0, 1.0}, {&photo, 3, 2, 7, 3, 255.0, 0.5},
        {&photo, 2, 1, 1, 5, 200.0, 0.1},   {&photo, 1, 0, 25, 25, 255.0, 1.0},
        {&photo, 1, 40, 9, 1, 255.0, 2.0},  {&deep, 2, 4, 25, 25, 65535.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "N " << c.N << " n " << c.n << " kernels "
                                          << c.inputKernel << "/" << c.illuminationKernel);
        // Both matrices serve two calls in a row, so the second call starts with outputs that
        // already hold another result.
        cv::Mat expected, actual;
        reference::RandomMemorySpraysRetinexPerformWhiteBalance(*c.picture, expected, c.N, c.n,
                                                                c.upper, c.radiusFactor);
        RandomMemorySpraysRetinexPerformWhiteBalance(*c.picture, actual, c.N, c.n, c.upper,
                                                     c.radiusFactor);
        EXPECT_TRUE(identical(actual, expected));

        reference::LightRandomMemorySpraysRetinexEstimateLocalIlumination(
            *c.picture, expected, c.N, c.n, c.inputKernel, c.illuminationKernel, c.upper,
            c.radiusFactor);
        LightRandomMemorySpraysRetinexEstimateLocalIlumination(*c.picture, actual, c.N, c.n,
                                                               c.inputKernel, c.illuminationKernel,
                                                               c.upper, c.radiusFactor);
        EXPECT_TRUE(identical(actual, expected));
    }
}

TEST(MatchesReferenceParts, AdjustWithOtherKernelsAndExponent) {
    cv::Mat photo = testing::photoCrop(53, 41);
    cv::Mat expected, actual;
    reference::Adjust(photo, expected, 3, 0.8, 9, 3, 255.0);
    Adjust(photo, actual, 3, 0.8, 9, 3, 255.0);
    EXPECT_TRUE(identical(actual, expected));
    reference::Adjust(photo, expected, 4, 0.55, 25, 1, 255.0);
    Adjust(photo, actual, 4, 0.55, 25, 1, 255.0);
    EXPECT_TRUE(identical(actual, expected));
}

// Runs of one size after the first read the walk kept from it. Each picture
// below follows another of its size with other samples (and sizes take
// turns, so kept walks are let go and made again); every result must still
// be the reference's, at every depth, for one and three channels, and
// whether the parallel loops run on three threads or on one.
TEST(MatchesReferenceParts, RunsOfOneSizeAfterAnotherMatch) {
    // The thread count is a process-wide setting of OpenCV. It is saved here and put back at the
    // end, or later tests would run on one thread.
    const int threadsBefore = cv::getNumThreads();
    struct Size {
        int cols, rows;
    };
    // 53x70 and 1x1 come back after other sizes, which covers a return to an earlier size as well
    // as a direct repeat. The single row and single column are the thinnest shapes.
    const Size sizes[] = {{1, 1}, {37, 1}, {1, 41}, {53, 70}, {61, 33}, {53, 70}, {1, 1}};
    for (const int type : {CV_8UC3, CV_8UC1, CV_16UC3, CV_32FC3}) {
        for (const Size size : sizes) {
            for (const int variant : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << size.cols << "x" << size.rows << " type "
                                                  << type << " picture " << variant);
                cv::Mat photo = testing::photoCrop(size.cols, size.rows);
                // Flipping around both axes keeps the size and moves the samples, so anything
                // remembered from the first picture's values would show. At 1x1 it changes
                // nothing.
                if (variant == 1)
                    cv::flip(photo, photo, -1);
                cv::Mat picture;
                if (CV_MAT_CN(type) == 1)
                    cv::cvtColor(photo, photo, cv::COLOR_BGR2GRAY);
                // 257 stretches 255 to exactly 65535, the 16-bit maximum; 1/255 brings float
                // samples into 0 to 1.
                const double scale = CV_MAT_DEPTH(type) == CV_16U   ? 257.0
                                     : CV_MAT_DEPTH(type) == CV_32F ? 1.0 / 255
                                                                    : 1.0;
                photo.convertTo(picture, type, scale);
                // Float pictures keep the bound of 255 although their samples reach only 1, so
                // they sit far below it.
                const double upper = CV_MAT_DEPTH(type) == CV_16U ? 65535.0 : 255.0;
                cv::Mat expected;
                reference::Adjust(picture, expected, 4, 0.55, 25, 5, upper);
                // The reference runs once per picture and both thread counts are held against it.
                // The three-thread run comes first, so the single-threaded one follows a run of
                // the same size.
                for (const int threads : {3, 1}) {
                    cv::setNumThreads(threads);
                    cv::Mat actual;
                    Adjust(picture, actual, 4, 0.55, 25, 5, upper);
                    EXPECT_TRUE(identical(actual, expected)) << threads << " threads";
                }
            }
        }
    }
    cv::setNumThreads(threadsBefore);
}

} // namespace
} // namespace lumivo
