// Changes of the editor on the largest preview cut (1500 x 1190):
// from the control to the composed before/after result, offscreen. Also
// reports the longest time the main thread went without an event-loop turn
// while the run was going on.
#include "editor/DocumentsController.h"
#include "editor/EditorProbe.h"
#include "editor/EnhanceRun.h"
#include "editor/FloatSlider.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "editor/PreviewView.h"
#include "editor/StateOwner.h"
#include "engine/enhance.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/TemporaryImageFile.h"
#include "pipeline/CustomEnhance.h"
#include "pipeline/EnhanceSteps.h"
#include "platform/TempDirectory.h"
#include "platform/qt/UserDefaults.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using lumivo::BasicStateOwner;
using lumivo::MainScreenViewController;
using lumivo::StateOwner;

struct Editor {
    QTemporaryDir dir;
    BasicStateOwner owner;
    std::unique_ptr<MainScreenViewController> editor;

    Editor() {
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        lumivo::UserDefaults::setStandard(
            std::make_unique<lumivo::UserDefaults>(dir.filePath(QStringLiteral("defaults.ini"))));
        owner.setPixelsProcessRate(1'000'000'000);
        StateOwner::setShared(&owner);
        editor = std::make_unique<MainScreenViewController>();
        editor->hooks().alert = [](const QString&, const QString&) {};
        // The main container reaches the largest preview area (1500 x 1190).
        editor->resize(1900, 1320);
        editor->show();

        // A photo with the preview area's proportions, filling it at 100 %.
        cv::Mat photo(2380, 3000, CV_8UC3);
        cv::Mat noise(photo.size(), CV_8UC3);
        cv::randu(noise, 0, 60);
        for (int y = 0; y < photo.rows; ++y) {
            for (int x = 0; x < photo.cols; ++x) {
                photo.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(uchar(x * 200 / photo.cols), uchar(y * 200 / photo.rows), 80);
            }
        }
        photo += noise;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        cv::imwrite(path.toStdString(), photo);
        editor->photoDraggedWithPath(path);
        waitUntil(
            [this] { return editor->imgFilteredOriginal() != nullptr && editor->isSettled(); });
    }

    ~Editor() {
        editor.reset();
        StateOwner::setShared(nullptr);
    }

    template <typename Predicate> static void waitUntil(Predicate done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

// Made in main, after the application and before the benchmarks; gone before the application.
Editor* gEditor = nullptr;

Editor& editor() {
    return *gEditor;
}

// Times the event-loop turns of the main thread while it is alive: the
// longest gap is how long the window froze. On a busy machine a gap also holds
// time the thread only waited for a free core; the kernel counts that wait
// (schedstat's run delay), and the gap without it is the editor's own share:
// its work and its waits on other threads.
class MainThreadGaps {
public:
    MainThreadGaps() : schedstat_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const double wall = double(turn_.nsecsElapsed()) / 1e6;
            turn_.restart();
            const double delay = runDelayMs();
            longestMs_ = std::max(longestMs_, wall);
            longestOwnMs_ = std::max(longestOwnMs_, wall - (delay - turnDelayMs_));
            turnDelayMs_ = delay;
        });
        turn_.start();
        turnDelayMs_ = runDelayMs();
        ticker_.start();
    }
    ~MainThreadGaps() {
        if (schedstat_ >= 0) {
            ::close(schedstat_);
        }
    }
    MainThreadGaps(const MainThreadGaps&) = delete;
    MainThreadGaps& operator=(const MainThreadGaps&) = delete;

    double longestMs() const { return longestMs_; }
    // The longest gap less the time the thread was ready but had no core.
    double longestOwnMs() const { return longestOwnMs_; }

private:
    // "<on-cpu ns> <run-queue wait ns> <slices>"; 0 where the kernel does not count it.
    double runDelayMs() const {
        char text[128] = {};
        const ssize_t n = schedstat_ >= 0 ? ::pread(schedstat_, text, sizeof text - 1, 0) : -1;
        unsigned long long onCpu = 0;
        unsigned long long waited = 0;
        if (n <= 0 || std::sscanf(text, "%llu %llu", &onCpu, &waited) != 2) {
            return 0;
        }
        return double(waited) / 1e6;
    }

    int schedstat_;
    QElapsedTimer turn_;
    QTimer ticker_;
    double longestMs_ = 0;
    double longestOwnMs_ = 0;
    double turnDelayMs_ = 0;
};

// Waits in the event loop until the editor has settled (nothing pending).
void settle(Editor& e) {
    Editor::waitUntil([&] { return e.editor->isSettled(); });
}

// One change of the panel, from the control to the composed preview.
template <typename Change> void panelChange(benchmark::State& state, Change change) {
    Editor& e = editor();
    settle(e);
    const lumivo::PhotoFileRef processing = e.owner.previewCutFile();
    state.counters["width"] = double(processing ? processing->width : 0);
    state.counters["height"] = double(processing ? processing->height : 0);
    double longestGapMs = 0;
    double longestOwnMs = 0;
    int step = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(e.editor.get(), &MainScreenViewController::runFinished, &loop,
                         &QEventLoop::quit);
        MainThreadGaps gaps;
        change(e, step++);
        loop.exec();
        longestGapMs = std::max(longestGapMs, gaps.longestMs());
        longestOwnMs = std::max(longestOwnMs, gaps.longestOwnMs());
    }
    state.counters["longest_main_gap_ms"] = longestGapMs;
    state.counters["longest_main_own_gap_ms"] = longestOwnMs;
}

void setContrast(Editor& e, bool on) {
    if (e.editor->ui()->checkContrastEnhance->isChecked() != on) {
        e.editor->ui()->checkContrastEnhance->setChecked(on);
        e.editor->panel().contrastEnhanceClicked();
        settle(e);
    }
}

