// Writing an engine result without ever leaving a half-written file behind.
#pragma once

#include <opencv2/core.hpp>
#include <string>

namespace lumivo {

// Encodes `picture` into a new file beside `path` (format from the path's
// extension) and renames it over `path` once complete. Returns false, with
// `path` untouched and no stray file left, when encoding or renaming fails,
// including when no encoder knows the extension. Never throws.
bool writePictureReplacing(const std::string& path, const cv::Mat& picture) noexcept;

} // namespace lumivo
