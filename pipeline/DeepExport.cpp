#include "pipeline/DeepExport.h"

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFormats.h"
#include "pipeline/BufferPool.h"
#include "pipeline/DeepEnhance.h"

#include <new>
#include <opencv2/core.hpp>
#include <utility>

namespace lumivo {

int photoBitsPerSample(const PhotoFile& source) {
    if (!source.metaInfoDict) {
        return 8;
    }
    const MetadataValue* depth = source.metaInfoDict->find("Depth");
    const std::optional<std::int64_t> bits = depth ? depth->toInteger() : std::nullopt;
    return bits ? static_cast<int>(*bits) : 8;
}

bool formatHoldsDeep(const std::string& type) {
    const SaveFormat* format = saveFormatNamed(type);
    return format && format->mostBits == 16;
}

bool savesDeep(const PhotoFile& source, const std::string& type) {
    return photoBitsPerSample(source) > 8 && formatHoldsDeep(type);
}

namespace {

// Enhances and writes what `decode` gives (the photo with 16 bits).
template <typename Decode>
WriteResult saveDeepDecoded(Decode&& decode, const std::string& output, const std::string& type,
                            const PhotoFile& source, const EngineSwitches& switches,
                            const SettingObject& record, const ImageWriteOptions& options) {
    try {
        DeepDecodeResult decoded = decode();
        if (!decoded.ok()) {
            return {false, decoded.error};
        }
        std::string error;
        const cv::Mat pixels =
            enhanceAndAdjust16(std::move(decoded.pixels), switches, record, &error);
        if (pixels.empty()) {
            return {false, error.empty() ? "the enhancement gave no picture" : error};
        }
        // The adjustments' float buffers stay in the pool for the next render; the
        // writer needs the room more.
        BufferPool::shared().releaseFree();
        return saveEnhancedImage16(pixels, output, type, source, options);
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory to save the photo with 16 bits"};
    } catch (const cv::Exception& e) {
        return {false, std::string("the photo could not be processed: ") + e.what()};
    }
}

} // namespace

WriteResult saveDeepPhoto(const std::string& photo, const std::string& output,
                          const std::string& type, const PhotoFile& source,
                          const EngineSwitches& switches, const SettingObject& record,
                          const ImageWriteOptions& options) {
    const int orientation = source.metaInfoDict ? source.metaInfoDict->orientation() : 1;
    return saveDeepDecoded([&] { return decodeDeepPicture(photo, orientation); }, output, type,
                           source, switches, record, options);
}

WriteResult saveOpenedDeepPhoto(PhotoSource& photo, const std::string& output,
                                const std::string& type, const EngineSwitches& switches,
                                const SettingObject& record, const ImageWriteOptions& options) {
    return saveDeepDecoded([&] { return photo.decodeDeepUpright(); }, output, type, photo.record(),
                           switches, record, options);
}

} // namespace lumivo
