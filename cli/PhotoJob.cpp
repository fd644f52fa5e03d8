#include "cli/PhotoJob.h"

#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoLoad.h"
#include "pipeline/DeepExport.h"
#include "pipeline/PhotoRender.h"

namespace lumivo::cli {

namespace {

JobOutcome written(const WriteResult& result, const std::string& output, std::string note) {
    if (!result.ok) {
        return {false, "cannot write " + output + ": " + result.error};
    }
    if (!result.note.empty()) {
        note += (note.empty() ? "" : "; ") + result.note;
    }
    return {true, "", std::move(note)};
}

} // namespace

JobOutcome enhancePhoto(const std::string& photo, const std::string& output,
                        const std::string& type, const RunSettings& settings,
                        const JobOptions& options) {
    try {
        // The file is opened once: its header now, its pixels from the same opening.
        PhotoSource opened(photo);
        if (!opened.ok()) {
            return {false, opened.error()};
        }
        const PhotoFile& source = opened.record();
        // The header's size is known without decoding: wait for room first.
        const MemoryGate::Ticket admitted =
            options.memory ? options.memory->admit(jobMemory(source.width, source.height))
                           : MemoryGate::Ticket();
        const ImageWriteOptions writing{.jpegQuality = options.quality,
                                        .replaceExisting = options.overwrite};
        if (options.keepDeep && savesDeep(source, type)) {
            return written(saveOpenedDeepPhoto(opened, output, type, settings.engine,
                                               settings.record, writing),
                           output, "");
        }
        const RenderedPhoto rendered = renderPhoto(opened, settings.engine, settings.record);
        if (!rendered.picture) {
            return {false, rendered.error};
        }
        return written(saveEnhancedImage(rendered.picture, output, type, source, writing), output,
                       "");
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory for this photo"};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace lumivo::cli
