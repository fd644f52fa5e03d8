// The command line of lumivo-cli, parsed into options.
#pragma once

#include "cli/Shard.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lumivo::cli {

struct CliOptions {
    std::vector<std::string> photos;
    std::string outputFile;       // -o
    std::string outputDir;        // -d
    std::string format;           // -f, as given (lower case); "" for the default
    float quality = 0.9f;         // -q
    std::optional<float> amount;  // --amount
    std::optional<bool> colour;   // --color / --no-color
    std::optional<bool> contrast; // --contrast / --no-contrast
    bool noEnhance = false;       // --no-enhance
    std::string settingsFile;     // --settings
    std::vector<std::pair<std::string, std::string>> sets; // --set KEY=VALUE, in order
    int jobs = 1;                                          // -j
    bool overwrite = false;                                // --overwrite
    int depth = 16; // --depth: 16 keeps a deep photo's bits where the output holds them
    std::vector<std::string> filesFrom; // --files-from lists, in order ("-": standard input)
    bool nulSeparated = false;          // -0: the lists are NUL-separated
    bool recursive = false;             // -r: folders stand for the photos in their trees
    bool skipExisting = false;          // --skip-existing
    std::string reportFile;             // --report
    std::optional<ShardSpec> shard;     // --shard K/N
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
    std::string message;
};

// The usage error of -o with more than one photo.
inline constexpr const char* kOneOutputForOnePhoto = "-o writes one photo; use -d DIR for several";

using ParseResult = std::variant<CliOptions, ShowHelp, ShowVersion, UsageError>;

// Parses the arguments after the program name. At least one photo or one
// --files-from list must be given; how many photos a run has is known only
// once the lists are read and the folders walked (cli/PhotoList.h). Options and photos may be
// mixed; "--" ends the options. Values go in the next argument or after "="
// for the long forms ("--amount=30"), and right after a short option ("-j4").
ParseResult parseArguments(const std::vector<std::string>& args);

// The options part of the --help text, made from the option table.
std::string optionsHelp();
// The values of the panel after a photo load that the help names, e.g.
// "amount 15, colour on, contrast off, vignette size 20".
std::string loadValuesHelp();

// The formats -f accepts and the file extensions that name them.
bool isOutputFormatName(const std::string& name);

} // namespace lumivo::cli
