// Where each photo of a lumivo-cli run is written, and in which format.
#pragma once

#include "cli/CliOptions.h"

#include <string>
#include <vector>

namespace lumivo::cli {

struct PlannedPhoto {
    std::string photo;  // the path as given
    std::string output; // the output path
    std::string type;   // "jpeg", "png", "tiff", "bmp" or "gif"
    std::string error;  // why the photo cannot be processed; empty when it can
};

// The writer's type for a format name or file extension (any case; "jpg"
// and "tif" included); "" when it names none of the five formats.
std::string outputTypeFor(const std::string& nameOrExtension);

// One entry per photo, in order. With -o the format comes from -f or the
// file's extension (UsageError when neither names a format); with -d the name
// is the photo's name with the format's extension, the format -f or the
// photo's own when it is one of the five, else JPEG. A photo is refused up
// front when it does not exist or is not a file, when its output would be the
// photo itself, another photo of the run or the settings file (compared as
// files, not as spellings: engine/OutputTarget.h), when something other than
// a regular file is at the output, when its output exists and --overwrite is
// not given, or when an earlier photo of the run writes the same output.
std::variant<std::vector<PlannedPhoto>, UsageError> planOutputs(const CliOptions& options);

} // namespace lumivo::cli
