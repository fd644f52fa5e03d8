#include "engine/PictureWriter.h"

#include "files/AtomicFile.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace lumivo {

bool writePictureReplacing(const std::string& path, const cv::Mat& picture) noexcept {
    try {
        const std::filesystem::path target(path);
        if (target.filename().empty() || !target.has_extension())
            return false;
        // Encoded in memory, then written through the checked atomic writer.
        std::vector<unsigned char> file;
        if (!cv::imencode(target.extension().string(), picture, file))
            return false;
        return writeFileAtomically(
                   path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))
            .empty();
    } catch (...) {
        return false;
    }
}

} // namespace lumivo
