/*
 * Checks the picture helpers on tiny rasters whose results can be worked out by hand. Most tests
 * build a picture with numbered or from a cv::Mat, call one helper and compare single pixels,
 * whole rasters or object identity. Two conventions run through them: raster rows count from the
 * top while crop and drawing rectangles count from the bottom left, and a picture's logical size
 * may differ from its pixel size. Samples are RGBA with colour premultiplied by alpha. Returning
 * the same object, a null reference or an invalid picture are distinct outcomes and are tested
 * apart.
 */
#include "imagefiles/PictureHelpers.h"

#include <functional>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace lumivo {
namespace {

// A w x h opaque picture whose every pixel is distinct: red = column, green = row from the top.
PictureRef numbered(int w, int h) {
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red and green hold the coordinates in one byte each, so pixels stay distinct only
            // while both sides are at most 256. The largest picture used here is 40 x 30.
            m.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x), uchar(y), uchar(10 + x + y), 255);
        }
    }
    return makePicture(m);
}

// Size and type are compared first because cv::norm throws on rasters that do not match; && stops
// before it is reached.
bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// --- scaleImage ---------------------------------------------------------------------

TEST(ScaleImage, OwnSizeReturnsTheSameObject) {
    PictureRef p = numbered(5, 4);
    EXPECT_EQ(scaleImage(p, {5, 4}).get(), p.get());
}

