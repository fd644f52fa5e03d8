#include "editor/RunProgress.h"

#include "editor/MainScreenViewController.h"
#include "editor/ProgressEstimate.h"
#include "imagefiles/PhotoFile.h"
#include "platform/qt/BundleResources.h"
#include "ui_MainScreenViewController.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace lumivo {

namespace {

// The progress bar counts in thousandths of a second.
int barValue(double seconds) {
    return int(std::lround(seconds * 1000.0));
}

} // namespace

RunProgress::RunProgress(MainScreenViewController& editor)
    : QObject(&editor), editor_(editor), progressTimer_(new QTimer(this)) {
    connect(progressTimer_, &QTimer::timeout, this, &RunProgress::updateProgress);
}

RunProgress::~RunProgress() = default;

QString RunProgress::benchmarkImagePath() const {
    if (!benchmarkImagePath_.isEmpty()) {
        return benchmarkImagePath_;
    }
    return pathForResource(QStringLiteral("testImage"), QStringLiteral("png"));
}

void RunProgress::measureEngineRateThenRun(int level) {
    // The benchmark times the same in-memory engine call that runs make, on a
    // background thread; the run starts when the rate is known.
    const std::string path = benchmarkImagePath().toStdString();
    const RunSwitches switches = editor_.currentSwitches(level);
    editor_.tasks_.start([this, path, switches, level, engine = editor_.hooks_.engine,
                          decode = editor_.hooks_.decode](const BackgroundTasks::TokenRef& token) {
        const PictureRef picture = decode ? decode(path).picture : nullptr;
        std::int64_t rate = 0; // no benchmark picture: measured again at the next run
        if (picture && engine) {
            const std::int64_t pixels =
                std::int64_t(picture->pixelWidth()) * picture->pixelHeight();
            QElapsedTimer clock;
            clock.start();
            engine(picture, switches);
            rate = pixelsPerSecond(pixels, double(clock.nsecsElapsed()) / 1e9);
        }
        BackgroundTasks::handOver(token, [this, rate, level] {
            MainScreenViewController::owner().setPixelsProcessRate(rate);
            editor_.runState_.rateMeasured();
            setupAndShowProgressBarViewForCurrentImage();
            editor_.applyHDRAlgorithmWithSliderValue(level);
        });
    });
}

void RunProgress::setupAndShowProgressBarViewForCurrentImage() {
    StateOwner& owner = MainScreenViewController::owner();
    const bool exporting = editor_.runState_.exporting();
    const std::int64_t rate = owner.pixelsProcessRate();
    const PhotoFileRef file = exporting ? owner.selectedImageFile() : owner.previewCutFile();
    const std::int64_t pixels = file ? file->width * file->height : 0;
    const double estimate = estimatedRunSeconds(pixels, rate, exporting);
    estimatedProgressCompletionTime_ = estimate;
    progressTimeCounter_ = 0;
    QProgressBar* bar = editor_.ui()->progressBar;
    bar->setMaximum(barValue(estimate));
    bar->setValue(0);
    bar->show();
    bar->raise();
    progressTimer_->stop();
    progressTimer_->start(std::max(1, int(std::lround(estimate / kProgressTicks * 1000.0))));
}

void RunProgress::updateProgress() {
    QProgressBar* bar = editor_.ui()->progressBar;
    if (editor_.runState_.runInProgress()) {
        progressTimeCounter_ = progressTick(progressTimeCounter_, estimatedProgressCompletionTime_);
        bar->setValue(barValue(progressTimeCounter_));
        return;
    }
    bar->setValue(barValue(progressTimeCounter_));
    if (progressTimeCounter_ >= estimatedProgressCompletionTime_) {
        progressTimer_->stop();
        bar->hide();
    }
}

void RunProgress::showProgressBarCompleted() {
    QProgressBar* bar = editor_.ui()->progressBar;
    bar->setValue(bar->maximum());
    progressTimeCounter_ = estimatedProgressCompletionTime_;
}

void RunProgress::hide() {
    progressTimer_->stop();
    editor_.ui()->progressBar->hide();
}

bool RunProgress::progressBarVisible() const {
    return !editor_.ui()->progressBar->isHidden();
}

} // namespace lumivo
