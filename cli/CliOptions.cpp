#include "cli/CliOptions.h"
#include "imagefiles/PhotoFormats.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lumivo::cli {

namespace {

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

} // namespace

bool isOutputFormatName(const std::string& name) {
    return saveFormatNamed(name) != nullptr;
}

ParseResult parseArguments(const std::vector<std::string>& args) {
    CliOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.photos.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // Split "--name=value" and "-xVALUE".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
        }
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                return false;
            }
            out = args[++i];
            return true;
        };
        auto flag = [&]() -> bool { return !inlineValue; };
        const UsageError missing{"option " + name + " needs a value"};
        const UsageError noValue{"option " + name + " takes no value"};

        std::string text;
        if (name == "-h" || name == "--help") {
            if (!flag()) {
                return noValue;
            }
            return ShowHelp{};
        } else if (name == "--version") {
            if (!flag()) {
                return noValue;
            }
            return ShowVersion{};
        } else if (name == "-o" || name == "--output") {
            if (!value(options.outputFile) || options.outputFile.empty()) {
                return missing;
            }
        } else if (name == "-d" || name == "--output-dir") {
            if (!value(options.outputDir) || options.outputDir.empty()) {
                return missing;
            }
        } else if (name == "-f" || name == "--format") {
            if (!value(text)) {
                return missing;
            }
            if (!isOutputFormatName(text)) {
                return UsageError{"unknown format \"" + text + "\" (use " + saveFormatNameList() +
                                  ")"};
            }
            options.format = lowercaseAscii(text);
        } else if (name == "-q" || name == "--quality") {
            if (!value(text)) {
                return missing;
            }
            const std::optional<float> q = parseFloat(text);
            if (!q || *q < 0.0f || *q > 1.0f) {
                return UsageError{"quality must be a number from 0.0 to 1.0, not \"" + text + "\""};
            }
            options.quality = *q;
        } else if (name == "--amount") {
            if (!value(text)) {
                return missing;
            }
            const std::optional<float> a = parseFloat(text);
            if (!a || *a < 0.0f) {
                return UsageError{"amount must be a number of 0 or more, not \"" + text + "\""};
            }
            options.amount = *a;
        } else if (name == "--color" || name == "--colour" || name == "--no-color" ||
                   name == "--no-colour") {
            if (!flag()) {
                return noValue;
            }
            options.colour = name.rfind("--no-", 0) != 0;
        } else if (name == "--contrast" || name == "--no-contrast") {
            if (!flag()) {
                return noValue;
            }
            options.contrast = name == "--contrast";
        } else if (name == "--no-enhance") {
            if (!flag()) {
                return noValue;
            }
            options.noEnhance = true;
        } else if (name == "--settings") {
            if (!value(options.settingsFile) || options.settingsFile.empty()) {
                return missing;
            }
        } else if (name == "--set") {
            if (!value(text)) {
                return missing;
            }
            const std::size_t eq = text.find('=');
            if (eq == std::string::npos || eq == 0) {
                return UsageError{"--set needs KEY=VALUE, not \"" + text + "\""};
            }
            options.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
        } else if (name == "-j" || name == "--jobs") {
            if (!value(text)) {
                return missing;
            }
            const std::optional<int> jobs = parseInt(text);
            if (!jobs || *jobs < 1 || *jobs > 256) {
                return UsageError{"jobs must be a whole number from 1 to 256, not \"" + text +
                                  "\""};
            }
            options.jobs = *jobs;
        } else if (name == "--overwrite") {
            if (!flag()) {
                return noValue;
            }
            options.overwrite = true;
        } else {
            return UsageError{"unknown option " + name};
        }
    }

    if (options.photos.empty()) {
        return UsageError{"no photo given"};
    }
    if (!options.outputFile.empty() && !options.outputDir.empty()) {
        return UsageError{"give either -o or -d, not both"};
    }
    if (options.outputFile.empty() && options.outputDir.empty()) {
        return UsageError{"give -o FILE for one photo or -d DIR for several"};
    }
    if (!options.outputFile.empty() && options.photos.size() != 1) {
        return UsageError{"-o writes one photo; use -d DIR for several"};
    }
    return options;
}

} // namespace lumivo::cli
