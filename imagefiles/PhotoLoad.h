// Loading a photo: its record and its upright picture, from one opening of
// the file.
#pragma once

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"

#include <memory>
#include <string>

namespace lumivo {

struct OpenedPhoto;

// A photo file opened once: the record PhotoFile(path) gives is read from its
// header and metadata when it is made, and its pixels are decoded later from
// the same opening. Between the two a caller can decide on what the header
// says (room for the picture, the bits to keep) without the file being read
// again.
class PhotoSource {
public:
    explicit PhotoSource(const std::string& path);
    ~PhotoSource();
    PhotoSource(PhotoSource&&) noexcept;
    PhotoSource& operator=(PhotoSource&&) noexcept;
    PhotoSource(const PhotoSource&) = delete;
    PhotoSource& operator=(const PhotoSource&) = delete;

    // Whether the file is a photo the decoder reads.
    bool ok() const { return error_.empty(); }
    // Why it is not (missing, unreadable, not a photo format, damaged header).
    const std::string& error() const { return error_; }
    // As PhotoFile(path): with the size and metadata when ok(), without them otherwise.
    const PhotoFile& record() const { return record_; }

    // The picture as decodePicture gives it, upright by the record's orientation.
    DecodeResult decodeUpright();
    // The same with 16 bits, as decodeDeepPicture gives it.
    DeepDecodeResult decodeDeepUpright();

private:
    int orientation() const;

    std::unique_ptr<OpenedPhoto> opened_;
    PhotoFile record_;
    std::string error_;
};

struct LoadedPhoto {
    DecodeResult decoded;              // the upright picture, or why there is none
    std::shared_ptr<PhotoFile> record; // null when there is no picture
};

// What PhotoFile(path) and decodeUprightPicture(path) give, from one opening
// of the file.
LoadedPhoto loadPhoto(const std::string& path);

} // namespace lumivo
