// A photo file's bytes, mapped read-only into memory for the readers.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <streambuf>
#include <string>

namespace lumivo {

class MappedFile {
public:
    MappedFile() = default;
    // Maps the regular file at `path`; check error().
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Why the file could not be mapped ("no such file", "permission denied",
    // "is a folder, not a photo", ...); empty when it is mapped.
    const std::string& error() const { return error_; }
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    long long size() const { return static_cast<long long>(size_); }

private:
    void release() noexcept;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string error_;
};

// Bytes in memory read as a stream (seeking included), without a copy: for
// readers that take a stream, on a file already mapped. The bytes must
// outlive the stream.
class MappedBytesStream : public std::istream {
public:
    explicit MappedBytesStream(std::span<const std::uint8_t> bytes);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::span<const std::uint8_t> bytes);

    protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                         std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    };
    Buffer buffer_;
};

// The reason for an errno from opening a photo, as messages show it.
std::string openFailureReason(int error);

} // namespace lumivo
