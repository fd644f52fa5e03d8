// The one way a codec's work ends when a library or OpenCV throws: the
// exception becomes the reader's refusal or the writer's reason, never an
// escape from the codec.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>
#include <string_view>

namespace lumivo::codecs {

inline constexpr const char* kOutOfMemory = "not enough memory for this picture";

// The first line of a library's message.
std::string firstLine(std::string_view text);

// The reason for the exception being handled (call inside a catch block):
// out of memory, or `prefix` with the exception's first line in brackets.
std::string reasonForCurrentException(std::string_view prefix);

// Runs a reader. A picture is handed back only whole: on a refusal the
// pixels are dropped. `failure` starts the reason an exception gives.
template <class Read>
DecodedPhoto guardedDecode(Read&& read, std::string_view failure = "damaged image data") {
    DecodedPhoto photo;
    try {
        photo = read();
    } catch (...) {
        photo = DecodedPhoto();
        photo.error = reasonForCurrentException(failure);
    }
    if (!photo.ok()) {
        photo.pixels.release();
    }
    return photo;
}

// Runs a writer of `file` ("the WebP file").
template <class Write> std::string guardedEncode(std::string_view file, Write&& write) {
    try {
        return write();
    } catch (...) {
        return reasonForCurrentException("cannot write " + std::string(file));
    }
}

} // namespace lumivo::codecs
