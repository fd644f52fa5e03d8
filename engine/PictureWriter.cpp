#include "engine/PictureWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivo {

namespace {

// The process's file-creation mask, read without changing it.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

// The permissions a result file gets: those of the file it replaces, or what
// a newly created file would get.
mode_t modeFor(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

} // namespace

bool writePictureReplacing(const std::string& path, const cv::Mat& picture) noexcept {
    try {
        namespace fs = std::filesystem;
        const fs::path target(path);
        if (target.filename().empty())
            return false;
        const std::string extension = target.extension().string();
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::string hidden(".");
        hidden += target.filename().string();
        hidden += ".XXXXXX";
        hidden += extension;
        std::string name = (folder / hidden).string();
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        const int fd = ::mkstemps(buffer.data(), static_cast<int>(extension.size()));
        if (fd < 0)
            return false;
        const std::string temporary(buffer.data());
        const bool prepared = ::fchmod(fd, modeFor(path)) == 0;
        ::close(fd);

        bool written = false;
        if (prepared) {
            try {
                written = cv::imwrite(temporary, picture);
            } catch (...) {
                written = false;
            }
        }
        if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace lumivo
