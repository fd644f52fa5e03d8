// Small pictures for the engine tests, written to a private scratch folder.
#pragma once

#include "tests/support/TempFolder.h"

#include <filesystem>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace lumivo::testing {

// A scratch folder removed with everything in it when the object goes away.
class ScratchFolder : public test::TempFolder {
public:
    ScratchFolder() : TempFolder("lumivo-engine-test") {}

    using TempFolder::path;
    std::filesystem::path path(const std::string& name) const { return path() / name; }
};

struct TestPicture {
    std::string name; // file name, with the extension it is stored under
    cv::Mat pixels;   // as written (imwrite's channel order and depth)
};

// Names the picture in test output.
void PrintTo(const TestPicture& picture, std::ostream* out);

// A photo-like colour picture: the bundled benchmark photo scaled down.
cv::Mat photoCrop(int width, int height);

// The whole set used to compare the engine with the line-by-line version:
// colour, grey, alpha, 16-bit, floating-point, black, a black patch, a dark-blue shadow, 1x1,
// thin strips both ways, pictures taller and wider than one processing band,
// and a PNG stored under a ".jpg" name.
std::vector<TestPicture> referencePictureSet();

// Writes the picture as PNG data (TIFF for floating-point samples) to `path`,
// whatever its extension says.
void writePng(const std::filesystem::path& path, const cv::Mat& pixels);

// The bytes of a file; empty when it does not exist.
std::string fileBytes(const std::filesystem::path& path);

} // namespace lumivo::testing
