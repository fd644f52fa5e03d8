/*
 * Maps a regular file read-only into memory and presents bytes in memory as a seekable input
 * stream. Opening, checking and mapping all happen in the constructor, which reports failure
 * through error_ rather than by throwing. The mapping has one owner: moves hand it over, and
 * release() unmaps it. The stream reads straight from the bytes it is given, so a mapping must
 * stay alive as long as a stream over it.
 */
#include "imagefiles/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lumivo {

std::string openFailureReason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "permission denied";
    case ENOENT:
        return "no such file";
    case ENAMETOOLONG:
        return "the path is too long for the system to open";
    case ELOOP:
        return "its path runs into a loop of symbolic links";
    case ENOTDIR:
        return "a folder in the path is not a folder";
    default:
        return std::string("cannot be read: ") + std::strerror(error);
    }
}

MappedFile::MappedFile(const std::string& path) {
    // Non-blocking, so that a named pipe is refused below instead of waiting
    // for a writer; a regular file reads the same either way.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error_ = openFailureReason(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is read before close(), which may overwrite it.
        error_ = openFailureReason(errno);
        ::close(fd);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? "is a folder, not a photo" : "is not a regular file";
        ::close(fd);
        return;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of 0, so an empty file is left unmapped, with no bytes and no error.
    if (size_ > 0) {
        void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            error_ = openFailureReason(errno);
            size_ = 0;
        } else {
            data_ = static_cast<const std::uint8_t*>(data);
            // The mapping outlives the descriptor, which is closed below in either case.
            mapped_ = true;
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    release();
}

// The source is left with mapped_ false, so its destructor does not unmap the bytes now owned
// here.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)), error_(std::move(other.error_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this check, a self-move would unmap the bytes it is meant to keep.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        error_ = std::move(other.error_);
    }
    return *this;
}

void MappedFile::release() noexcept {
    if (mapped_) {
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

MappedBytesStream::Buffer::Buffer(std::span<const std::uint8_t> bytes) {
    // The stream only reads: the pointers are const in all but type.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    // The get area spans all the bytes, so the inherited underflow() reports end of file once they
    // are used up.
    setg(begin, begin, begin + bytes.size());
}

MappedBytesStream::Buffer::pos_type
MappedBytesStream::Buffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                   std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0) {
        return pos_type(off_type(-1));
    }
    const off_type size = egptr() - eback();
    const off_type base = from == std::ios_base::beg   ? 0
                          : from == std::ios_base::cur ? gptr() - eback()
                                                       : size;
    // With 100 bytes, an offset of -10 from the end gives 90. A target of 100 is valid and means
    // end of file; 101 fails and leaves the position unchanged.
    const off_type target = base + offset;
    if (target < 0 || target > size) {
        return pos_type(off_type(-1));
    }
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MappedBytesStream::Buffer::pos_type
MappedBytesStream::Buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

MappedBytesStream::MappedBytesStream(std::span<const std::uint8_t> bytes)
    : std::istream(nullptr), buffer_(bytes) {
    // The base is constructed before buffer_, so it starts with a null buffer, which sets badbit;
    // rdbuf() attaches the real one and clears that state.
    rdbuf(&buffer_);
}

} // namespace lumivo
