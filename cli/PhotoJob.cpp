#include "cli/PhotoJob.h"

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/DeepExport.h"
#include "pipeline/EnhanceSteps.h"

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
        const PhotoFile source(photo);
        if (!source.metaInfoDict) {
            // Tell why: decoding reports what is wrong with the file.
            const DecodeResult decoded = decodePicture(photo, 1);
            return {false, decoded.ok() ? "not a readable image" : decoded.error};
        }
        // The header's size is known without decoding: wait for room first.
        const MemoryGate::Ticket admitted =
            options.memory ? options.memory->admit(jobMemory(source.width, source.height))
                           : MemoryGate::Ticket();
        if (options.keepDeep && savesDeep(source, type)) {
            return written(saveDeepPhoto(photo, output, type, source, settings.engine,
                                         settings.record,
                                         {.jpegQuality = options.quality,
                                          .replaceExisting = options.overwrite}),
                           output, "");
        }
        DecodeResult decoded = decodePicture(photo, source.metaInfoDict->orientation());
        if (!decoded.ok()) {
            return {false, decoded.error};
        }
        std::string error;
        const PictureRef picture =
            enhanceAndAdjust(std::move(decoded.picture), settings.engine, settings.record, &error);
        if (!picture) {
            return {false, error};
        }
        return written(saveEnhancedImage(
                           picture, output, type, source,
                           {.jpegQuality = options.quality, .replaceExisting = options.overwrite}),
                       output, "");
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory for this photo"};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace lumivo::cli
