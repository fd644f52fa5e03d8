/*
 * Builds a real editor window for each test and replaces its dialogs and outside actions with
 * hooks that record calls or return prepared answers. Folders, environment and user defaults are
 * set up once per suite; the photo folder, state owner and editor are new for each test. Tests
 * drive the editor through the helpers, which run the event loop until a condition holds or time
 * runs out. The preview checks then compute the expected picture by a separate path and compare it
 * with what the labels show.
 */
#include "EditorFixture.h"

#include "editor/EnhanceRun.h"
#include "editor/FloatSlider.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PictureHelpers.h"
#include "model/PanelTable.h"
#include "model/PanelValues.h"
#include "platform/TempDirectory.h"
#include "platform/qt/UserDefaults.h"
#include "tests/support/GradientPhoto.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo::test {

namespace {

// Made on first use and kept until the process ends, so the paths put into the environment stay
// valid across suites. Each test's photos live in a folder of their own instead.
QTemporaryDir& environmentDir() {
    static QTemporaryDir dir;
    return dir;
}

} // namespace

QString EditorTest::dataDir() {
    return environmentDir().path();
}

void EditorTest::SetUpTestSuite() {
    // A private runtime directory (temporary files) and data home (trash) for the tests.
    const QString root = environmentDir().path();
    QDir(root).mkpath(QStringLiteral("runtime"));
    QDir(root).mkpath(QStringLiteral("data"));
    // Owner-only access, as the XDG specification requires of a runtime directory.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    // Settings go to a file in the test folder, so a run neither reads nor changes the user's own.
    UserDefaults::setStandard(
        std::make_unique<UserDefaults>(root + QStringLiteral("/defaults.ini")));
}

