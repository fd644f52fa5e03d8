/*
 * Lets libtiff read from and write to memory instead of a file, and turns its error reports into a
 * flag and one message kept per stream. open registers the static callbacks with this object as
 * their handle, so libtiff's reads, writes and seeks all move the same position over either the
 * input view or the output buffer. A non-null output_ marks a stream opened for writing. Errors
 * from the handlers and from open itself end in fail, and callers check the flag as well as
 * libtiff's return values.
 */
#include "imagefiles/codecs/TiffStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace lumivo::codecs::tiff {

int TiffStream::onError(TIFF*, void* self, const char* /*module*/, const char* format,
                        va_list args) {
    auto* stream = static_cast<TiffStream*>(self);
    // Later errors are often consequences of the first, so they are not even formatted. Text
    // beyond 511 characters is cut off.
    if (!stream->failed_) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        stream->fail(text);
    }
    return 1; // handled: libtiff's process-wide handler (stderr) is not called
}

// A nonzero result marks the warning as handled; it is dropped and does not make the stream fail.
int TiffStream::onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

void TiffStream::fail(const std::string& message) {
    if (failed_) {
        return;
    }
    failed_ = true;
    // Keeps the first line only; without a line break, find returns npos and the whole message is
    // kept.
    firstError_ = message.substr(0, message.find('\n'));
}

tmsize_t TiffStream::read(thandle_t handle, void* buffer, tmsize_t size) {
    auto* self = static_cast<TiffStream*>(handle);
    // A stream being written is readable too, from what it has written so far.
    const ByteView data = self->output_ != nullptr ? ByteView(*self->output_) : self->input_;
    if (size < 0 || self->position_ >= data.size()) {
        return 0;
    }
    // Near the end fewer bytes are returned than asked for: with 10 left, a request for 64 yields
    // 10.
    const auto count = static_cast<tmsize_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), data.size() - self->position_));
    std::memcpy(buffer, data.data() + self->position_, static_cast<std::size_t>(count));
    self->position_ += static_cast<std::uint64_t>(count);
    return count;
}

tmsize_t TiffStream::write(thandle_t handle, void* buffer, tmsize_t size) {
    auto* self = static_cast<TiffStream*>(handle);
    // A stream opened for reading has no output and refuses writes.
    if (self->output_ == nullptr || size < 0) {
        return -1;
    }
    Bytes& out = *self->output_;
    const std::uint64_t end = self->position_ + static_cast<std::uint64_t>(size);
    // Grows only when the write passes the end; going back to patch earlier bytes keeps the size.
    // At position 100 in 60 bytes, writing 20 grows the buffer to 120.
    if (end > out.size()) {
        out.resize(end); // may throw bad_alloc: caught by the writer
    }
    std::memcpy(out.data() + self->position_, buffer, static_cast<std::size_t>(size));
    self->position_ = end;
    return size;
}

toff_t TiffStream::seek(thandle_t handle, toff_t offset, int whence) {
    auto* self = static_cast<TiffStream*>(handle);
    const std::uint64_t length =
        self->output_ != nullptr ? self->output_->size() : self->input_.size();
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) {
        base = self->position_;
    } else if (whence == SEEK_END) {
        base = length;
    }
    // Reading never goes past the end; writing may, the gap is filled on write.
    const std::uint64_t target = base + offset;
    // Seeking exactly to the end is allowed; a read there returns 0.
    if (self->output_ == nullptr && target > length) {
        return static_cast<toff_t>(-1);
    }
    self->position_ = target;
    return target;
}

toff_t TiffStream::size(thandle_t handle) {
    auto* self = static_cast<TiffStream*>(handle);
    return self->output_ != nullptr ? self->output_->size() : self->input_.size();
}

// Reading: libtiff takes strips straight from the bytes instead of copying
// them into its own buffers first.
int TiffStream::map(thandle_t handle, void** base, toff_t* size) {
    auto* self = static_cast<TiffStream*>(handle);
    // Returning 0 makes libtiff use the read callback instead. The output buffer could not be
    // mapped, as growing it may move its bytes.
    if (self->output_ != nullptr) {
        return 0;
    }
    *base = const_cast<std::uint8_t*>(self->input_.data()); // libtiff only reads a mapped file
    *size = self->input_.size();
    return 1;
}

bool TiffStream::open(const char* mode) {
    std::unique_ptr<TIFFOpenOptions, decltype([](TIFFOpenOptions* o) { TIFFOpenOptionsFree(o); })>
        options(TIFFOpenOptionsAlloc());
    if (!options) {
        fail("not enough memory");
        return false;
    }
    // Handlers are set per handle, so streams do not share error state. `this` is kept by libtiff,
    // so the object must stay at its address while the TIFF is open.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffStream::onError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffStream::onWarning, this);
    tiff_.reset(TIFFClientOpenExt("photo", mode, this, &TiffStream::read, &TiffStream::write,
                                  &TiffStream::seek, &TiffStream::closeFile, &TiffStream::size,
                                  &TiffStream::map, &TiffStream::unmap, options.get()));
    if (!tiff_) {
        // Has an effect only if libtiff reported nothing itself, since fail keeps the first
        // message.
        fail("not a TIFF file libtiff can open");
        return false;
    }
    // An error reported while opening counts as failure even when libtiff returned a handle.
    return !failed_;
}

bool TiffStream::openForReading(ByteView file) {
    // Only a view is kept: the file's bytes must stay alive and unchanged while the stream is in
    // use.
    input_ = file;
    output_ = nullptr;
    position_ = 0;
    return open("r");
}

bool TiffStream::openForWriting(Bytes& out, bool big) {
    // Earlier content is discarded. The buffer is filled through a pointer, so it must outlive the
    // open stream.
    out.clear();
    output_ = &out;
    position_ = 0;
    // "w8" makes libtiff write a BigTIFF with 64-bit offsets.
    return open(big ? "w8" : "w");
}

bool TiffStream::close() {
    // Closing makes libtiff write what is still pending, such as the directory, through the
    // callbacks. The flag is therefore read afterwards; a writer that skips this check could miss
    // a late failure.
    tiff_.reset();
    return !failed_;
}

} // namespace lumivo::codecs::tiff
