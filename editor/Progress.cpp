// The run progress bar: a time animation over the estimated run time, from
// the engine rate measured on the benchmark picture.
#include "editor/MainScreenViewController.h"
#include "editor/ProgressEstimate.h"
#include "engine/enhance.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/TemporaryImageFile.h"
#include "platform/TempDirectory.h"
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

void MainScreenViewController::decideEngineRate(int level) {
    StateOwner& state = owner();
    if (state.pixelsProcessRate() == 0 || isExportingPhoto_) {
        state.setPixelsProcessRate(calculatePixelPerSecondProcessedwithSigmaLevel(level));
    }
}

std::int64_t MainScreenViewController::calculatePixelPerSecondProcessedwithSigmaLevel(int level) {
    const std::string input = benchmarkImagePath().toStdString();
    const PhotoFile test(input);
    const std::string output = temporaryDirectory() + "outTestImg.png";
    const RunSwitches switches = currentSwitches(level);

    QElapsedTimer clock;
    clock.start();
    if (switches.hdr && switches.contrast) {
        applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), level, switches.colour ? 1 : 0);
        applySlrmsr(output.c_str(), output.c_str(), 0);
    } else if (switches.hdr) {
        applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), level, switches.colour ? 1 : 0);
    } else if (switches.contrast) {
        applySlrmsr(input.c_str(), output.c_str(), 0);
    }
    deleteFileAtPath(output);
    const double elapsed = double(clock.nsecsElapsed()) / 1e9;
    if (test.width <= 0 || test.height <= 0) {
        return 0; // no benchmark picture: measured again at the next run
    }
    return pixelsPerSecond(test.width * test.height, elapsed);
}

void MainScreenViewController::setupAndShowProgressBarViewForCurrentImage() {
    const std::int64_t rate = owner().pixelsProcessRate();
    const PhotoFileRef file =
        isExportingPhoto_ ? owner().selectedImageFile() : owner().selectedImageFileToProccessing();
    const std::int64_t pixels = file ? file->width * file->height : 0;
    const double estimate = estimatedRunSeconds(pixels, rate, isExportingPhoto_);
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
    if (isRunningAlgorithm_) {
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

void MainScreenViewController::showProgressBarCompleted() {
    // The bar runs up to its end at once.
    ui_->progressBar->setValue(ui_->progressBar->maximum());
    progressTimeCounter_ = estimatedProgressCompletionTime_;
}

} // namespace lumivo
