#include "cli/PhotoJob.h"

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/BufferPool.h"
#include "pipeline/DeepEnhance.h"
#include "pipeline/EnhanceSteps.h"

namespace lumivo::cli {

namespace {

// Bits per sample of the photo as its metadata dictionary states them.
int photoDepth(const PhotoFile& source) {
    const MetadataValue* depth = source.metaInfoDict->find("Depth");
    const std::optional<std::int64_t> bits = depth ? depth->toInteger() : std::nullopt;
    return bits ? static_cast<int>(*bits) : 8;
}

bool formatHoldsDeep(const std::string& type) {
    const SaveFormat* format = saveFormatNamed(type);
    return format && format->mostBits == 16;
}

JobOutcome written(const WriteResult& result, const std::string& output, std::string note) {
    if (!result.ok) {
        return {false, "cannot write " + output + ": " + result.error};
    }
    if (!result.note.empty()) {
        note += (note.empty() ? "" : "; ") + result.note;
    }
    return {true, "", std::move(note)};
}

// The high-bit way: 16 bits from the decoder to the writer.
JobOutcome enhanceDeep(const std::string& photo, const std::string& output, const std::string& type,
                       const PhotoFile& source, const RunSettings& settings,
                       const JobOptions& options) {
    DeepDecodeResult decoded = decodeDeepPicture(photo, source.metaInfoDict->orientation());
    if (!decoded.ok()) {
        return {false, decoded.error};
    }
    std::string error;
    const cv::Mat pixels =
        enhanceAndAdjust16(std::move(decoded.pixels), settings.engine, settings.record, &error);
    if (pixels.empty()) {
        return {false, error};
    }
    // The adjustments' float buffers stay in the pool for the next render; an export has
    // none, and the writer needs the room.
    BufferPool::shared().releaseFree();
    return written(
        saveEnhancedImage16(pixels, output, type, source,
                            {.jpegQuality = options.quality, .replaceExisting = options.overwrite}),
        output, "");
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
        if (options.keepDeep && photoDepth(source) > 8 && formatHoldsDeep(type)) {
            return enhanceDeep(photo, output, type, source, settings, options);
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
