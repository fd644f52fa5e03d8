// Saving a photo of 16 bits per sample from the editor: formats that hold 16
// bits get them, whatever was saved before; others get 8.
#include "EditorFixture.h"
#include "imagefiles/codecs/CodecTable.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "ui_MainScreenViewController.h"

#include <QSignalSpy>
#include <QTest>
#include <opencv2/core.hpp>
#include <set>

namespace lumivo::test {
namespace {

class DeepSaveTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // 1,500 fine levels across the mid-tones: 8 bits keep fewer than 256 of them.
        cv::Mat grey(24, 1500, CV_16UC1);
        for (int x = 0; x < grey.cols; ++x) {
            grey.col(x).setTo(20000 + 10 * x);
        }
        cv::Mat rgb;
        cv::merge(std::vector<cv::Mat>{grey, grey, grey}, rgb);
        codecs::EncodeRequest request;
        request.pixels = rgb;
        codecs::Bytes file;
        ASSERT_EQ(codecs::encodeAs(ImageFileFormat::TIFF, request, file), "");
        source_ = photos_->filePath(QStringLiteral("deep.tif"));
        QFile out(source_);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
        out.close();
        openAndWait(source_);
    }

    bool save(const QString& name) {
        nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{photos_->filePath(name),
                                                                      std::nullopt, 0.9F};
        editor_->exports().save(editor_->ui()->btnExport);
        return waitForIdle(30000);
    }

    codecs::DecodedPhoto read(const QString& name) const {
        const std::string bytes = fixtures::readBytes(photos_->filePath(name).toStdString());
        const codecs::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size());
        const codecs::Reader* reader = codecs::readerForContent(view);
        if (!reader) {
            ADD_FAILURE() << name.toStdString() << " is not a readable image";
            return {};
        }
        return reader->decode(view, true);
    }

    static std::size_t distinctGreens(const cv::Mat& pixels) {
        std::set<int> levels;
        for (int x = 0; x < pixels.cols; ++x) {
            const int y = pixels.rows / 2;
            levels.insert(pixels.depth() == CV_16U ? pixels.at<cv::Vec3w>(y, x)[1]
                                                   : pixels.at<cv::Vec3b>(y, x)[1]);
        }
        return levels.size();
    }

    QString source_;
};

// The JPEG first, so that an 8-bit result is kept when the deep formats follow.
TEST_F(DeepSaveTest, FormatsThatHoldSixteenBitsGetThem) {
    struct Case {
        const char* name;
        int depth;
    };
    for (const Case& c : {Case{"a.jpg", CV_8U}, Case{"b.tif", CV_16U}, Case{"c.png", CV_16U},
                          Case{"d.webp", CV_8U}, Case{"e.png", CV_16U}}) {
        SCOPED_TRACE(c.name);
        QSignalSpy saved(editor_.get(), &MainScreenViewController::saveFinished);
        ASSERT_TRUE(save(QString::fromLatin1(c.name)));
        ASSERT_TRUE(saved.count() == 1 || saved.wait(30000));
        EXPECT_TRUE(saved.front().front().toBool());
        const codecs::DecodedPhoto out = read(QString::fromLatin1(c.name));
        ASSERT_FALSE(out.pixels.empty());
        EXPECT_EQ(out.pixels.depth(), c.depth);
        EXPECT_EQ(out.pixels.size(), cv::Size(1500, 24));
        if (c.depth == CV_16U) {
            // The enhancement spreads or gathers levels, but never down to 8 bits' worth.
            EXPECT_GT(distinctGreens(out.pixels), 600u);
        }
    }
    EXPECT_TRUE(alerts_.empty());
    EXPECT_FALSE(probe().isExportingPhoto());
}

// The adjustments reach the 16-bit save, which looks like the 8-bit save of
// the same values and keeps the fine levels.
TEST_F(DeepSaveTest, AdjustedPhotosKeepSixteenBitsAndTheLook) {
    ASSERT_TRUE(save(QStringLiteral("plain.tif")));
    ASSERT_TRUE(moveSlider(editor_->ui()->sliderExposure, 20.0F));
    ASSERT_TRUE(save(QStringLiteral("adjusted.tif")));
    ASSERT_TRUE(save(QStringLiteral("adjusted.bmp")));
    const cv::Mat plain = read(QStringLiteral("plain.tif")).pixels;
    const cv::Mat deep = read(QStringLiteral("adjusted.tif")).pixels;
    const cv::Mat narrow = read(QStringLiteral("adjusted.bmp")).pixels;
    ASSERT_EQ(deep.type(), CV_16UC3);
    ASSERT_EQ(narrow.type(), CV_8UC3);
    EXPECT_GT(distinctGreens(deep), 600u);
    EXPECT_GT(cv::norm(deep, plain, cv::NORM_L1) / double(deep.total() * 3), 300.0);
    cv::Mat reduced;
    deep.convertTo(reduced, CV_8U, 1.0 / 257.0);
    EXPECT_LE(cv::norm(reduced, narrow, cv::NORM_L1) / double(deep.total() * 3), 2.0);
    EXPECT_TRUE(alerts_.empty());
}

// A failed high-bit save is reported like any failed save, and the editor is free after it.
TEST_F(DeepSaveTest, AFailedSaveIsReportedAndUnlocks) {
    editor_->hooks().deepSave = [](auto&&...) { return WriteResult{false, "disk gone"}; };
    QSignalSpy saved(editor_.get(), &MainScreenViewController::saveFinished);
    ASSERT_TRUE(save(QStringLiteral("x.tif")));
    ASSERT_TRUE(saved.count() == 1 || saved.wait(30000));
    EXPECT_FALSE(saved.front().front().toBool());
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_FALSE(QFile::exists(photos_->filePath(QStringLiteral("x.tif"))));
    EXPECT_FALSE(probe().isExportingPhoto());
    EXPECT_TRUE(editor_->ui()->btnExport->isEnabled());
}

} // namespace
} // namespace lumivo::test
