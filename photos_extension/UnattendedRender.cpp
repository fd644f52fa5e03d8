#include "photos_extension/UnattendedRender.h"

#include "engine/LargeMemory.h"
#include "model/PanelValues.h"
#include "model/SettingArchive.h"
#include "photos_extension/RenderedContent.h"
#include "pipeline/EnhanceSteps.h"
#include "pipeline/PhotoRender.h"

#include <exception>

namespace lumivo::extension {

namespace {

// OpenCV's default allocator is the large-buffer one for the life of this object.
class LargeMatAllocatorScope {
public:
    LargeMatAllocatorScope() : previous_(cv::Mat::getDefaultAllocator()) {
        cv::Mat::setDefaultAllocator(largeMatAllocator());
    }
    ~LargeMatAllocatorScope() { cv::Mat::setDefaultAllocator(previous_); }
    LargeMatAllocatorScope(const LargeMatAllocatorScope&) = delete;
    LargeMatAllocatorScope& operator=(const LargeMatAllocatorScope&) = delete;

private:
    cv::MatAllocator* previous_;
};

} // namespace

PanelRenderValues panelRenderValues(const SettingObject& start) {
    const AppliedPreset applied = changeSettingAccordingToPreset(start);
    const PanelValues& panel = applied.values;
    PanelRenderValues values;
    values.record = createPresetObjectFromSettingWithTitle(panel, "", "");
    values.switches =
        engineSwitchesFor(panel[PanelSlider::HDRAmount], panel.colorEnhance, panel.contrastEnhance);
    values.switches.level = engineLevelFor(applied.strengthValue);
    return values;
}

UnattendedRender::UnattendedRender(const std::string& photo, const std::string& settingsFile)
    : photo_(photo) {
    if (!photo_.ok()) {
        error_ = photo_.error();
        return;
    }
    try {
        values_ = panelRenderValues(
            settingsFile.empty() ? createPresetObjectFromSettingWithTitle(panelLoadValues(), "", "")
                                 : readSettingObjectFile(settingsFile));
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

std::string UnattendedRender::renderTo(const std::string& output,
                                       const std::atomic<bool>& cancelled) {
    if (!error_.empty()) {
        return error_;
    }
    // As in lumivo-cli: while the photo is rendered and written, every matrix,
    // the libraries' temporaries included, is made in memory reused from one
    // picture-sized buffer to the next instead of being unmapped and faulted
    // in afresh (engine/LargeMemory.h). The allocator is never destroyed, so a
    // matrix another thread of the host made meanwhile stays valid.
    const LargeMatAllocatorScope largeMemory;
    const RenderedPhoto rendered = renderPhoto(photo_, values_.switches, values_.record);
    if (!rendered.picture) {
        return rendered.error;
    }
    if (cancelled) {
        return "the request was cancelled";
    }
    return writeRenderedContent(*rendered.picture, output);
}

} // namespace lumivo::extension