void EditorTest::SetUp() {
    photos_ = std::make_unique<QTemporaryDir>();
    owner_ = std::make_unique<BasicStateOwner>();
    // A measured rate is at hand, so preview runs do not run the benchmark.
    owner_->setPixelsProcessRate(1'000'000'000);
    // The shared owner is in place before the editor is constructed. It is a plain pointer; owner_
    // keeps the ownership.
    StateOwner::setShared(owner_.get());
    editor_ = std::make_unique<MainScreenViewController>();
    // Export runs measure the rate again: on a tiny picture.
    probe().setBenchmarkImagePath(writePhoto(QStringLiteral("bench.png"), 32, 24));

    // A reference into the editor, so the hooks live as long as it does. They capture this
    // fixture, which outlives the editor because TearDown destroys the editor first.
    MainScreenViewController::Hooks& hooks = editor_->hooks();
    hooks.alert = [this](const QString& title, const QString& message) {
        alerts_.push_back({title, message});
    };
    hooks.openPanel = [this] { return nextOpenPanelPath_; };
    hooks.savePanel = [this](const std::vector<std::string>& types, const QString&) {
        ++savePanels_;
        lastSaveTypes_ = types;
        return nextSaveChoice_;
    };
    hooks.openUrl = [](const QString&) { return false; };
    hooks.sharePicker = [this](const PictureRef&) { ++sharePickers_; };
    hooks.closeWindow = [this] { ++closes_; };

    editor_->resize(1300, 810);
    editor_->show();
    // Runs the event loop briefly so that pending show and layout events are handled before a test
    // reads any geometry.
    QTest::qWait(10);
}

// The reverse of SetUp: the editor goes while its owner still exists, and the shared pointer is
// cleared before the owner is freed, so it never dangles.
void EditorTest::TearDown() {
    editor_.reset();
    StateOwner::setShared(nullptr);
    owner_.reset();
    photos_.reset();
}

QString EditorTest::writePhoto(const QString& name, int width, int height) {
    const cv::Mat bgr = gradientPhoto(width, height);
    const QString path = photos_->filePath(name);
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Unknown suffixes get PNG data.
    const bool known = suffix == QLatin1String("jpg") || suffix == QLatin1String("png") ||
                       suffix == QLatin1String("jpeg") || suffix == QLatin1String("tif") ||
                       suffix == QLatin1String("tiff") || suffix == QLatin1String("bmp");
    std::vector<uchar> bytes;
    const QString extension = known ? QLatin1Char('.') + suffix : QStringLiteral(".png");
    // Encoded in memory because imencode picks the format from the extension it is given, not from
    // the file's name. A photo called x.heic thus holds PNG data, while X.JPG is lowered to jpg
    // and holds JPEG data.
    cv::imencode(extension.toStdString(), bgr, bytes);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return path;
}

bool EditorTest::waitForIdle(int timeoutMs) {
    // Let queued starts happen first.
    QTest::qWait(20);
    return QTest::qWaitFor(
        [this] {
            // Asked again after each turn of the event loop; a timeout gives false, which the
            // caller has to check.
            return !editor_->isRunningAlgorithm() && editor_->ui() != nullptr &&
                   !probe().progressBarVisible();
        },
        timeoutMs);
}

bool EditorTest::waitForLoadSheetClosed(int timeoutMs) {
    return QTest::qWaitFor([this] { return !editor_->loadProgressSheet()->isVisible(); },
                           timeoutMs);
}

void EditorTest::openAndWait(const QString& path) {
    editor_->photoDraggedWithPath(path);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // unless it checks for a fatal failure.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return probe().runCount() > 0 && editor_->imgFilteredOriginal(); }, 10000));
    ASSERT_TRUE(waitForIdle());
}

void EditorTest::userMovesSlider(FloatSlider* slider, float value) {
    // What releasing the handle at that value does.
    slider->setFloatValue(value);
    // Emitted by hand with the value read back from the slider, so listeners get what it holds
    // rather than the argument.
    emit slider->floatValueChanged(slider->floatValue());
}

bool EditorTest::moveSlider(FloatSlider* slider, float value) {
    userMovesSlider(slider, value);
    return waitForIdle();
}

bool EditorTest::waitForSettled(int timeoutMs) {
    QTest::qWait(20);
    // Settled twice in a row, a turn of the event loop apart: a hand-over in
    // flight has no chance to start something new unseen.
    return QTest::qWaitFor(
        [this] {
            // An unsettled first look ends this attempt at once, and qWaitFor tries again until
            // the timeout.
            if (!editor_->isSettled()) {
                return false;
            }
            QTest::qWait(30);
            return editor_->isSettled();
        },
        timeoutMs);
}

namespace {

// QImage comparison also takes the pixel format into account, so both sides are brought to one
// format before they are compared.
QImage screenImage(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Follows the steps from file to preview: decode, scale for the zoom, cut to the visible part,
// enhance, scale back. Only the view's geometry, the zoom and the panel values come from the
// editor. Without a photo or a result both images are null, which expectPreviewIsFresh reports as
// a failure.
EditorTest::FreshPreview EditorTest::freshPreview() const {
    const Ui::MainScreenViewController& u = *editor_->ui();
    const PhotoFileRef photoFile = owner_->selectedImageFile();
    if (!photoFile) {
        return {};
    }
    const PictureRef photo = decodeUprightPicture(photoFile->filePath).picture;
    if (!photo) {
        return {};
    }
    const SizeF container{double(u.vwImageContainer->width()),
                          double(u.vwImageContainer->height())};
    const SizeF fitted = fittedImageSize(photo->size(), container, probe().currentZoomFactor());
    // The fitted size can be fractional, so it is rounded to whole pixels before scaling.
    const PictureRef scaled =
        scaleImage(photo, {std::round(fitted.width), std::round(fitted.height)});
    // The photo's frame in the container, origin at the lower left.
    const QRect g = u.imgPreviewPhoto->geometry();
    // Qt counts y downwards from the top, so it is flipped here. In a container 500 high, a photo
    // at y 40 and 400 high has its lower edge at 500 - 40 - 400 = 60.
    const RectF frame{double(g.x()), double(u.vwImageContainer->height() - g.y() - g.height()),
                      double(g.width()), double(g.height())};
    const VisibleCut cut = visibleCut(frame, container, scaled->size());
    // When the cut covers the whole scaled picture, that picture is used as it is.
    const PictureRef part = cut.crop == RectF{0, 0, scaled->size().width, scaled->size().height}
                                ? scaled
                                : cropImage(scaled, cut.crop);

    const PanelValues values = editor_->panel().values();
    RunSwitches switches;
    // Strictly above 10: an amount of exactly 10 leaves HDR off.
    switches.hdr = values[PanelSlider::HDRAmount] > 10.0F;
    // Both steps drop the fraction: a strength of 57 gives level 5, and anything below 10 gives
    // level 0.
    switches.level = int(editor_->panel().strength()) / 10;
    switches.colour = values.colorEnhance;
    switches.contrast = values.contrastEnhance;
    const SettingObject preset = createPresetObjectFromSettingWithTitle(values, "");
    const PictureRef output = enhanceImage(part, switches, preset);
    if (!output) {
        return {};
    }
    // Brings the result to the size of the cut, so that before and after match pixel for pixel.
    const PictureRef after = scaleImage(output, part->size());
    return {screenImage(toQImage(*part)), screenImage(toQImage(*after))};
}

QImage EditorTest::shownAfter() const {
    return screenImage(editor_->ui()->imgFilteredImgVWRight->pixmap().toImage());
}

QImage EditorTest::shownBefore() const {
    return screenImage(editor_->ui()->imgFilteredImgVWLeft->pixmap().toImage());
}

void EditorTest::expectPreviewIsFresh(const std::string& context) const {
    SCOPED_TRACE(context);
    const Ui::MainScreenViewController& u = *editor_->ui();
    const QRect g = u.imgPreviewPhoto->geometry();
    SCOPED_TRACE(QStringLiteral("zoom %1, container %2x%3, photo frame %4,%5 %6x%7")
                     .arg(double(probe().currentZoomFactor()))
                     .arg(u.vwImageContainer->width())
                     .arg(u.vwImageContainer->height())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .toStdString());
    const FreshPreview fresh = freshPreview();
    // The checks run from coarse to fine. A null or wrongly sized image stops here, so the pixel
    // comparison below speaks only of the values used.
    ASSERT_FALSE(fresh.after.isNull());
    const QImage after = shownAfter();
    ASSERT_EQ(after.size(), fresh.after.size()) << "the result was made for another view";
    EXPECT_TRUE(after == fresh.after) << "the result was made with other values";
    // "Before" is the left part of the same cut, level with "after".
    const QImage before = shownBefore();
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(before.height(), fresh.before.height());
    // The left label may show less than the full width. If it is 120 wide and the cut 300, columns
    // 0 to 119 are compared.
    ASSERT_LE(before.width(), fresh.before.width());
    EXPECT_TRUE(before == fresh.before.copy(0, 0, before.width(), before.height()))
        << "before is not the cut the result was made from";
}

QStringList EditorTest::runTemporaryFiles() const {
    const QDir dir(QString::fromStdString(temporaryDirectory()));
    // The patterns have to match the names on disk letter for letter, including the double t in
    // Outputt. The list holds bare file names without their folder.
    return dir.entryList({QStringLiteral("InputCroppedImg_*"), QStringLiteral("InputForHDRAlgo_*"),
                          QStringLiteral("OutputtForHDRAlgo_*"), QStringLiteral("outTestImg.png"),
                          QStringLiteral("*_enhanced.jpg")},
                         QDir::Files);
}

} // namespace lumivo::test
