// A preview run of the editor on the largest processing file (1500 x 1190):
// from the request to the composed before/after result, offscreen. Also
// reports the longest time the main thread went without an event-loop turn
// while the run was going on.
#include "editor/EnhanceRun.h"
#include "editor/MainScreenViewController.h"
#include "editor/StateOwner.h"
#include "engine/enhance.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/CustomEnhance.h"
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
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>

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
        waitUntil([this] {
            return editor->imgFilteredOriginal() != nullptr && !editor->isRunningAlgorithm();
        });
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

void previewRun(benchmark::State& state, bool contrast) {
    Editor& e = editor();
    e.editor->ui()->checkContrastEnhance->setChecked(contrast);
    const lumivo::PhotoFileRef processing = e.owner.selectedImageFileToProccessing();
    state.counters["width"] = double(processing ? processing->width : 0);
    state.counters["height"] = double(processing ? processing->height : 0);
    double longestGapMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(e.editor.get(), &MainScreenViewController::runFinished, &loop,
                         &QEventLoop::quit);
        // Event-loop turns are timed by a timer that fires as often as it can.
        QElapsedTimer turn;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, double(turn.nsecsElapsed()) / 1e6);
            turn.restart();
        });
        e.editor->enhanceImageWithSliderValue(15);
        turn.start();
        ticker.start();
        loop.exec();
        ticker.stop();
    }
    state.counters["longest_main_gap_ms"] = longestGapMs;
}

void BM_PreviewRunHdrOnly(benchmark::State& state) {
    previewRun(state, false);
}
void BM_PreviewRunHdrAndContrast(benchmark::State& state) {
    previewRun(state, true);
}

// The stages of the background work, alone, on the same processing file.
void BM_StageDecodeProcessingFile(benchmark::State& state) {
    const std::string path = editor().owner.selectedImageFileToProccessing()->filePath;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumivo::decodeUprightPicture(path));
    }
}

void BM_StageEngine(benchmark::State& state) {
    const lumivo::PhotoFileRef file = editor().owner.selectedImageFileToProccessing();
    const lumivo::PictureRef input = lumivo::decodeUprightPicture(file->filePath).picture;
    lumivo::RunSwitches switches;
    switches.hdr = true;
    switches.colour = true;
    switches.contrast = state.range(0) != 0;
    switches.level = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumivo::getHDROfImage(input, switches));
    }
}

// The engine's HDR entry point alone, from the processing file to a PNG.
void BM_StageEngineHdrFileToFile(benchmark::State& state) {
    const std::string input = editor().owner.selectedImageFileToProccessing()->filePath;
    const std::string output = lumivo::temporaryDirectory() + "bench_engine_out.png";
    for (auto _ : state) {
        applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), 1, 1);
    }
    std::remove(output.c_str());
}

void BM_StagePipelineAtLoadValues(benchmark::State& state) {
    const lumivo::PhotoFileRef file = editor().owner.selectedImageFileToProccessing();
    const lumivo::PictureRef input = lumivo::decodeUprightPicture(file->filePath).picture;
    const lumivo::SettingObject preset =
        editor().editor->createPresetObjectFromSettingWithTitle("");
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumivo::customEnhanceImageWithPresetObject(input, preset));
    }
}

// Opening a 24-megapixel photo up to its first composed preview; the counter
// is the process's peak resident memory (run this one alone for the figure).
void BM_Open24MegapixelPhoto(benchmark::State& state) {
    Editor& e = editor();
    const QString path = e.dir.filePath(QStringLiteral("big.jpg"));
    if (!QFile::exists(path)) {
        cv::Mat photo(4000, 6000, CV_8UC3);
        cv::randu(photo, 0, 255);
        cv::GaussianBlur(photo, photo, cv::Size(9, 9), 3);
        cv::imwrite(path.toStdString(), photo);
    }
    for (auto _ : state) {
        // The photo counts as saved, so opening another one asks nothing.
        e.editor->photoDraggedWithPath(path);
        if (e.editor->saveChangesSheet()->isVisible()) {
            e.editor->btnDontSaveChangesTapped();
        }
        Editor::waitUntil([&] {
            return e.owner.selectedImageFile() &&
                   e.owner.selectedImageFile()->fileName == "big.jpg" &&
                   e.editor->imgFilteredOriginal() != nullptr && !e.editor->isRunningAlgorithm();
        });
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_StageDecodeProcessingFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageEngineHdrFileToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StagePipelineAtLoadValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewRunHdrOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PreviewRunHdrAndContrast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// Last: it replaces the photo that the runs above work on.
BENCHMARK(BM_Open24MegapixelPhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
