#include "EditorFixture.h"

#include "editor/FloatSlider.h"
#include "platform/TempDirectory.h"
#include "platform/qt/UserDefaults.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo::test {

namespace {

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
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    UserDefaults::setStandard(
        std::make_unique<UserDefaults>(root + QStringLiteral("/defaults.ini")));
}

void EditorTest::SetUp() {
    photos_ = std::make_unique<QTemporaryDir>();
    owner_ = std::make_unique<BasicStateOwner>();
    // A measured rate is at hand, so preview runs do not run the benchmark.
    owner_->setPixelsProcessRate(1'000'000'000);
    StateOwner::setShared(owner_.get());
    editor_ = std::make_unique<MainScreenViewController>();
    // Export runs measure the rate again: on a tiny picture.
    editor_->setBenchmarkImagePath(writePhoto(QStringLiteral("bench.png"), 32, 24));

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
    QTest::qWait(10);
}

void EditorTest::TearDown() {
    editor_.reset();
    StateOwner::setShared(nullptr);
    owner_.reset();
    photos_.reset();
}

QString EditorTest::writePhoto(const QString& name, int width, int height) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bgr.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 255 / width), uchar(y * 255 / height), 90);
        }
    }
    const QString path = photos_->filePath(name);
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Unknown suffixes get PNG data.
    const bool known = suffix == QLatin1String("jpg") || suffix == QLatin1String("png") ||
                       suffix == QLatin1String("jpeg") || suffix == QLatin1String("tif") ||
                       suffix == QLatin1String("tiff") || suffix == QLatin1String("bmp");
    std::vector<uchar> bytes;
    const QString extension = known ? QLatin1Char('.') + suffix : QStringLiteral(".png");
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
            return !editor_->isRunningAlgorithm() && editor_->ui() != nullptr &&
                   !editor_->progressBarVisible();
        },
        timeoutMs);
}

bool EditorTest::waitForLoadSheetClosed(int timeoutMs) {
    return QTest::qWaitFor([this] { return !editor_->loadProgressSheet()->isVisible(); },
                           timeoutMs);
}

void EditorTest::openAndWait(const QString& path) {
    editor_->photoDraggedWithPath(path);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return editor_->runCount() > 0 && editor_->imgFilteredOriginal(); }, 10000));
    ASSERT_TRUE(waitForIdle());
}

bool EditorTest::moveSlider(FloatSlider* slider, float value) {
    slider->setFloatValue(value);
    if (slider == editor_->ui()->sliderHDRAmount) {
        editor_->sliderHDRAmountValueChanged();
    } else {
        editor_->handleSliderCustomEnhance(slider);
    }
    return waitForIdle();
}

QStringList EditorTest::runTemporaryFiles() const {
    const QDir dir(QString::fromStdString(temporaryDirectory()));
    return dir.entryList({QStringLiteral("InputCroppedImg_*"), QStringLiteral("InputForHDRAlgo_*"),
                          QStringLiteral("OutputtForHDRAlgo_*"), QStringLiteral("outTestImg.png"),
                          QStringLiteral("*_enhanced.jpg")},
                         QDir::Files);
}

} // namespace lumivo::test
