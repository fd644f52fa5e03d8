#include "imagefiles/PhotoLoad.h"

#include "imagefiles/PhotoInput.h"

namespace lumivo {

PhotoSource::PhotoSource(const std::string& path)
    : opened_(std::make_unique<OpenedPhoto>(openPhotoInput(path))) {
    if (!opened_->ok()) {
        error_ = opened_->error.empty() ? std::string("not a readable image") : opened_->error;
        record_ = PhotoFile::describing(path, 0, 0, nullptr);
        return;
    }
    record_ = PhotoFile::describing(path, opened_->header.width, opened_->header.height,
                                    readImageMetadata(*opened_));
}

PhotoSource::~PhotoSource() = default;
PhotoSource::PhotoSource(PhotoSource&&) noexcept = default;
PhotoSource& PhotoSource::operator=(PhotoSource&&) noexcept = default;

int PhotoSource::orientation() const {
    return record_.metaInfoDict ? record_.metaInfoDict->orientation() : 1;
}

DecodeResult PhotoSource::decodeUpright() {
    if (!ok()) {
        return {nullptr, error_};
    }
    return decodeOpenedPhoto(*opened_, orientation());
}

DeepDecodeResult PhotoSource::decodeDeepUpright() {
    if (!ok()) {
        return {{}, error_};
    }
    return decodeDeepOpenedPhoto(*opened_, orientation());
}

LoadedPhoto loadPhoto(const std::string& path) {
    LoadedPhoto loaded;
    PhotoSource source(path);
    loaded.decoded = source.decodeUpright();
    if (loaded.decoded.ok()) {
        loaded.record = std::make_shared<PhotoFile>(source.record());
    }
    return loaded;
}

} // namespace lumivo
