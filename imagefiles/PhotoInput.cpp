#include "imagefiles/PhotoInput.h"

#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoFormats.h"

#include <exception>

namespace lumivo {

OpenedPhoto openPhotoInput(const std::string& path) {
    OpenedPhoto opened;
    opened.file = MappedFile(path);
    if (!opened.file.error().empty()) {
        opened.error = opened.file.error();
        return opened;
    }
    opened.fileBytes = opened.file.size();
    const codecs::ByteView bytes = opened.file.bytes();

    const std::string extension = pathExtension(path);
    const PhotoFormat* named = photoFormatForExtension(extension);
    // A camera RAW file is recognised by its extension alone; a DNG or a
    // misnamed photo whose bytes carry another format's signature is read as that.
    const codecs::Reader* reader = codecs::readerForContent(bytes);
    if (!reader && named && named->name == "raw") {
        reader = codecs::readerNamed("raw");
    }
    if (!reader) {
        const std::string other = unsupportedFormatForExtension(extension);
        opened.error = !other.empty() && !named
                           ? "this picture format is not supported (" + other + ")"
                           : std::string("not a readable image (unknown format)");
        return opened;
    }
    try {
        opened.header = reader->decode(bytes, false);
    } catch (const std::exception& e) {
        opened.header.error = std::string("damaged image data (") + e.what() + ")";
    }
    if (!opened.header.ok()) {
        opened.error = opened.header.error;
        return opened;
    }
    if (opened.header.width <= 0 || opened.header.height <= 0) {
        opened.error = "not a still image with pixels";
        return opened;
    }
    opened.reader = reader;
    return opened;
}

} // namespace lumivo
