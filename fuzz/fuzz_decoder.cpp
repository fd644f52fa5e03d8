// Fuzz target: any bytes as a photo file, opened as the command-line tool
// does: the file's properties and metadata, then decoding it upright.
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input lives in an in-memory file, named by its /proc path.
int memoryFile() {
    static const int fd = ::memfd_create("photo", MFD_CLOEXEC);
    return fd;
}

// Decoding a picture the header says is big costs memory, not coverage.
constexpr long long kMostDecodedPixels = 4'000'000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memoryFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const lumivo::PhotoFile file(path);
    if (file.metaInfoDict && file.width * file.height <= kMostDecodedPixels) {
        const lumivo::DecodeResult decoded =
            lumivo::decodePicture(path, file.metaInfoDict->orientation());
        if (decoded.ok() && decoded.picture->pixelWidth() <= 0) {
            __builtin_trap(); // a decoded picture always has pixels
        }
    }
    return 0;
}