TEST(ScaleImage, ShrinkAveragesAreasAndResizesTheSourceLogically) {
    cv::Mat m(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    m(cv::Rect(0, 0, 2, 2)).setTo(cv::Scalar(100, 0, 0, 255));
    // The top-left block now holds red 200, 100, 100 and 100, so a plain average differs from
    // picking any one of its pixels.
    m.at<cv::Vec4b>(0, 0) = cv::Vec4b(200, 0, 0, 255);
    PictureRef p = makePicture(m);
    PictureRef small = scaleImage(p, {2, 2});
    ASSERT_TRUE(small);
    EXPECT_NE(small.get(), p.get());
    EXPECT_EQ(small->pixelWidth(), 2);
    EXPECT_EQ(small->size(), (SizeF{2, 2}));
    // (200 + 100 + 100 + 100) / 4
    EXPECT_EQ(small->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(125, 0, 0, 255));
    EXPECT_EQ(small->pixels().at<cv::Vec4b>(1, 1), cv::Vec4b(0, 0, 0, 255));
    // The source keeps its pixels but takes the requested logical size.
    EXPECT_EQ(p->size(), (SizeF{2, 2}));
    EXPECT_EQ(p->pixelWidth(), 4);
}

TEST(ScaleImage, EnlargingKeepsPremultipliedColourWithinAlpha) {
    // Hard edges between opaque white and nearly transparent pixels make a cubic overshoot.
    cv::Mat m(4, 4, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    for (int i = 0; i < 4; ++i) {
        // The faint pixels run along a wrapped diagonal: columns 1, 2, 3 and 0 for rows 0 to 3.
        // Each row and column thus has one hard edge pair.
        m.at<cv::Vec4b>(i, (i + 1) % 4) = cv::Vec4b(2, 2, 2, 2);
    }
    PictureRef big = scaleImage(makePicture(m), {13, 11});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixelWidth(), 13);
    EXPECT_EQ(big->pixelHeight(), 11);
    // Premultiplied colour may not exceed alpha. ASSERT_LE returns from the lambda alone, so the
    // other pixels are still visited after a failure.
    big->pixels().forEach<cv::Vec4b>([](const cv::Vec4b& px, const int*) {
        ASSERT_LE(px[0], px[3]);
        ASSERT_LE(px[1], px[3]);
        ASSERT_LE(px[2], px[3]);
    });
}

TEST(ScaleImage, MissingInvalidOrEmptyTargetGivesNone) {
    EXPECT_FALSE(scaleImage(nullptr, {2, 2}));
    // A default-constructed Picture is a real object without valid pixels, a different case from
    // the null reference above.
    EXPECT_FALSE(scaleImage(std::make_shared<Picture>(), {2, 2}));
    PictureRef p = numbered(3, 3);
    EXPECT_FALSE(scaleImage(p, {0, 2}));
    EXPECT_FALSE(scaleImage(p, {2, -1}));
    // A side of 1e12 does not fit the int that cv::Mat uses for rows and columns, so the size has
    // to be refused before it is converted.
    EXPECT_FALSE(scaleImage(p, {1e12, 1e12}));
    EXPECT_EQ(p->size(), (SizeF{3, 3})) << "a refused scale leaves the source alone";
}

// --- cropImage ----------------------------------------------------------------------

TEST(CropImage, RectangleOriginIsAtTheBottomLeft) {
    PictureRef p = numbered(4, 3);
    // One row high at y = 0: the bottom row (row 2 from the top), columns 1 and 2.
    PictureRef c = cropImage(p, {1, 0, 2, 1});
    ASSERT_TRUE(c && c->isValid());
    EXPECT_EQ(c->size(), (SizeF{2, 1}));
    EXPECT_EQ(c->pixels().at<cv::Vec4b>(0, 0), p->pixels().at<cv::Vec4b>(2, 1));
    EXPECT_EQ(c->pixels().at<cv::Vec4b>(0, 1), p->pixels().at<cv::Vec4b>(2, 2));

    // With three rows, y = 2 counted from the bottom is row 0 of the raster.
    PictureRef top = cropImage(p, {0, 2, 4, 1});
    EXPECT_TRUE(sameBytes(top->pixels(), p->pixels().row(0)));
}

TEST(CropImage, PartsOutsideTheSourceAreTransparent) {
    PictureRef p = numbered(2, 2);
    // The crop spans x 1 to 3 and y -1 to 1, the source 0 to 2 both ways. They share one unit
    // square, which ends up in the crop's top-left pixel.
    PictureRef c = cropImage(p, {1, -1, 2, 2});
    ASSERT_TRUE(c && c->isValid());
    // Top-left of the crop is source (x 1, bottom row); the rest lies outside.
    EXPECT_EQ(c->pixels().at<cv::Vec4b>(0, 0), p->pixels().at<cv::Vec4b>(1, 1));
    EXPECT_EQ(c->pixels().at<cv::Vec4b>(0, 1), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(c->pixels().at<cv::Vec4b>(1, 0), cv::Vec4b(0, 0, 0, 0));
}

TEST(CropImage, WorksInPointsWhenPixelsAreDenser) {
    // 4 x 4 pixels shown as 2 x 2 points: one point is a 2 x 2 block.
    cv::Mat m(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    m(cv::Rect(0, 2, 2, 2)).setTo(cv::Scalar(40, 80, 120, 255)); // bottom-left block
    PictureRef p = makePicture(m, {2, 2});
    // The crop is one point wide and high, and so is the result in pixels. The 2 x 2 block behind
    // it has one colour, so the expected value does not depend on how the four pixels are
    // combined.
    PictureRef c = cropImage(p, {0, 0, 1, 1});
    ASSERT_TRUE(c && c->isValid());
    EXPECT_EQ(c->pixelWidth(), 1);
    EXPECT_EQ(c->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(40, 80, 120, 255));
}

TEST(CropImage, MissingInvalidOrSizelessPicturesComeBackUnchanged) {
    EXPECT_FALSE(cropImage(nullptr, {0, 0, 1, 1}));
    PictureRef invalid = std::make_shared<Picture>();
    EXPECT_EQ(cropImage(invalid, {0, 0, 1, 1}).get(), invalid.get());
    // This picture has pixels but a logical width of zero, so there is no scale from points to
    // pixels to crop with.
    PictureRef sizeless = makePicture(cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(9)), {0, 2});
    EXPECT_EQ(cropImage(sizeless, {0, 0, 1, 1}).get(), sizeless.get());
    // An empty rectangle gives a non-null but invalid picture, so callers need isValid() as well
    // as a null test.
    PictureRef empty = cropImage(numbered(3, 3), {0, 0, 0, 2});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isValid());
}

// --- getTransparentImageFromImage -----------------------------------------------------

TEST(TransparentImage, FactorScalesEveryPremultipliedSample) {
    cv::Mat m(2, 3, CV_8UC4, cv::Scalar(200, 100, 50, 255));
    PictureRef p = makePicture(m, {6, 4});
    struct Case {
        float factor;
        cv::Vec4b expected;
    };
    // Factors outside 0 to 1 act like the nearer limit: -3 like 0 and 7 like 1. At 0.5 the alpha
    // is 255 * 0.5 = 127.5, rounded up to 128.
    for (const Case& c :
         {Case{0.0f, {0, 0, 0, 0}}, Case{1.0f, {200, 100, 50, 255}}, Case{0.5f, {100, 50, 25, 128}},
          Case{-3.0f, {0, 0, 0, 0}}, Case{7.0f, {200, 100, 50, 255}}}) {
        PictureRef t = getTransparentImageFromImage(p, c.factor);
        ASSERT_TRUE(t);
        // Even factor 1, which changes no sample, has to give a new object.
        EXPECT_NE(t.get(), p.get());
        EXPECT_EQ(t->size(), p->size()) << c.factor;
        EXPECT_EQ(t->pixels().size(), m.size());
        EXPECT_TRUE(sameBytes(t->pixels(), cv::Mat(m.size(), CV_8UC4, cv::Scalar(c.expected))))
            << "factor " << c.factor;
    }
}

TEST(TransparentImage, SizelessPictureIsReturnedItself) {
    PictureRef p = makePicture(cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(9)), {2, 0});
    EXPECT_EQ(getTransparentImageFromImage(p, 0.5f).get(), p.get());
    EXPECT_FALSE(getTransparentImageFromImage(nullptr, 0.5f));
}

