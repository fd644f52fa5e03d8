// A libtiff handle over bytes in memory, with libtiff's messages kept per
// handle (several photos are read at once on different threads) instead of
// printed.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tiffio.h>

namespace lumivo::codecs::tiff {

class TiffStream {
public:
    TiffStream() = default;
    TiffStream(const TiffStream&) = delete;
    TiffStream& operator=(const TiffStream&) = delete;
    ~TiffStream() = default;

    // Opens `file` for reading; false (with failure() set) when libtiff
    // cannot read its header and first directory.
    bool openForReading(ByteView file);

    // Opens `out` (emptied) for writing a classic TIFF, or a BigTIFF when
    // `big`; the file is complete after close().
    bool openForWriting(Bytes& out, bool big);

    TIFF* get() const { return tiff_.get(); }

    // Writes the directory of a written file and closes the handle; false
    // when that failed.
    bool close();

    // True once libtiff has reported an error on this handle.
    bool failed() const { return failed_; }
    // The first line of libtiff's first error; "" when none.
    const std::string& firstError() const { return firstError_; }
    // Notes a failure libtiff reported only through a return value.
    void fail(const std::string& message);

private:
    struct Closer {
        void operator()(TIFF* tiff) const { TIFFClose(tiff); }
    };

    static int onError(TIFF*, void* self, const char* module, const char* format, va_list args);
    static int onWarning(TIFF*, void*, const char*, const char*, va_list);
    static tmsize_t read(thandle_t self, void* buffer, tmsize_t size);
    static tmsize_t write(thandle_t self, void* buffer, tmsize_t size);
    static toff_t seek(thandle_t self, toff_t offset, int whence);
    static int closeFile(thandle_t) { return 0; }
    static toff_t size(thandle_t self);
    static int map(thandle_t self, void** base, toff_t* size);
    static void unmap(thandle_t, void*, toff_t) {}

    bool open(const char* mode);

    ByteView input_;
    Bytes* output_ = nullptr;
    std::uint64_t position_ = 0;
    bool failed_ = false;
    std::string firstError_;
    // Last, so that it is closed (writing the directory) while the rest lives.
    std::unique_ptr<TIFF, Closer> tiff_;
};

} // namespace lumivo::codecs::tiff
