// Build tool: makes the Photos extension's string files from the
// application's.
//
//   make_extension_strings KEYS IN.plist OUT.plist
//       writes OUT.plist (XML): IN.plist without the keys listed in KEYS.
//   make_extension_strings --check KEYS SOURCE_DIR OUTPUT_DIR
//       checks that every SOURCE_DIR/BS_*.plist has its counterpart in
//       OUTPUT_DIR holding exactly its entries less the listed keys, and
//       that every listed key exists in BS_en.plist.
//
// KEYS holds one key a line; blank lines and lines starting with # are skipped.
#include "files/AtomicFile.h"
#include "model/Plist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

using PlistPtr = lumivo::plist::Node;

std::optional<std::set<std::string>> readKeys(const fs::path& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    std::set<std::string> keys;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && line.front() != '#')
            keys.insert(line);
    }
    return keys;
}

PlistPtr readDict(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty())
        return nullptr;
    return lumivo::plist::parseDictionary(data);
}

std::map<std::string, std::string> entries(plist_t dict) {
    std::map<std::string, std::string> out;
    lumivo::plist::forEachEntry(dict, [&](std::string_view key, plist_t value) {
        out[std::string(key)] = lumivo::plist::stringValue(value).value_or("<not a string>");
    });
    return out;
}

int make(const fs::path& keysPath, const fs::path& inPath, const fs::path& outPath) {
    const auto keys = readKeys(keysPath);
    if (!keys) {
        std::cerr << keysPath.string() << ": cannot be read\n";
        return 1;
    }
    PlistPtr dict = readDict(inPath);
    if (!dict) {
        std::cerr << inPath.string() << ": not a string file (a dictionary property list)\n";
        return 1;
    }
    for (const std::string& key : *keys)
        plist_dict_remove_item(dict.get(), key.c_str());

    const std::string error =
        lumivo::writeFileAtomically(outPath.string(), lumivo::plist::toXml(dict.get()));
    if (!error.empty()) {
        std::cerr << outPath.string() << ": cannot be written: " << error << "\n";
        return 1;
    }
    return 0;
}

int check(const fs::path& keysPath, const fs::path& sourceDir, const fs::path& outputDir) {
    const auto keys = readKeys(keysPath);
    if (!keys) {
        std::cerr << keysPath.string() << ": cannot be read\n";
        return 1;
    }
    int problems = 0;
    int files = 0;
    for (const auto& item : fs::directory_iterator(sourceDir)) {
        const std::string name = item.path().filename().string();
        if (name.rfind("BS_", 0) != 0 || item.path().extension() != ".plist")
            continue;
        ++files;
        PlistPtr source = readDict(item.path());
        PlistPtr made = readDict(outputDir / name);
        if (!source || !made) {
            std::cerr << name << ": missing or unreadable\n";
            ++problems;
            continue;
        }
        std::map<std::string, std::string> expected = entries(source.get());
        if (name == "BS_en.plist") {
            for (const std::string& key : *keys) {
                if (!expected.count(key)) {
                    std::cerr << keysPath.string() << ": key " << key << " is not in " << name
                              << "\n";
                    ++problems;
                }
            }
        }
        for (const std::string& key : *keys)
            expected.erase(key);
        if (entries(made.get()) != expected) {
            std::cerr << (outputDir / name).string() << ": does not hold " << name
                      << " less the application-only keys\n";
            ++problems;
        }
    }
    if (files == 0) {
        std::cerr << sourceDir.string() << ": no string files\n";
        ++problems;
    }
    return problems == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--check")
        return check(argv[2], argv[3], argv[4]);
    if (argc == 4)
        return make(argv[1], argv[2], argv[3]);
    std::cerr << "usage: make_extension_strings KEYS IN.plist OUT.plist\n"
                 "       make_extension_strings --check KEYS SOURCE_DIR OUTPUT_DIR\n";
    return 2;
}