// --- bitmaps and bytes ----------------------------------------------------------------

TEST(Bitmap, HasThePixelSizeAndNoneForMissingPictures) {
    PictureRef p = makePicture(cv::Mat(3, 5, CV_8UC4, cv::Scalar::all(1)), {50, 30});
    PictureRef b = pictureToBitmap(p);
    ASSERT_TRUE(b);
    // The bitmap drops the logical 50 x 30 and takes the 5 x 3 pixels as its size.
    EXPECT_EQ(b->size(), (SizeF{5, 3}));
    EXPECT_TRUE(sameBytes(b->pixels(), p->pixels()));
    EXPECT_FALSE(pictureToBitmap(nullptr));
    EXPECT_FALSE(pictureToBitmap(std::make_shared<Picture>()));
}

TEST(Bytes, RgbaRowsFromTheTopWithoutPadding) {
    // A window into a wider raster: its rows are padded in memory, the bytes must not be.
    cv::Mat wide = numbered(7, 3)->pixels();
    // Each row of the window uses 3 * 4 = 12 bytes, but rows start 7 * 4 = 28 bytes apart.
    PictureRef p = makePicture(wide(cv::Rect(2, 0, 3, 3)));
    // Without this gap between rows a plain copy of the whole buffer would pass, and the test
    // would prove nothing.
    ASSERT_FALSE(p->pixels().isContinuous());
    const std::vector<std::uint8_t> bytes = pictureToBytes(p);
    ASSERT_EQ(bytes.size(), 3u * 3u * 4u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Packed rows put pixel (x, y) at (y * 3 + x) * 4; x = 1, y = 2 starts at byte 28.
            const std::uint8_t* px = &bytes[(y * 3 + x) * 4];
            EXPECT_EQ(px[0], x + 2); // red = source column
            EXPECT_EQ(px[1], y);     // green = row from the top
            EXPECT_EQ(px[2], 10 + x + 2 + y);
            EXPECT_EQ(px[3], 255);
        }
    }
    EXPECT_TRUE(pictureToBytes(nullptr).empty());
}

// --- getDrawedImage -----------------------------------------------------------------

