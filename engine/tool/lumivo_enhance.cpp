// lumivo-enhance [-d OUTDIR] PHOTO...
// Runs both enhancement steps (HDR with clip limit 1 on all Lab planes, then
// the retinex contrast enhancement) on each photo and writes
// OUTDIR/<photo name without extension>_enhanced.png.
#include "engine/AtomicFile.h"
#include "engine/enhance.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: lumivo-enhance [-d OUTDIR] PHOTO...\n";
    return 2;
}

// Identity of the file now at `path`, to tell whether a step replaced it.
bool fileIdentity(const fs::path& path, ino_t& inode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    inode = st.st_ino;
    return true;
}

// Runs both steps from `photo` into `work`; false when either step failed.
bool enhanceInto(const fs::path& photo, const fs::path& work) {
    applyHDRalgoUsingOpenCv(photo.c_str(), work.c_str(), 1, 1);
    ino_t afterHdr = 0;
    if (!fileIdentity(work, afterHdr))
        return false;
    applySlrmsr(work.c_str(), work.c_str(), 0);
    ino_t afterContrast = 0;
    return fileIdentity(work, afterContrast) && afterContrast != afterHdr;
}

// Puts the finished `work` file in place of `target` through the atomic
// writer, so that a replaced result keeps its mode like every file Lumivo
// writes.
bool moveInto(const fs::path& work, const fs::path& target) {
    std::ifstream in(work, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && !bytes.empty() &&
           lumivo::writeFileAtomically(target.string(), bytes).empty();
}

// Enhances one photo into `target`; false when the photo could not be read
// or the result could not be written. `target` is only replaced on success.
bool enhance(const fs::path& photo, const fs::path& target) {
    // Work on a private name beside the target so a failure never leaves a
    // stale or partial result under the target's name.
    std::string workName(".");
    workName += target.stem().string();
    workName += ".work.png";
    const fs::path work = target.parent_path() / workName;
    std::error_code ignored;
    fs::remove(work, ignored);
    const int slot = lumivo::trackForSignalCleanup(work.string());
    const bool ok = enhanceInto(photo, work) && moveInto(work, target);
    fs::remove(work, ignored);
    if (slot >= 0)
        lumivo::untrackOnSignal(slot);
    return ok;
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

    int failures = 0;
    for (const std::string& photo : photos) {
        const fs::path target = outdir / (fs::path(photo).stem().string() + "_enhanced.png");
        if (enhance(photo, target)) {
            std::cout << target.string() << std::endl;
        } else {
            std::cerr << "lumivo-enhance: could not enhance " << photo << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
