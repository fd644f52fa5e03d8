// lumivo-enhance [-d OUTDIR] PHOTO...
// Runs both enhancement steps (HDR with clip limit 1 on all Lab planes, then
// the retinex contrast enhancement) on each photo and writes
// OUTDIR/<photo name without extension>_enhanced.png.
//
// The steps are the engine's alone, but a photo is read the way lumivo-cli
// reads it (the photo formats only, upright, within the size limit), and the
// outputs follow lumivo-cli's rule (files/OutputTarget.h): never a photo of
// the run, never anything but a regular file, never one file twice. That is
// why the tool sits at the top with lumivo-cli rather than in the engine.
#include "files/AtomicFile.h"
#include "files/OutputTarget.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "pipeline/EngineRun.h"

#include <filesystem>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: lumivo-enhance [-d OUTDIR] PHOTO...\n";
    return 2;
}

// Why the output `target` of `photos[index]` may not be written, or "".
std::string outputProblem(lumivo::OutputTargets& targets, const std::vector<std::string>& photos,
                          std::vector<std::size_t>& claimedBy, std::size_t index,
                          const std::string& target) {
    const lumivo::OutputVerdict verdict = targets.claim(target);
    const std::string output = "the output " + target;
    switch (verdict.problem) {
    case lumivo::OutputProblem::None:
    case lumivo::OutputProblem::Exists:
        claimedBy.push_back(index);
        return "";
    case lumivo::OutputProblem::IsAnInput:
        return verdict.other == index
                   ? output + " would replace the photo itself"
                   : output + " would replace the photo " + photos[verdict.other] + " of this run";
    case lumivo::OutputProblem::AlreadyClaimed:
        return output + " is already written for " + photos[claimedBy[verdict.other]];
    case lumivo::OutputProblem::IsAFolder:
        return output + " is a folder";
    case lumivo::OutputProblem::NotRegular:
        return output + " is not a regular file; only regular files are replaced";
    }
    return "";
}

// Enhances one photo into `target`: "" on success, otherwise why not. The
// target is only replaced by a complete result.
std::string enhance(const std::string& photo, const std::string& target) {
    try {
        const lumivo::PhotoFile source(photo);
        if (!source.metaInfoDict) {
            const lumivo::DecodeResult decoded = lumivo::decodePicture(photo, 1);
            return decoded.ok() ? "not a readable image" : decoded.error;
        }
        lumivo::DecodeResult decoded =
            lumivo::decodePicture(photo, source.metaInfoDict->orientation());
        if (!decoded.ok()) {
            return decoded.error;
        }
        std::string error;
        const lumivo::PictureRef result = lumivo::getHDROfImage(
            std::move(decoded.picture), {.hdr = true, .level = 1, .colour = true, .contrast = true},
            &error);
        if (!result) {
            return error.empty() ? "the engine gave no picture" : error;
        }
        cv::Mat bgr;
        cv::cvtColor(result->pixels(), bgr, cv::COLOR_RGBA2BGR);
        std::vector<uchar> png;
        if (!cv::imencode(".png", bgr, png)) {
            return "cannot encode the result";
        }
        const std::string written = lumivo::writeFileAtomically(
            target, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        return written.empty() ? "" : "cannot write " + target + ": " + written;
    } catch (const std::bad_alloc&) {
        return "not enough memory for this photo";
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

int main(int argc, char** argv) {
    fs::path outdir = ".";
    std::vector<std::string> photos;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-d") {
            if (++i >= argc)
                return usage();
            outdir = argv[i];
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                photos.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else {
            photos.push_back(arg);
        }
    }
    if (photos.empty())
        return usage();

    std::error_code error;
    fs::create_directories(outdir, error);
    if (error) {
        std::cerr << "lumivo-enhance: cannot create " << outdir.string() << ": " << error.message()
                  << "\n";
        return 1;
    }

    lumivo::OutputTargets targets;
    for (const std::string& photo : photos) {
        targets.addInput(photo);
    }
    std::vector<std::size_t> claimedBy;
    int failures = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::string& photo = photos[i];
        const std::string target =
            (outdir / (fs::path(photo).stem().string() + "_enhanced.png")).string();
        std::string problem = outputProblem(targets, photos, claimedBy, i, target);
        if (problem.empty()) {
            problem = enhance(photo, target);
        }
        if (problem.empty()) {
            std::cout << target << std::endl;
        } else {
            std::cerr << "lumivo-enhance: could not enhance " << photo << ": " << problem << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