// A filter-graph image that is a picture placed at its extent; records what it was asked.
class PlacedPicture : public FilterGraphImage {
public:
    PlacedPicture(PictureRef picture, RectF extent)
        : picture_(std::move(picture)), extent_(extent) {}
    RectF extent() const override { return extent_; }
    cv::Mat render(const cv::Rect& rect) const override {
        // Kept so that a test can check the rectangle getDrawedImage passed on.
        asked = rect;
        const cv::Mat& px = picture_->pixels();
        // Starting from transparent black means units outside the picture need no handling of
        // their own.
        cv::Mat out(rect.height, rect.width, CV_8UC4, cv::Scalar::all(0));
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x) {
                // Unit (ux, uy) from the bottom; the picture's bottom row sits at extent.y.
                const int ux = rect.x + x - static_cast<int>(extent_.x);
                // Row y = 0 is the top of the output, so the height is flipped. For the rectangle
                // (2, 2, 2, 1) it gives uy = 2 + 0 = 2, and in a picture of three rows that reads
                // row 3 - 1 - 2 = 0, the top one.
                const int uy = rect.y + (rect.height - 1 - y) - static_cast<int>(extent_.y);
                if (ux >= 0 && uy >= 0 && ux < px.cols && uy < px.rows) {
                    out.at<cv::Vec4b>(y, x) = px.at<cv::Vec4b>(px.rows - 1 - uy, ux);
                }
            }
        }
        return out;
    }
    // Mutable because render is const in the interface yet has to record its argument.
    mutable cv::Rect asked;

private:
    PictureRef picture_;
    RectF extent_;
};

TEST(DrawedImage, RendersTheRectangleIntoAPictureOfTheSize) {
    PictureRef src = numbered(4, 3);
    auto image = std::make_shared<PlacedPicture>(src, RectF{0, 0, 4, 3});
    PictureRef out = getDrawedImage(image, {4, 3}, {0, 0}, {0, 0, 4, 3});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), (SizeF{4, 3}));
    EXPECT_TRUE(sameBytes(out->pixels(), src->pixels()));
    EXPECT_EQ(image->asked, cv::Rect(0, 0, 4, 3));
}

TEST(DrawedImage, PlacesThePartAtThePointFromTheBottomLeft) {
    PictureRef src = numbered(4, 3);
    auto image = std::make_shared<PlacedPicture>(src, RectF{0, 0, 4, 3});
    // The top-right 2 x 1 of the source, drawn at (1, 0) of a 4 x 2 picture: its bottom row.
    PictureRef out = getDrawedImage(image, {4, 2}, {1, 0}, {2, 2, 2, 1});
    ASSERT_TRUE(out);
    const cv::Mat& px = out->pixels();
    // The point's x = 1 shifts the part to columns 1 and 2, and y = 0 is the lower of the two
    // rows.
    EXPECT_EQ(px.at<cv::Vec4b>(1, 1), src->pixels().at<cv::Vec4b>(0, 2));
    EXPECT_EQ(px.at<cv::Vec4b>(1, 2), src->pixels().at<cv::Vec4b>(0, 3));
    EXPECT_EQ(px.at<cv::Vec4b>(1, 0), cv::Vec4b(0, 0, 0, 0));
    EXPECT_EQ(px.at<cv::Vec4b>(0, 1), cv::Vec4b(0, 0, 0, 0));
}

TEST(DrawedImage, NoneForMissingImageOrEmptyExtent) {
    EXPECT_FALSE(getDrawedImage(nullptr, {2, 2}, {0, 0}, {0, 0, 2, 2}));
    // One extent lacks height and the other width; either alone is enough to give no picture.
    auto flat = std::make_shared<PlacedPicture>(numbered(2, 2), RectF{0, 0, 2, 0});
    EXPECT_FALSE(getDrawedImage(flat, {2, 2}, {0, 0}, {0, 0, 2, 2}));
    auto thin = std::make_shared<PlacedPicture>(numbered(2, 2), RectF{0, 0, 0, 2});
    EXPECT_FALSE(getDrawedImage(thin, {2, 2}, {0, 0}, {0, 0, 2, 2}));
}

// --- RotateWithEXIF -----------------------------------------------------------------

