#include "imagefiles/PhotoLoad.h"

#include "imagefiles/PhotoInput.h"

namespace lumivo {

LoadedPhoto loadPhoto(const std::string& path) {
    LoadedPhoto loaded;
    OpenedPhoto opened = openPhotoInput(path);
    if (!opened.ok()) {
        loaded.decoded = {nullptr, opened.error};
        return loaded;
    }
    const ImageMetadataRef metadata = readImageMetadata(path, opened);
    const int width = opened.header.width;
    const int height = opened.header.height;
    loaded.decoded = decodeOpenedPhoto(opened, metadata ? metadata->orientation() : 1);
    if (loaded.decoded.ok()) {
        loaded.record =
            std::make_shared<PhotoFile>(PhotoFile::describing(path, width, height, metadata));
    }
    return loaded;
}

} // namespace lumivo
