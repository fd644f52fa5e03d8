#include "editor/PreviewPipeline.h"

#include "editor/EngineOutputCache.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "imagefiles/PictureHelpers.h"

#include <QMetaObject>
#include <bit>
#include <utility>

namespace lumivo {

namespace {

// A key made of numbers, folded one at a time (the 64-bit FNV-1a of their bytes).
class KeyHash {
public:
    explicit KeyHash(std::uint64_t stage) { add(stage); }
    KeyHash& add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (value >> (8 * i)) & 0xFFU;
            hash_ *= 0x100000001B3ULL;
        }
        return *this;
    }
    KeyHash& add(double value) { return add(std::bit_cast<std::uint64_t>(value)); }
    KeyHash& add(float value) { return add(std::uint64_t(std::bit_cast<std::uint32_t>(value))); }
    KeyHash& add(bool value) { return add(std::uint64_t(value ? 1 : 0)); }
    KeyHash& add(int value) { return add(std::uint64_t(std::uint32_t(value))); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

std::uint64_t cutKey(const PreviewRequest& r) {
    return KeyHash(1)
        .add(r.sourceSerial)
        .add(r.crop.x)
        .add(r.crop.y)
        .add(r.crop.width)
        .add(r.crop.height)
        .value();
}

std::uint64_t engineKey(std::uint64_t cut, const RunSwitches& switches) {
    // Switches the engine ignores do not make another key.
    const EngineSwitches s = engineCacheKey(1, switches).switches;
    return KeyHash(2).add(cut).add(s.hdr).add(s.level).add(s.colour).add(s.contrast).value();
}

std::uint64_t adjustKey(std::uint64_t engine, const PanelValues& values) {
    KeyHash hash(3);
    hash.add(engine);
    for (const float v : values.sliders) {
        hash.add(v);
    }
    return hash.add(values.colorEnhance)
        .add(values.contrastEnhance)
        .add(std::uint64_t(values.colorFilterMode))
        .value();
}

bool wholePicture(const PictureRef& source, const RectF& crop) {
    return crop == RectF{0, 0, source->size().width, source->size().height};
}

} // namespace

PreviewPipeline::PreviewPipeline(QObject* parent) : QObject(parent) {
    qRegisterMetaType<PreviewFrame>();
    thread_ = std::thread([this] { work(); });
}

PreviewPipeline::~PreviewPipeline() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

void PreviewPipeline::setSteps(Steps steps) {
    steps_ = std::move(steps);
}

std::uint64_t PreviewPipeline::render(PreviewRequest request) {
    const std::uint64_t number = ++latest_;
    latestRequest_ = request;
    {
        const std::lock_guard lock(mutex_);
        newest_ = number;
        waiting_ = Job{number, std::move(request), steps_};
    }
    wake_.notify_one();
    return number;
}

void PreviewPipeline::cancel() {
    // A number no request has: what waits or runs is superseded, and no frame
    // made before now is delivered.
    const std::uint64_t number = ++latest_;
    const std::lock_guard lock(mutex_);
    newest_ = number;
    waiting_.reset();
}

void PreviewPipeline::forget() {
    const std::lock_guard lock(mutex_);
    clearCaches_ = true;
}

bool PreviewPipeline::idle() const {
    const std::lock_guard lock(mutex_);
    return !waiting_ && !running_ && inFlight_ == 0;
}

bool PreviewPipeline::superseded(std::uint64_t number) const {
    const std::lock_guard lock(mutex_);
    return quit_ || newest_ != number;
}

void PreviewPipeline::work() {
    for (;;) {
        Job job;
        bool clear = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || waiting_; });
            if (quit_) {
                return;
            }
            job = std::move(*waiting_);
            waiting_.reset();
            running_ = true;
            clear = std::exchange(clearCaches_, false);
        }
        if (clear) {
            cut_ = {};
            engine_ = {};
            adjusted_ = {};
            after_ = {};
            before_ = {};
        }
        std::optional<PreviewFrame> frame = make(job);
        const std::lock_guard lock(mutex_);
        running_ = false;
        if (frame && !quit_ && newest_ == job.number) {
            // Counted before the thread is seen idle, so that no one finds the
            // pipeline idle while its frame is on the way.
            ++inFlight_;
            QMetaObject::invokeMethod(
                this, [this, f = std::move(*frame)]() mutable { deliver(std::move(f)); },
                Qt::QueuedConnection);
        }
    }
}

