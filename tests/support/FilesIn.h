// The files of a test data folder in a fixed (sorted) order, so that a failing
// case is named the same way on every run.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace lumivo::test {

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace lumivo::test
