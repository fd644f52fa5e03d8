// Photos as they are in the editor: a tagged photo is shown in the screen's
// colours, transparency is shown and saved, and a typed name's extension
// decides the format saved.
#include "EditorFixture.h"
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/PngCodec.h"
#include "tests/support/GradientPhoto.h"
#include "ui_MainScreenViewController.h"

#include <QFile>
#include <QTest>
#include <lcms2.h>
#include <opencv2/imgproc.hpp>

namespace lumivo::test {
namespace {

// Checks colour, transparency and file type by looking at pixels and bytes, not at the editor's
// own report of them. A test writes a small photo into the fixture's folder, opens it, waits until
// the editor has settled, and then reads what is shown or saves. Saving goes through
// nextSaveChoice_, which has to be set before save() is called because it takes the place of the
// dialog's answer. The written file is polled for and read back from disk.
QString writePng(const QString& path, const cv::Mat& pixels, const IccBytes& icc) {
    codecs::EncodeRequest request;
    request.pixels = pixels;
    request.icc = icc;
    codecs::Bytes bytes;
    EXPECT_EQ(codecs::encodePng(request, bytes), "");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

// The clone is needed because the Mat only borrows the QImage's memory, which is gone on return.
// The stride is passed since QImage pads rows to four bytes: 30 RGB pixels take 90 bytes but a row
// occupies 92.
cv::Mat rgbOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    return cv::Mat(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                   size_t(rgb.bytesPerLine()))
        .clone();
}

// The picture's colours from `from` into sRGB with lcms2 directly.
cv::Mat lcmsToSrgb(const cv::Mat& rgb, const IccBytes& from) {
    cmsHPROFILE source = cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cv::Mat out(rgb.size(), CV_8UC3);
    // Goes row by row because either Mat may have padding between rows. The last argument counts
    // pixels, not bytes.
    for (int y = 0; y < rgb.rows; ++y) {
        cmsDoTransform(transform, rgb.ptr(y), out.ptr(y), cmsUInt32Number(rgb.cols));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(source);
    return out;
}

TEST_F(EditorTest, ATaggedPhotoIsShownInTheScreensColours) {
    // The curve is the sRGB one, so only the primaries set this profile apart from sRGB, and a
    // display that ignored the profile would get the colours wrong, not the brightness curve.
    const IccBytes p3 = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    cv::Mat rgb;
    cv::cvtColor(gradientPhoto(120, 90), rgb, cv::COLOR_BGR2RGB);
    openAndWait(writePng(photos_->filePath(QStringLiteral("p3.png")), rgb, p3));
    ASSERT_TRUE(waitForSettled());
    // The cut as the editor works on it (the photo's own values), and as
    // shown: "before" shows the left part of it.
    const QImage shownImage = shownBefore();
    ASSERT_FALSE(shownImage.isNull());
    // Both images must cover the same pixels before they can be compared, so the working cut is
    // trimmed from its top left corner to the size of what is shown.
    const cv::Mat own =
        rgbOf(freshPreview().before.copy(0, 0, shownImage.width(), shownImage.height()));
    const cv::Mat shown = rgbOf(shownImage);
    ASSERT_EQ(own.size(), shown.size());
    const cv::Mat expected = lcmsToSrgb(own, p3);
    // NORM_INF is the largest difference in any channel of any pixel, so one stray pixel fails
    // this. Two steps of 255 leave room for rounding.
    EXPECT_LE(cv::norm(shown, expected, cv::NORM_INF), 2.0);
    // Shown as if sRGB, the same cut would be far off.
    EXPECT_GT(cv::norm(own, expected, cv::NORM_INF), 10.0);
}

TEST_F(EditorTest, TransparencyIsShownAndSavedWhereTheFormatHoldsIt) {
    // Mat takes rows first, so this is 120 wide and 90 high, while the Rect below takes x, y,
    // width, height and covers columns 0 to 59.
    cv::Mat rgba(90, 120, CV_8UC4, cv::Scalar(200, 120, 40, 255));
    rgba(cv::Rect(0, 0, 60, 90)).setTo(cv::Scalar(0, 0, 0, 0)); // the left half transparent
    openAndWait(writePng(photos_->filePath(QStringLiteral("cut-out.png")), rgba, {}));
    ASSERT_TRUE(waitForSettled());
    const QImage shown = editor_->ui()->imgFilteredImgVWRight->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown.hasAlphaChannel());
    // Column 1 at half height lies well inside the transparent half, away from the boundary in the
    // middle where scaling could blend the two.
    EXPECT_EQ(qAlpha(shown.pixel(1, shown.height() / 2)), 0);

    struct Case {
        const char* name;
        bool keepsAlpha;
    };
    for (const Case c : {Case{"out.png", true}, Case{"out.jpg", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = photos_->filePath(QString::fromLatin1(c.name));
        // The nullopt leaves the format pop-up untouched, so the extension in the path picks the
        // writer.
        nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{path, std::nullopt, 0.9F};
        editor_->exports().save(editor_->ui()->btnExport);
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
        QImage saved(path);
        ASSERT_FALSE(saved.isNull());
        // The transparent pixels were stored as black, so dropping the alpha without composing
        // would give about 0 here, and composing over white gives about 255. The limit of 250
        // allows for JPEG loss.
        const QRgb left = saved.pixel(2, saved.height() / 2);
        if (c.keepsAlpha) {
            EXPECT_EQ(qAlpha(left), 0);
        } else {
            // Composed over white, not black.
            EXPECT_GE(qRed(left), 250);
            EXPECT_GE(qGreen(left), 250);
            EXPECT_GE(qBlue(left), 250);
        }
    }
}

TEST_F(EditorTest, ATypedNameGetsTheBytesItsExtensionSays) {
    openAndWait(writePhoto(QStringLiteral("photo.jpg"), 64, 48));
    ASSERT_TRUE(waitForSettled());
    struct Case {
        const char* name;
        QByteArray magic; // at offset 0, or "WEBP" at offset 8
    };
    // The length 4 is given because a C string would end at the zero byte and leave only "II*".
    // Mixed-case names are in the list so that the extension must be matched without regard to
    // case.
    const Case cases[] = {
        {"a.tif", QByteArray("II*\0", 4)},      {"b.TIFF", QByteArray("II*\0", 4)},
        {"c.jpeg", QByteArray("\xFF\xD8\xFF")}, {"d.webp", QByteArray("WEBP")},
        {"e.Png", QByteArray("\x89PNG")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = photos_->filePath(QString::fromLatin1(c.name));
        nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{path, std::nullopt, 0.9F};
        editor_->exports().save(editor_->ui()->btnExport);
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Twelve bytes are just enough for the longest check: "WEBP" occupies offsets 8 to 11,
        // after "RIFF" and a size that differs from file to file.
        const QByteArray head = file.read(12);
        if (c.magic == "WEBP") {
            EXPECT_EQ(head.mid(8, 4), c.magic);
        } else {
            EXPECT_EQ(head.left(c.magic.size()), c.magic);
        }
    }
    // An extension no writer has is refused with a message, and nothing is written.
    const std::size_t alertsBefore = alerts_.size();
    const QString unknown = photos_->filePath(QStringLiteral("f.xyz"));
    nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{unknown, std::nullopt, 0.9F};
    editor_->exports().save(editor_->ui()->btnExport);
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts_.size() > alertsBefore; }, 10000));
    EXPECT_TRUE(alerts_.back().message.contains(QStringLiteral("xyz")))
        << alerts_.back().message.toStdString();
    EXPECT_FALSE(QFile::exists(unknown));
}

} // namespace
} // namespace lumivo::test
