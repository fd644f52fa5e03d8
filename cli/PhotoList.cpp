#include "cli/PhotoList.h"

#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace lumivo::cli {

namespace {

namespace fs = std::filesystem;

bool isFolder(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode);
}

// Appends all the bytes of an open stream to `bytes`; false (errno set) on a read error.
bool readAll(std::FILE* stream, std::string& bytes) {
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        bytes.append(buffer, got);
        if (got < sizeof buffer) {
            return !std::ferror(stream);
        }
    }
}

std::variant<std::vector<std::string>, UsageError> readList(const std::string& list, char separator,
                                                            std::FILE* input) {
    std::string bytes;
    bool read = false;
    if (list == "-") {
        read = readAll(input, bytes);
    } else {
        struct stat st {};
        if (isFolder(list, &st)) {
            return UsageError{"cannot read the list " + list + ": it is a folder"};
        }
        std::FILE* file = std::fopen(list.c_str(), "rbe");
        if (!file) {
            return UsageError{"cannot read the list " + list + ": " + std::strerror(errno)};
        }
        read = readAll(file, bytes);
        const int error = errno;
        std::fclose(file);
        errno = error;
    }
    if (!read) {
        return UsageError{"cannot read the list " + list + ": " + std::strerror(errno)};
    }
    return splitList(bytes, separator);
}

} // namespace

std::vector<std::string> splitList(std::string_view bytes, char separator) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        if (end > start) {
            entries.emplace_back(bytes.substr(start, end - start));
        }
        start = end + 1;
    }
    return entries;
}

std::vector<PhotoSource> photosInTree(const std::string& folder, const std::string& outputFolder) {
    struct stat output {};
    const bool skipOutput = !outputFolder.empty() && isFolder(outputFolder, &output);
    std::vector<PhotoSource> found;
    std::vector<fs::path> pending = {fs::path()}; // folders to read, relative to `folder`
    while (!pending.empty()) {
        const fs::path relative = pending.back();
        pending.pop_back();
        const fs::path here = fs::path(folder) / relative;
        std::error_code ec;
        fs::directory_iterator it(here, ec);
        if (ec) {
            found.push_back({here.string(), "", "cannot read the folder: " + ec.message()});
            continue;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            const fs::path name = it->path().filename();
            std::error_code typeError;
            if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
                struct stat st {};
                const bool isOutput = skipOutput && ::stat(it->path().c_str(), &st) == 0 &&
                                      st.st_dev == output.st_dev && st.st_ino == output.st_ino;
                if (!isOutput) {
                    pending.push_back(relative / name);
                }
            } else if (isReadableImageExtension(pathExtension(name.string())) &&
                       it->is_regular_file(typeError)) {
                found.push_back({(here / name).string(), relative.string(), ""});
            }
        }
        if (ec) {
            found.push_back({here.string(), "", "cannot read the folder: " + ec.message()});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const PhotoSource& a, const PhotoSource& b) { return a.path < b.path; });
    return found;
}

std::variant<std::vector<PhotoSource>, UsageError> gatherPhotos(const CliOptions& options,
                                                                std::FILE* input) {
    std::vector<std::string> paths = options.photos;
    for (const std::string& list : options.filesFrom) {
        auto entries = readList(list, options.nulSeparated ? '\0' : '\n', input);
        if (const auto* error = std::get_if<UsageError>(&entries)) {
            return *error;
        }
        auto& read = std::get<std::vector<std::string>>(entries);
        paths.insert(paths.end(), std::make_move_iterator(read.begin()),
                     std::make_move_iterator(read.end()));
    }
    std::vector<PhotoSource> sources;
    sources.reserve(paths.size());
    for (std::string& path : paths) {
        struct stat st {};
        if (options.recursive && isFolder(path, &st)) {
            std::vector<PhotoSource> tree = photosInTree(path, options.outputDir);
            sources.insert(sources.end(), std::make_move_iterator(tree.begin()),
                           std::make_move_iterator(tree.end()));
        } else {
            sources.push_back({std::move(path), "", ""});
        }
    }
    if (!options.outputFile.empty() && sources.size() != 1) {
        return UsageError{sources.empty() ? "no photo given" : kOneOutputForOnePhoto};
    }
    return sources;
}

std::vector<PhotoSource> keepShard(std::vector<PhotoSource> sources, const ShardSpec& shard) {
    std::erase_if(sources, [&](const PhotoSource& s) { return !inShard(s.path, shard); });
    return sources;
}

} // namespace lumivo::cli
