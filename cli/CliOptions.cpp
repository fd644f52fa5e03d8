#include "cli/CliOptions.h"

#include "imagefiles/PhotoFormats.h"
#include "model/HdrRule.h"
#include "model/PanelValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace lumivo::cli {

namespace {

enum OptionId : int {
    kOutput = 'o',
    kOutputDir = 'd',
    kFormat = 'f',
    kQuality = 'q',
    kJobs = 'j',
    kHelp = 'h',
    kRecursive = 'r',
    kNulSeparated = '0',
    kVersion = 256,
    kAmount,
    kColour,
    kNoColour,
    kContrast,
    kNoContrast,
    kNoEnhance,
    kSettings,
    kSet,
    kOverwrite,
    kDepth,
    kFilesFrom,
    kSkipExisting,
    kReport,
    kShard,
};

// One row per option: the parser's table and the help text both come from it.
struct OptionSpec {
    OptionId id;
    const char* longName;
    const char* valueName; // null: the option takes no value
    const char* group;     // the help heading that starts before it, or null
    bool hidden;           // another spelling of an option listed just before it
};

constexpr OptionSpec kOptions[] = {
    {kOutput, "output", "FILE", "Output", false},
    {kOutputDir, "output-dir", "DIR", nullptr, false},
    {kFormat, "format", "FMT", nullptr, false},
    {kQuality, "quality", "Q", nullptr, false},
    {kOverwrite, "overwrite", nullptr, nullptr, false},
    {kDepth, "depth", "BITS", nullptr, false},
    {kAmount, "amount", "A", "Enhancement", false},
    {kColour, "color", nullptr, nullptr, false},
    {kColour, "colour", nullptr, nullptr, true},
    {kNoColour, "no-color", nullptr, nullptr, false},
    {kNoColour, "no-colour", nullptr, nullptr, true},
    {kContrast, "contrast", nullptr, nullptr, false},
    {kNoContrast, "no-contrast", nullptr, nullptr, false},
    {kNoEnhance, "no-enhance", nullptr, nullptr, false},
    {kSettings, "settings", "FILE", "Adjustments", false},
    {kSet, "set", "KEY=VALUE", nullptr, false},
    {kFilesFrom, "files-from", "FILE", "Batches", false},
    {kNulSeparated, "null", nullptr, nullptr, false},
    {kRecursive, "recursive", nullptr, nullptr, false},
    {kSkipExisting, "skip-existing", nullptr, nullptr, false},
    {kReport, "report", "FILE", nullptr, false},
    {kShard, "shard", "K/N", nullptr, false},
    {kJobs, "jobs", "N", "Running", false},
    {kHelp, "help", nullptr, nullptr, false},
    {kVersion, "version", nullptr, nullptr, false},
};

bool hasShortName(OptionId id) {
    return id < 256;
}

// A number as the help text writes it: "15", "0.5".
std::string helpNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The help lines of an option, wrapped as they are shown.
std::string optionHelp(OptionId id) {
    switch (id) {
    case kOutput:
        return "output file (one photo); the format follows its\nextension (" + [] {
            std::string list;
            for (const SaveFormat& format : kSaveFormats) {
                list += list.empty() ? "." : ", .";
                list += format.extension;
                for (std::string_view other : {format.name, format.alias}) {
                    if (!other.empty() && other != format.extension) {
                        list += "/." + std::string(other);
                    }
                }
            }
            return list;
        }() + ")";
    case kOutputDir:
        return "output folder (several photos); each output is named\n"
               "after its photo with the format's extension";
    case kFormat: {
        std::string names;
        for (const SaveFormat& format : kSaveFormats) {
            if (!names.empty()) {
                names += '|';
            }
            names += format.name;
        }
        return names + " (default for -d: the photo's\nown format when it is one of these, else " +
               std::string(kSaveFormats.front().name) + ")";
    }
    case kQuality:
        return "quality of the lossy formats (JPEG, WebP, HEIC,\nAVIF, JPEG XL) from 0.0 to 1.0 "
               "(default 0.9)";
    case kOverwrite:
        return "replace existing output files (never the photo itself)";
    case kDepth:
        return "16 (default): a photo with more than 8 bits per sample\n"
               "keeps them where the format holds them (png, tiff: 16;\n"
               "heic: 10; avif: 12; jxl: 16; jpeg, bmp, gif, webp: 8);\n"
               "8: always 8 bits";
    case kAmount:
        return "enhancement amount (default " +
               helpNumber(panelSliderRow(PanelSlider::HDRAmount).loadValue) + "); above " +
               helpNumber(kHdrRunsAbove) +
               " the HDR step\n"
               "runs with level = A/10 (A truncated to a whole number)";
    case kColour:
        return "equalise the colour planes in the HDR step (default)";
    case kNoColour:
        return "equalise the lightness only";
    case kContrast:
        return "run the contrast enhancement step";
    case kNoContrast:
        return "do not run it (default)";
    case kNoEnhance:
        return "run neither engine step; only the adjustments apply";
    case kSettings:
        return "start from a settings file instead of the editor's\n"
               "values after loading a photo; its HdrAmount,\n"
               "applyColorCorrection and applyContrastCorrection apply\n"
               "unless --amount, --color or --contrast say otherwise";
    case kSet:
        return "set one field of the record by its settings-file key,\n"
               "e.g. --set contrastAmmount=20 --set saturateAmmount=60;\n"
               "numbers are stored as floats, true/false as switches\n"
               "(repeatable; applied after --settings, in order)";
    case kFilesFrom:
        return "read more photos from FILE, one path a line (\"-\":\nstandard input); repeatable";
    case kNulSeparated:
        return "the --files-from lists are separated by NUL bytes\n(find -print0)";
    case kRecursive:
        return "a folder stands for every photo in its tree; with -d\n"
               "the tree is mirrored under the output folder";
    case kSkipExisting:
        return "skip a photo whose output exists (a resumed run);\nnot with --overwrite";
    case kReport:
        return "append one JSON line per photo to FILE (input, output,\n"
               "status ok|failed|skipped, reason, seconds)";
    case kShard:
        return "process only shard K of N (K from 0 to N-1): the\n"
               "photos whose path hashes to K; N runs split one list";
    case kJobs:
        return "photos processed at once (default 1)";
    case kHelp:
        return "show this text";
    case kVersion:
        return "show the version";
    }
    return "";
}

std::optional<float> parseFloat(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseInt(const std::string& text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The option as the user wrote it in `arg`: "--name" without "=value", or "-x".
std::string typedName(const char* arg) {
    const std::string text(arg);
    if (text.rfind("--", 0) == 0) {
        return text.substr(0, text.find('='));
    }
    return text.substr(0, 2);
}

// The long option a typed "--name" stands for (the whole name, or the only
// one it begins), or null.
const OptionSpec* longOptionFor(const std::string& typed) {
    const std::string name = typed.substr(2);
    const OptionSpec* found = nullptr;
    for (const OptionSpec& spec : kOptions) {
        if (name == spec.longName) {
            return &spec;
        }
        if (!name.empty() && std::strncmp(spec.longName, name.c_str(), name.size()) == 0) {
            if (found && found->id != spec.id) {
                return nullptr;
            }
            found = &spec;
        }
    }
    return found;
}

// Applies one recognised option with its value (null for a flag). Returns
// the result that ends parsing (help, version or an error), or nullopt.
std::optional<ParseResult> apply(CliOptions& options, OptionId id, const std::string& name,
                                 const char* value) {
    const UsageError missing{"option " + name + " needs a value"};
    const std::string text = value ? value : "";
    switch (id) {
    case kHelp:
        return ShowHelp{};
    case kVersion:
        return ShowVersion{};
    case kOutput:
    case kOutputDir:
    case kSettings:
        if (text.empty()) {
            return missing;
        }
        (id == kOutput      ? options.outputFile
         : id == kOutputDir ? options.outputDir
                            : options.settingsFile) = text;
        break;
    case kFormat:
        if (!isOutputFormatName(text)) {
            return UsageError{"unknown format \"" + text + "\" (use " + saveFormatNameList() + ")"};
        }
        options.format = lowercaseAscii(text);
        break;
    case kQuality: {
        const std::optional<float> q = parseFloat(text);
        if (!q || *q < 0.0f || *q > 1.0f) {
            return UsageError{"quality must be a number from 0.0 to 1.0, not \"" + text + "\""};
        }
        options.quality = *q;
        break;
    }
    case kAmount: {
        const std::optional<float> a = parseFloat(text);
        if (!a || *a < 0.0f) {
            return UsageError{"amount must be a number of 0 or more, not \"" + text + "\""};
        }
        options.amount = *a;
        break;
    }
    case kColour:
    case kNoColour:
        options.colour = id == kColour;
        break;
    case kContrast:
    case kNoContrast:
        options.contrast = id == kContrast;
        break;
    case kNoEnhance:
        options.noEnhance = true;
        break;
    case kSet: {
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos || eq == 0) {
            return UsageError{"--set needs KEY=VALUE, not \"" + text + "\""};
        }
        options.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
        break;
    }
    case kJobs: {
        const std::optional<int> jobs = parseInt(text);
        if (!jobs || *jobs < 1 || *jobs > 256) {
            return UsageError{"jobs must be a whole number from 1 to 256, not \"" + text + "\""};
        }
        options.jobs = *jobs;
        break;
    }
    case kOverwrite:
        options.overwrite = true;
        break;
    case kFilesFrom:
        if (text.empty()) {
            return missing;
        }
        options.filesFrom.push_back(text);
        break;
    case kNulSeparated:
        options.nulSeparated = true;
        break;
    case kRecursive:
        options.recursive = true;
        break;
    case kSkipExisting:
        options.skipExisting = true;
        break;
    case kReport:
        if (text.empty()) {
            return missing;
        }
        options.reportFile = text;
        break;
    case kShard:
        options.shard = parseShard(text);
        if (!options.shard) {
            return UsageError{"shard must be K/N with K from 0 to N-1, not \"" + text + "\""};
        }
        break;
    case kDepth:
        if (text != "8" && text != "16") {
            return UsageError{"depth must be 8 or 16, not \"" + text + "\""};
        }
        options.depth = text == "8" ? 8 : 16;
        break;
    }
    return std::nullopt;
}

} // namespace

bool isOutputFormatName(const std::string& name) {
    return saveFormatNamed(name) != nullptr;
}

std::string loadValuesHelp() {
    const PanelValues load = panelLoadValues();
    return "amount " + helpNumber(load[PanelSlider::HDRAmount]) + ", colour " +
           (load.colorEnhance ? "on" : "off") + ", contrast " +
           (load.contrastEnhance ? "on" : "off") + ", vignette size " +
           helpNumber(load[PanelSlider::VignetteSize]);
}

std::string optionsHelp() {
    constexpr std::size_t kTextColumn = 25;
    std::string help;
    for (const OptionSpec& spec : kOptions) {
        if (spec.hidden) {
            continue;
        }
        if (spec.group) {
            help += std::string(help.empty() ? "" : "\n") + spec.group + ":\n";
        }
        std::string line = hasShortName(spec.id)
                               ? std::string("  -") + static_cast<char>(spec.id) + ", --"
                               : std::string("      --");
        line += spec.longName;
        if (spec.valueName) {
            line += std::string(" ") + spec.valueName;
        }
        const std::string text = optionHelp(spec.id);
        std::size_t start = 0;
        do {
            const std::size_t end = text.find('\n', start);
            line.resize(std::max(line.size() + 1, kTextColumn), ' ');
            line += text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            help += line + "\n";
            line.clear();
            start = end == std::string::npos ? end : end + 1;
        } while (start != std::string::npos);
    }
    return help;
}

ParseResult parseArguments(const std::vector<std::string>& args) {
    // getopt_long works on a writable argv; it reorders only the pointers.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back("lumivo-cli");
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    std::vector<option> longOptions;
    // "-": photos come back in order among the options; ":": a missing value is told apart.
    std::string shortOptions = "-:";
    for (const OptionSpec& spec : kOptions) {
        longOptions.push_back(
            {spec.longName, spec.valueName ? required_argument : no_argument, nullptr, spec.id});
        if (hasShortName(spec.id)) {
            shortOptions += static_cast<char>(spec.id);
            shortOptions += spec.valueName ? ":" : "";
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    CliOptions options;
    optind = 0; // a fresh scan
    opterr = 0; // the messages are ours
    for (;;) {
        const int code =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        if (code == 1) {
            options.photos.emplace_back(optarg);
            continue;
        }
        if (code == ':') {
            return UsageError{"option " + typedName(argv[optind - 1]) + " needs a value"};
        }
        if (code == '?') {
            const bool isLong = optopt == 0 || std::strncmp(argv[optind - 1], "--", 2) == 0;
            const std::string name =
                isLong ? typedName(argv[optind - 1]) : std::string("-") + static_cast<char>(optopt);
            const OptionSpec* spec = isLong ? longOptionFor(name) : nullptr;
            if (spec && !spec->valueName) {
                return UsageError{"option " + name + " takes no value"};
            }
            return UsageError{"unknown option " + name};
        }
        // The option's own word: the one before its value when the value stood apart.
        const bool valueApart = optarg && optind >= 2 && optarg == argv[optind - 1] &&
                                argv[optind - 1] != argv[optind - 2];
        const std::string name = typedName(argv[optind - (valueApart ? 2 : 1)]);
        if (std::optional<ParseResult> end =
                apply(options, static_cast<OptionId>(code), name, optarg)) {
            return *end;
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.photos.emplace_back(argv[i]);
    }

    if (options.photos.empty() && options.filesFrom.empty()) {
        return UsageError{"no photo given"};
    }
    if (options.nulSeparated && options.filesFrom.empty()) {
        return UsageError{"-0 applies to --files-from lists; none is given"};
    }
    if (options.skipExisting && options.overwrite) {
        return UsageError{"give either --skip-existing or --overwrite, not both"};
    }
    if (!options.outputFile.empty() && !options.outputDir.empty()) {
        return UsageError{"give either -o or -d, not both"};
    }
    if (options.outputFile.empty() && options.outputDir.empty()) {
        return UsageError{"give -o FILE for one photo or -d DIR for several"};
    }
    if (!options.outputFile.empty() && options.photos.size() > 1) {
        return UsageError{kOneOutputForOnePhoto};
    }
    return options;
}

} // namespace lumivo::cli
