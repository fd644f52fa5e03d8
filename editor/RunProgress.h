// RunProgress: the run progress bar and the run time estimate behind it.
//
// The bar is a time animation over the estimated run time, from the engine
// rate measured on the benchmark picture. The controller is the editor's own
// part: it reaches the editor's run state, hooks, background tasks and the
// bar in its interface file through its back-reference.
#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace lumivo {

class MainScreenViewController;

class RunProgress : public QObject {
    Q_OBJECT
public:
    explicit RunProgress(MainScreenViewController& editor);
    ~RunProgress() override;

    // Measures the engine rate off the main thread, then starts the requested run.
    void measureEngineRateThenRun(int level);
    // Shows the bar at zero and animates it over the estimate for the current run.
    void setupAndShowProgressBarViewForCurrentImage();
    // One tick of the animation; hides the bar once a finished run's bar is full.
    void updateProgress();
    // The bar runs up to its end at once.
    void showProgressBarCompleted();
    // Stops the animation and hides the bar.
    void hide();
    bool progressBarVisible() const;

    // The picture the engine rate is measured on (the bundled one when empty).
    void setBenchmarkImagePath(const QString& path) { benchmarkImagePath_ = path; }

private:
    QString benchmarkImagePath() const;

    MainScreenViewController& editor_;
    QTimer* progressTimer_;
    double progressTimeCounter_ = 0.0;
    double estimatedProgressCompletionTime_ = 0.0;
    QString benchmarkImagePath_;
};

} // namespace lumivo