std::optional<PreviewFrame> PreviewPipeline::make(const Job& job) {
    const PreviewRequest& r = job.request;
    PreviewFrame frame;
    frame.request = job.number;
    if (!r.source || !r.source->isValid()) {
        return frame; // nothing to cut: a frame without a result
    }

    const std::uint64_t cut = cutKey(r);
    if (cut_.key != cut) {
        cut_ = {cut, wholePicture(r.source, r.crop) ? r.source : cropImage(r.source, r.crop)};
        frame.ran[std::size_t(PreviewStage::Cut)] = true;
    }
    frame.cut = cut_.value;
    if (!frame.cut || !frame.cut->isValid() || superseded(job.number)) {
        return superseded(job.number) ? std::nullopt : std::optional(frame);
    }

    const std::uint64_t engine = engineKey(cut, r.switches);
    if (engine_.key != engine) {
        PictureRef output = job.steps.engine ? job.steps.engine(frame.cut, r.switches) : nullptr;
        if (!output) {
            return frame; // the engine made nothing: nothing is kept
        }
        engine_ = {engine, std::move(output)};
        frame.ran[std::size_t(PreviewStage::Engine)] = true;
    }
    if (superseded(job.number)) {
        return std::nullopt;
    }

    const std::uint64_t adjust = adjustKey(engine, r.values);
    if (adjusted_.key != adjust) {
        // The adjustments read the values as a settings record; its title and
        // date play no part in them.
        const SettingObject preset = createPresetObjectFromSettingWithTitle(r.values, "", "");
        PictureRef output = job.steps.adjust ? job.steps.adjust(engine_.value, preset) : nullptr;
        if (!output) {
            return frame;
        }
        adjusted_ = {adjust, std::move(output)};
        frame.ran[std::size_t(PreviewStage::Adjust)] = true;
    }
    if (superseded(job.number)) {
        return std::nullopt;
    }

    // The composition: the result at the cut's size in the screen's colours,
    // and the cut up to the divider. Each is kept on its own, so that a
    // divider move does not convert the result again, nor a new result the cut.
    const std::uint64_t after = KeyHash(4).add(adjust).add(r.displaySerial).value();
    bool composed = false;
    if (after_.key != after) {
        const PictureRef scaled = scaleImage(pictureView(adjusted_.value), frame.cut->size());
        after_ = {
            after,
            {scaled, scaled && scaled->isValid() ? r.display.screenImage(*scaled) : QImage()}};
        composed = true;
    }
    frame.output = after_.value.output;
    frame.afterImage = after_.value.image;
    if (!frame.output || !frame.output->isValid()) {
        frame.ran[std::size_t(PreviewStage::Compose)] = composed;
        return frame;
    }
    const std::uint64_t before = KeyHash(5)
                                     .add(cut)
                                     .add(r.divider)
                                     .add(r.containerWidth)
                                     .add(frame.output->size().width)
                                     .add(r.displaySerial)
                                     .value();
    if (before_.key != before) {
        Before made;
        if (const std::optional<float> w =
                beforeCropWidth(r.divider, r.containerWidth, frame.output->size().width,
                                frame.cut->size().height)) {
            made.picture = cropImage(frame.cut, {0, 0, double(*w), frame.cut->size().height});
            made.image = made.picture ? r.display.screenImage(*made.picture) : QImage();
        }
        before_ = {before, std::move(made)};
        composed = true;
    }
    frame.before = before_.value.picture;
    frame.beforeImage = before_.value.image;
    frame.ran[std::size_t(PreviewStage::Compose)] = composed;
    if (superseded(job.number)) {
        return std::nullopt;
    }
    return frame;
}

void PreviewPipeline::deliver(PreviewFrame frame) {
    {
        const std::lock_guard lock(mutex_);
        --inFlight_;
    }
    if (frame.request != latest_) {
        return; // a newer request was made while this frame was on its way
    }
    delivered_ = frame.request;
    emit frameReady(frame);
}

} // namespace lumivo
