#include "cli/PhotoJob.h"

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/EnhanceSteps.h"

namespace lumivo::cli {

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
        const WriteResult written = saveEnhancedImage(
            picture, output, type, source,
            {.jpegQuality = options.quality, .replaceExisting = options.overwrite});
        if (!written.ok) {
            return {false, "cannot write " + output + ": " + written.error};
        }
        return {true, "", written.note};
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory for this photo"};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace lumivo::cli
