// PreviewPipeline: the preview's picture made in stages off the main thread.
//
//   cut → engine → adjustments → compose
//
// The cut is the visible part of the photo at preview size; the engine runs
// the enhancement on it; the adjustments run the filter chain on the engine's
// output; the composition makes the two images the preview draws: the result
// ("after") and the cut left of the split divider ("before"). Each stage keeps
// its last output under a hash of its input and its own parameters, so a
// request runs only the stages whose input or parameters changed: moving an
// adjustment slider reuses the engine's output, a strength change reuses the
// cut, a divider move reuses everything but the "before" image.
//
// Requests are latest-wins: a new request replaces one that waits, and one
// that is under way is dropped at its next stage boundary (a stage already
// begun ends, and its output is kept for later requests). A frame reaches the
// main thread by a queued signal, and only when no newer request was made
// meanwhile. Nothing here blocks the main thread, and nothing is written to a
// file. Widget-free: tests drive it directly.
#pragma once

#include "editor/DisplayColour.h"
#include "editor/EnhanceRun.h"
#include "model/PanelValues.h"
#include "model/SettingObject.h"
#include "platform/Picture.h"

#include <QImage>
#include <QObject>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lumivo {

enum class PreviewStage { Cut, Engine, Adjust, Compose };
inline constexpr std::size_t kPreviewStageCount = 4;

// What one preview is made of.
struct PreviewRequest {
    // The picture the cut is taken from, the number that names it (a new
    // picture gets a new number; the pixels are not hashed) and the part taken,
    // in the picture's logical units. The whole picture is used as it is.
    PictureRef source;
    std::uint64_t sourceSerial = 0;
    RectF crop;
    // The engine's switches, and the panel's values for the adjustments.
    RunSwitches switches;
    PanelValues values;
    // The composition: the divider's position in a container this wide, and
    // the colours of the screen.
    float divider = 0.0F;
    double containerWidth = 0.0;
    DisplayColour display;
    std::uint64_t displaySerial = 0; // changes with the display's profiles
};

// What a request made, on the main thread.
struct PreviewFrame {
    std::uint64_t request = 0; // the number render() returned
    PictureRef cut;            // the "before" picture
    PictureRef output;         // the adjusted result, at the cut's size; null when none
    PictureRef before;         // the cut up to the divider; null when the divider shows none
    QImage afterImage;         // the output in the screen's colours
    QImage beforeImage;        // `before` in the screen's colours
    // The stages that ran for this frame; the others came from their caches.
    std::array<bool, kPreviewStageCount> ran{};

    bool hasResult() const { return output && output->isValid() && before; }
};

class PreviewPipeline : public QObject {
    Q_OBJECT
public:
    // The stage work that a caller may replace (tests count calls; the editor
    // passes its hooks). Called on the pipeline's thread.
    struct Steps {
        std::function<PictureRef(const PictureRef& image, const RunSwitches& switches)> engine =
            runEngine;
        std::function<PictureRef(const PictureRef& image, const SettingObject& preset)> adjust =
            adjustEngineOutput;
    };

    explicit PreviewPipeline(QObject* parent = nullptr);
    // Ends the stage under way and stops the thread; nothing more is delivered.
    ~PreviewPipeline() override;
    PreviewPipeline(const PreviewPipeline&) = delete;
    PreviewPipeline& operator=(const PreviewPipeline&) = delete;

    void setSteps(Steps steps);

    // Asks for a frame; returns the request's number. Supersedes any earlier
    // request that has not been delivered.
    std::uint64_t render(PreviewRequest request);
    // Drops the waiting and the running request: nothing is delivered for them.
    void cancel();
    // Forgets every stage's kept output (another photo).
    void forget();
    // No request waits, none runs, and no frame is on its way to the main thread.
    bool idle() const;
    // The number of the latest request (0 before any), and the request itself.
    std::uint64_t latest() const { return latest_; }
    const PreviewRequest& latestRequest() const { return latestRequest_; }
    // The delivered frame's request number, or 0.
    std::uint64_t delivered() const { return delivered_; }

signals:
    // The frame of the latest request; emitted on the main thread.
    void frameReady(const lumivo::PreviewFrame& frame);

private:
    struct Job {
        std::uint64_t number = 0;
        PreviewRequest request;
        Steps steps;
    };
    template <typename T> struct Kept {
        std::optional<std::uint64_t> key;
        T value{};
    };
    struct Before {
        PictureRef picture;
        QImage image;
    };
    struct After {
        PictureRef output;
        QImage image;
    };

    void work();
    // Runs the stages of `job`; nullopt when a newer request came in between.
    std::optional<PreviewFrame> make(const Job& job);
    bool superseded(std::uint64_t number) const;
    void deliver(PreviewFrame frame);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> waiting_;
    bool running_ = false;
    bool quit_ = false;
    bool clearCaches_ = false;
    std::uint64_t newest_ = 0; // guarded by mutex_: the latest request's number
    Steps steps_;

    // Main thread only.
    std::uint64_t latest_ = 0;
    PreviewRequest latestRequest_;
    std::uint64_t delivered_ = 0;
    int inFlight_ = 0; // frames queued for the main thread

    // The pipeline's thread only: each stage's last output.
    Kept<PictureRef> cut_;
    Kept<PictureRef> engine_;
    Kept<PictureRef> adjusted_;
    Kept<After> after_;
    Kept<Before> before_;

    std::thread thread_;
};

} // namespace lumivo

Q_DECLARE_METATYPE(lumivo::PreviewFrame)
