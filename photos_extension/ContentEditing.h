// The content-editing contract between a host photo program and Lumivo's
// editing extension (docs/extension.md describes it for host authors).
//
// The host hands the extension one photo as a full-size image file and says
// where the rendered result must go. The user edits it in the extension's
// editor; on finish the extension renders the photo at full resolution, writes
// a JPEG to the rendered-content path and calls the host's completion handler
// exactly once, with an output (the path and the adjustment data) or with
// none. On cancel nothing is written and no handler is called.
//
// All operations are called on the host's main (GUI) thread, and the
// completion handler is called there too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lumivo::extension {

// The extension's format identifier and the version of its adjustment data.
inline constexpr const char* kAdjustmentFormatIdentifier = "com.quillfen.Lumivo.Lumivo-Extension";
inline constexpr const char* kAdjustmentFormatVersion = "1.0";

// What the host gives the extension to edit.
struct ContentEditingInput {
    // The photo as the host renders it now, as an image file in any format the
    // editor reads.
    std::string fullSizeImagePath;
    // Where the host wants the rendered JPEG; chosen by the host.
    std::string renderedContentPath;
    // Nobody is at the controls (a host run from a script): the editor is not
    // used. The photo is opened at once instead of 0.3 seconds after start and
    // rendered at finish without any widget, as lumivo-cli renders it. The
    // JPEG is the same an interactive finish with the same values writes.
    bool unattended = false;
};

// A small record the host keeps beside the edited photo. Its data is never
// read back: the extension always starts from the photo as rendered now.
struct AdjustmentData {
    std::string formatIdentifier;
    std::string formatVersion;
    std::vector<std::uint8_t> data;

    friend bool operator==(const AdjustmentData&, const AdjustmentData&) = default;
};

// What the extension hands back on a successful finish.
struct ContentEditingOutput {
    // The JPEG, written completely (never a partial file) at the input's
    // rendered-content path.
    std::string renderedContentPath;
    AdjustmentData adjustmentData;

    // An output for `input`: it names the input's rendered-content path.
    static ContentEditingOutput forInput(const ContentEditingInput& input);
};

// Called once per finish: with the output, or with nothing when no render
// could be made or the JPEG could not be written.
using CompletionHandler = std::function<void(std::optional<ContentEditingOutput> output)>;

class ContentEditingController {
public:
    virtual ~ContentEditingController() = default;

    // Whether the extension can resume from earlier adjustment data: never, so
    // the host always hands over the photo as currently rendered.
    virtual bool canHandleAdjustmentData(const AdjustmentData& data) const = 0;
    // Sets the editor up and loads the input's photo shortly after; for an
    // unattended input, opens the photo at once and sets up nothing.
    virtual void startContentEditing(const ContentEditingInput& input) = 0;
    // Renders at full resolution and calls `completion` once. A null handler
    // is ignored.
    virtual void finishContentEditing(CompletionHandler completion) = 0;
    // Ends editing without a hand-over.
    virtual void cancelContentEditing() = 0;
    // Whether the host should ask before cancelling: never.
    virtual bool shouldShowCancelConfirmation() const = 0;

    // The editor's view. The host places it in a window of its own, with its
    // own Cancel and Done controls.
    virtual QWidget* view() const = 0;
};

} // namespace lumivo::extension
