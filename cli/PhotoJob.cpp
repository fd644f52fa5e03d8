#include "cli/PhotoJob.h"

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/TemporaryImageFile.h"
#include "pipeline/CustomEnhance.h"
#include "pipeline/EngineRun.h"
#include "platform/TempDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lumivo::cli {

namespace {

// A folder of its own for one photo's engine files inside the private
// temporary directory, so that parallel jobs and other processes never share
// a name. Removed with everything in it when the job ends.
class JobFolder {
public:
    JobFolder() {
        std::string pattern = temporaryDirectory() + "cli-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            error_ = std::string("cannot create a temporary folder: ") + std::strerror(errno);
        } else {
            path_ = buffer.data();
        }
    }
    ~JobFolder() {
        if (!path_.empty()) {
            deleteFileAtPath(path_);
        }
    }
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

} // namespace

JobOutcome enhancePhoto(const std::string& photo, const std::string& output,
                        const std::string& type, const RunSettings& settings,
                        const JobOptions& options) {
    try {
        const PhotoFile source(photo);
        if (!source.metaInfoDict) {
            // Tell why: decoding reports what is wrong with the file.
            const DecodeResult decoded = decodePicture(photo, 1);
            return {false, decoded.ok() ? "not a readable image" : decoded.error};
        }
        DecodeResult decoded = decodePicture(photo, source.metaInfoDict->orientation());
        if (!decoded.ok()) {
            return {false, decoded.error};
        }
        PictureRef picture = std::move(decoded.picture);

        if (settings.engine.hdr || settings.engine.contrast) {
            JobFolder folder;
            if (!folder.error().empty()) {
                return {false, folder.error()};
            }
            std::string error;
            picture = getHDROfImage(std::move(picture), source.fileName, settings.engine,
                                    folder.path(), &error);
            if (!picture) {
                return {false, error};
            }
        }

        picture = customEnhanceImageWithPresetObject(picture, settings.record);
        if (!picture) {
            return {false, "the adjustments gave no picture"};
        }
        const WriteResult written = saveEnhancedImage(
            picture, output, type, source,
            {.jpegQuality = options.quality, .replaceExisting = options.overwrite});
        if (!written.ok) {
            return {false, "cannot write " + output + ": " + written.error};
        }
        return {true, ""};
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory for this photo"};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace lumivo::cli
