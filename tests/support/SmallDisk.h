// A small, nearly full disk for tests of what happens when writing runs out of
// space: a tmpfs of a few pages mounted for the test's lifetime. Mounting
// needs root; where it is not allowed, available() is false and reason() says
// why, and the tests skip.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace lumivo::testing_support {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t kilobytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumivo-small-disk-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            reason_ = std::string("cannot make a mount point: ") + std::strerror(errno);
            return;
        }
        path_ = buffer.data();
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (::mount("lumivo-test", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("cannot mount a small tmpfs here (needs root): ") +
                      std::strerror(errno);
            ::rmdir(path_.c_str());
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
            ::rmdir(path_.c_str());
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }

    // Makes the disk read-only; false when that is not allowed.
    bool makeReadOnly() const {
        return ::mount("lumivo-test", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const std::string& reason() const { return reason_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    // Fills the disk with a file of zeros until it has at most about `leftKilobytes` free.
    void fillLeaving(std::size_t leftKilobytes) const {
        std::ofstream filler(file("filler"), std::ios::binary);
        const std::vector<char> block(1024, '\0');
        while (free() > leftKilobytes * 1024 + 1024 && filler.write(block.data(), 1024)) {
            filler.flush();
        }
    }

    std::size_t free() const {
        std::error_code ec;
        return static_cast<std::size_t>(std::filesystem::space(path_, ec).available);
    }

    // The names in the disk's root, filler left out.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            const std::string name = entry.path().filename().string();
            if (name != "filler") {
                all.push_back(name);
            }
        }
        return all;
    }

private:
    std::string path_;
    std::string reason_;
    bool mounted_ = false;
};

} // namespace lumivo::testing_support