TEST(RotateWithExif, EveryOrientationMovesPixelsAsItsTableRowSays) {
    // Unequal sides make a missing swap of width and height visible.
    const int w = 4, h = 3;
    PictureRef src = numbered(w, h);
    // Where source pixel (x, y), rows from the top, lands in the result.
    struct Case {
        int value;
        int outW, outH;
        std::function<cv::Point(int, int)> to;
    };
    // Values 5 to 8 swap the sides. For 6 with w = 4, source pixel (3, 0) goes to (0, 4 - 1 - 3) =
    // (0, 0), so the top-right corner becomes the top-left one.
    const Case cases[] = {
        {2, w, h, [&](int x, int y) { return cv::Point(w - 1 - x, y); }},
        {3, w, h, [&](int x, int y) { return cv::Point(w - 1 - x, h - 1 - y); }},
        {4, w, h, [&](int x, int y) { return cv::Point(x, h - 1 - y); }},
        {5, h, w, [&](int x, int y) { return cv::Point(y, x); }},
        {6, h, w, [&](int x, int y) { return cv::Point(y, w - 1 - x); }},
        {7, h, w, [&](int x, int y) { return cv::Point(h - 1 - y, w - 1 - x); }},
        {8, h, w, [&](int x, int y) { return cv::Point(h - 1 - y, x); }},
    };
    for (const Case& c : cases) {
        PictureRef out = RotateWithEXIF(src, c.value);
        ASSERT_TRUE(out) << c.value;
        EXPECT_NE(out.get(), src.get());
        // Both sides are asserted before the pixel loop so that at() stays inside the result.
        ASSERT_EQ(out->pixelWidth(), c.outW) << c.value;
        ASSERT_EQ(out->pixelHeight(), c.outH) << c.value;
        EXPECT_EQ(out->size(), (SizeF{double(c.outW), double(c.outH)}));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const cv::Point p = c.to(x, y);
                EXPECT_EQ(out->pixels().at<cv::Vec4b>(p.y, p.x), src->pixels().at<cv::Vec4b>(y, x))
                    << "value " << c.value << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(RotateWithExif, SixPutsTheRightColumnOnTopAndThreeTurnsCorners) {
    PictureRef src = numbered(40, 30);
    PictureRef six = RotateWithEXIF(src, 6);
    ASSERT_EQ(six->pixelWidth(), 30);
    ASSERT_EQ(six->pixelHeight(), 40);
    for (int y = 0; y < 30; ++y) {
        // Here y is a source row and at the same time a result column: the right column, read
        // downwards, becomes the top row from left to right.
        EXPECT_EQ(six->pixels().at<cv::Vec4b>(0, y), src->pixels().at<cv::Vec4b>(y, 39));
    }
    PictureRef three = RotateWithEXIF(src, 3);
    EXPECT_EQ(three->pixels().at<cv::Vec4b>(0, 0), src->pixels().at<cv::Vec4b>(29, 39));
}

TEST(RotateWithExif, InversesRestoreTheSource) {
    PictureRef src = numbered(5, 3);
    // These five undo themselves when applied twice. The quarter turns 6 and 8 undo each other: in
    // a 5 x 3 picture, 6 moves (4, 1) to (1, 0) and 8 moves that back to (4, 1).
    for (int v : {2, 3, 4, 5, 7}) {
        EXPECT_TRUE(sameBytes(RotateWithEXIF(RotateWithEXIF(src, v), v)->pixels(), src->pixels()))
            << v;
    }
    EXPECT_TRUE(sameBytes(RotateWithEXIF(RotateWithEXIF(src, 6), 8)->pixels(), src->pixels()));
}

TEST(RotateWithExif, OtherValuesReturnTheSameObject) {
    PictureRef src = numbered(3, 2);
    // 1 means no turn, and values outside 1 to 8 are treated alike: the picture is passed through
    // without a copy.
    for (int v : {1, 0, -1, 9, 1000}) {
        EXPECT_EQ(RotateWithEXIF(src, v).get(), src.get()) << v;
    }
    EXPECT_FALSE(RotateWithEXIF(nullptr, 6));
}

} // namespace
} // namespace lumivo
