#include "photos_extension/host/HostOptions.h"

#include "files/OutputTarget.h"

#include <optional>

namespace lumivo::extension {

namespace {

constexpr const char* kThreeFiles =
    ": the photo, the output and the adjustment data need three different files";

std::string* valueSlot(HostOptions& options, const std::string& name) {
    if (name == "--input") {
        return &options.input;
    }
    if (name == "--output") {
        return &options.output;
    }
    if (name == "--adjustment-data") {
        return &options.adjustmentData;
    }
    if (name == "--settings") {
        return &options.settings;
    }
    return nullptr;
}

// Why the files the options name cannot be used together, or "". They are
// compared as files (files/OutputTarget.h), not as spellings.
std::string pathProblem(const HostOptions& options) {
    OutputTargets targets;
    targets.addInput(options.input);
    if (!options.settings.empty()) {
        targets.addInput(options.settings);
    }
    const char* const inputOptions[] = {"--input", "--settings"};
    const char* const inputRoles[] = {"the photo", "the settings file"};
    struct Output {
        const char* option;
        const std::string& path;
    };
    const Output outputs[] = {{"--output", options.output},
                              {"--adjustment-data", options.adjustmentData}};
    for (const Output& output : outputs) {
        if (output.path.empty()) {
            continue;
        }
        const OutputVerdict verdict = targets.claim(output.path);
        const std::string named = std::string(output.option) + " " + output.path;
        switch (verdict.problem) {
        case OutputProblem::None:
        case OutputProblem::Exists:
            break;
        case OutputProblem::IsAnInput:
            return named + " is " + inputRoles[verdict.other] + " given with " +
                   inputOptions[verdict.other] + kThreeFiles;
        case OutputProblem::AlreadyClaimed:
            return named + " is the output given with --output" + kThreeFiles;
        case OutputProblem::IsAFolder:
            return named + " is a folder";
        case OutputProblem::NotRegular:
            return named + " is not a regular file; only regular files are replaced";
        }
    }
    return "";
}

} // namespace

std::string hostUsage() {
    return "Usage: lumivo-photos-host --input PHOTO --output OUT.jpg [--adjustment-data FILE]\n"
           "       lumivo-photos-host --apply --input PHOTO --output OUT.jpg\n"
           "                          [--adjustment-data FILE] [--settings FILE]\n"
           "\n"
           "Hands PHOTO to Lumivo's editing extension. Without --apply the editor opens\n"
           "in a window with Cancel and Done; with --apply the photo is enhanced with\n"
           "the load values (or those of the settings file) with no window.\n"
           "On Done the enhanced JPEG is written to OUT.jpg and the adjustment data\n"
           "to FILE.\n"
           "\n"
           "Exit status: 0 written, 1 cancelled or nothing handed back, 2 usage error.\n";
}

std::variant<HostOptions, HostUsageError> parseHostOptions(const std::vector<std::string>& args) {
    HostOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = name.find('=');
            name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--apply") {
            if (inlineValue) {
                return HostUsageError{"--apply takes no value"};
            }
            options.apply = true;
            continue;
        }
        std::string* slot = valueSlot(options, name);
        if (slot == nullptr) {
            return HostUsageError{"unknown argument: " + args[i]};
        }
        if (!slot->empty()) {
            return HostUsageError{name + " given twice"};
        }
        if (inlineValue) {
            *slot = *inlineValue;
        } else if (i + 1 < args.size()) {
            *slot = args[++i];
        } else {
            return HostUsageError{name + " needs a value"};
        }
        if (slot->empty()) {
            return HostUsageError{name + " needs a value"};
        }
    }
    if (options.help) {
        return options;
    }
    if (options.input.empty()) {
        return HostUsageError{"--input is required"};
    }
    if (options.output.empty()) {
        return HostUsageError{"--output is required"};
    }
    if (!options.settings.empty() && !options.apply) {
        return HostUsageError{"--settings needs --apply"};
    }
    if (std::string problem = pathProblem(options); !problem.empty()) {
        return HostUsageError{std::move(problem)};
    }
    return options;
}

} // namespace lumivo::extension
