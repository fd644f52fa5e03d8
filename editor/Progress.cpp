// The run progress bar: a time animation over the estimated run time, from
// the engine rate measured on the benchmark picture.
#include "editor/DocumentsController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PreviewPipeline.h"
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

QString MainScreenViewController::benchmarkImagePath() const {
    if (!benchmarkImagePath_.isEmpty()) {
        return benchmarkImagePath_;
    }
    return pathForResource(QStringLiteral("testImage"), QStringLiteral("png"));
}

void MainScreenViewController::measureEngineRateThenRun(int level) {
    // The benchmark times the same in-memory engine call that runs make, on a
    // background thread; the run starts when the rate is known.
    const std::string path = benchmarkImagePath().toStdString();
    const RunSwitches switches = currentSwitches(level);
    tasks_.start([this, path, switches, level, engine = hooks_.engine,
                  decode = hooks_.decode](const BackgroundTasks::TokenRef& token) {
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
            owner().setPixelsProcessRate(rate);
            runState_.rateMeasured();
            setupAndShowProgressBarViewForCurrentImage();
            applyHDRAlgorithmWithSliderValue(level);
        });
    });
}

void MainScreenViewController::setupAndShowProgressBarViewForCurrentImage() {
    const std::int64_t rate = owner().pixelsProcessRate();
    const PhotoFileRef file =
        runState_.exporting() ? owner().selectedImageFile() : owner().previewCutFile();
    const std::int64_t pixels = file ? file->width * file->height : 0;
    const double estimate = estimatedRunSeconds(pixels, rate, runState_.exporting());
    estimatedProgressCompletionTime_ = estimate;
    progressTimeCounter_ = 0;
    QProgressBar* bar = ui_->progressBar;
    bar->setMaximum(barValue(estimate));
    bar->setValue(0);
    bar->show();
    bar->raise();
    progressTimer_->stop();
    progressTimer_->start(std::max(1, int(std::lround(estimate / kProgressTicks * 1000.0))));
}

void MainScreenViewController::updateProgress() {
    QProgressBar* bar = ui_->progressBar;
    if (runState_.runInProgress()) {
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

bool MainScreenViewController::progressBarVisible() const {
    return !ui_->progressBar->isHidden();
}

bool MainScreenViewController::isSettled() const {
    return runState_.mode() == EditorMode::Idle && !runState_.hasDeferred() &&
           !timer_->isActive() && !pendingCut_.isPending() && !documents_->loadPending() &&
           tasks_.active() == 0 && (!pipeline_ || pipeline_->idle()) && !previewFit_.scaling() &&
           !progressBarVisible();
}

void MainScreenViewController::showProgressBarCompleted() {
    // The bar runs up to its end at once.
    ui_->progressBar->setValue(ui_->progressBar->maximum());
    progressTimeCounter_ = estimatedProgressCompletionTime_;
}

} // namespace lumivo