// An adjustment slider: the engine's output for the cut is kept, only the
// adjustments run again.
void BM_AdjustmentSliderToPreview(benchmark::State& state) {
    setContrast(editor(), state.range(0) != 0);
    panelChange(state, [](Editor& e, int step) {
        lumivo::FloatSlider* slider = e.editor->ui()->sliderSaturation;
        // What releasing the handle does.
        slider->setFloatValue(step % 2 == 0 ? 60.0F : 40.0F);
        emit slider->floatValueChanged(slider->floatValue());
    });
}

// The strength slider between two levels: the engine runs every time.
void BM_StrengthSliderToPreview(benchmark::State& state) {
    setContrast(editor(), state.range(0) != 0);
    panelChange(state, [](Editor& e, int step) {
        lumivo::FloatSlider* slider = e.editor->ui()->sliderHDRAmount;
        slider->setFloatValue(step % 2 == 0 ? 25.0F : 15.0F);
        emit slider->floatValueChanged(slider->floatValue());
    });
}

// The stages of the background work, alone, on the same cut (held in memory
// by the editor, as the runs read it).
lumivo::PictureRef previewCut() {
    return lumivo::EditorProbe(*editor().editor).previewCut();
}

void BM_StageEngine(benchmark::State& state) {
    const lumivo::PictureRef input = previewCut();
    const lumivo::RunSwitches switches =
        lumivo::engineSwitchesFor(15.0f, true, state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumivo::getHDROfImage(input, switches));
    }
}

// The engine's HDR entry point alone, from a PNG of the cut to a PNG.
void BM_StageEngineHdrFileToFile(benchmark::State& state) {
    const std::string input = editor().dir.filePath(QStringLiteral("cut.png")).toStdString();
    const std::string output = lumivo::temporaryDirectory() + "bench_engine_out.png";
    lumivo::saveImageInSelectedFormat(lumivo::kPNG_TYPE, input, previewCut());
    for (auto _ : state) {
        applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), 1, 1);
    }
    std::remove(output.c_str());
}

void BM_StagePipelineAtLoadValues(benchmark::State& state) {
    const lumivo::PictureRef input = previewCut();
    const lumivo::SettingObject preset = editor().editor->panel().snapshot("");
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumivo::customEnhanceImageWithPresetObject(input, preset));
    }
}

QString bigPhotoPath(Editor& e) {
    const QString path = e.dir.filePath(QStringLiteral("big.jpg"));
    if (!QFile::exists(path)) {
        cv::Mat photo(4000, 6000, CV_8UC3);
        cv::randu(photo, 0, 255);
        cv::GaussianBlur(photo, photo, cv::Size(9, 9), 3);
        cv::imwrite(path.toStdString(), photo);
    }
    return path;
}

// Opening a 24-megapixel photo up to its first composed preview; the counters
// are the process's peak resident memory (run this one alone for the figure)
// and the longest the main thread went without an event-loop turn.
void BM_Open24MegapixelPhoto(benchmark::State& state) {
    Editor& e = editor();
    const QString path = bigPhotoPath(e);
    double longestGapMs = 0;
    double longestOwnMs = 0;
    for (auto _ : state) {
        MainThreadGaps gaps;
        // The photo counts as saved, so opening another one asks nothing.
        e.editor->photoDraggedWithPath(path);
        if (lumivo::EditorProbe(*e.editor).saveChangesSheet()->isVisible()) {
            e.editor->documents().dontSave();
        }
        Editor::waitUntil([&] {
            return e.owner.selectedImageFile() &&
                   e.owner.selectedImageFile()->fileName == "big.jpg" &&
                   e.editor->imgFilteredOriginal() != nullptr && e.editor->isSettled();
        });
        longestGapMs = std::max(longestGapMs, gaps.longestMs());
        longestOwnMs = std::max(longestOwnMs, gaps.longestOwnMs());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["longest_main_gap_ms"] = longestGapMs;
    state.counters["longest_main_own_gap_ms"] = longestOwnMs;
}

// Zoom steps and a pan on the 24-megapixel photo, each followed by its re-cut
// and run: the longest main-thread gap over the whole series.
void BM_ZoomAndPan24MegapixelPhoto(benchmark::State& state) {
    Editor& e = editor();
    settle(e);
    double longestGapMs = 0;
    double longestOwnMs = 0;
    double longestStepMs = 0;
    for (auto _ : state) {
        MainThreadGaps gaps;
        for (int i = 0; i < 4; ++i) {
            QElapsedTimer step;
            step.start();
            if (i < 2) {
                e.editor->view().btnZoomInTapped();
            } else {
                e.editor->view().btnZoomOutTapped();
            }
            longestStepMs = std::max(longestStepMs, double(step.nsecsElapsed()) / 1e6);
            settle(e);
        }
        longestGapMs = std::max(longestGapMs, gaps.longestMs());
        longestOwnMs = std::max(longestOwnMs, gaps.longestOwnMs());
    }
    state.counters["longest_zoom_step_ms"] = longestStepMs;
    state.counters["longest_main_gap_ms"] = longestGapMs;
    state.counters["longest_main_own_gap_ms"] = longestOwnMs;
}

BENCHMARK(BM_StageEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageEngineHdrFileToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StagePipelineAtLoadValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustmentSliderToPreview)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_StrengthSliderToPreview)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
// Last: they replace the photo that the runs above work on.
BENCHMARK(BM_Open24MegapixelPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ZoomAndPan24MegapixelPhoto)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto instance = std::make_unique<Editor>();
    gEditor = instance.get();
    benchmark::RunSpecifiedBenchmarks();
    gEditor = nullptr;
    instance.reset();
    benchmark::Shutdown();
    return 0;
}
