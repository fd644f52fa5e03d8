// Where each photo of a lumivo-cli run is written, and in which format.
#pragma once

#include "cli/CliOptions.h"
#include "cli/PhotoList.h"

#include <string>
#include <vector>

namespace lumivo::cli {

struct PlannedPhoto {
    std::string photo;     // the path as given
    std::string output;    // the output path
    std::string type;      // "jpeg", "png", "tiff", "bmp" or "gif"
    std::string error;     // why the photo cannot be processed; empty when it can
    bool skip = false;     // --skip-existing: its output is there already
    bool mirrored = false; // its output folder is made under -d before it is written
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
// files, not as spellings: files/OutputTarget.h), when something other than
// a regular file is at the output, when its output exists and --overwrite is
// not given, or when an earlier photo of the run writes the same output.
//
// With --skip-existing a photo whose output exists (a regular file) is
// planned as skipped instead: outputs are only ever put in place complete
// (files/AtomicFile.h), so a file at the output's name is a finished one.
// A photo found by -r in a subfolder of a folder is written to the same
// subfolder under -d. No output may be the --report file either.
std::variant<std::vector<PlannedPhoto>, UsageError>
planOutputs(const CliOptions& options, const std::vector<PhotoSource>& sources);

// Why the --report file may not be written: it is one of the photos, the
// settings file or a --files-from list (compared as files), a folder or not a
// regular file; or "".
// Outputs are kept off it by planOutputs.
std::string reportFileProblem(const CliOptions& options, const std::vector<PhotoSource>& sources);

// The same for the photos on the command line alone.
std::variant<std::vector<PlannedPhoto>, UsageError> planOutputs(const CliOptions& options);

} // namespace lumivo::cli
