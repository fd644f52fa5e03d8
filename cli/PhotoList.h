// The photos of a lumivo-cli run: those on the command line, those read from
// --files-from lists, and with -r those in the trees of the folders among them.
#pragma once

#include "cli/CliOptions.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumivo::cli {

struct PhotoSource {
    std::string path;      // as given, or the folder as given joined with the path inside it
    std::string subfolder; // for a photo found in a folder: its folder relative to that folder
    std::string error;     // why the entry is not a photo (a folder that cannot be read); or ""
};

// The entries of a list: split at `separator`, empty entries dropped. Nothing
// else is changed: spaces, quotes and backslashes are part of the names.
std::vector<std::string> splitList(std::string_view bytes, char separator);

// Every photo in the tree under `folder` (by the photo extensions Lumivo
// reads), sorted by path. Symbolic links to files are followed, those to
// folders are not (a link loop cannot make the walk endless). A folder that
// cannot be read becomes an entry with its error. `outputFolder`, when it
// lies inside the tree, is left out so that a run never takes its own
// outputs for photos.
std::vector<PhotoSource> photosInTree(const std::string& folder, const std::string& outputFolder);

// The photos of the run in order: the command line's, then each list's.
// `input` is the standard input (for a list named "-"). A list that cannot be
// read is a usage error; so is -o with other than one photo.
std::variant<std::vector<PhotoSource>, UsageError> gatherPhotos(const CliOptions& options,
                                                                std::FILE* input);

// The photos of `sources` that belong to `shard`, in order.
std::vector<PhotoSource> keepShard(std::vector<PhotoSource> sources, const ShardSpec& shard);

} // namespace lumivo::cli
