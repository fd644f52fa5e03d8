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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <plist/plist.h>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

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
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &root);
    PlistPtr owned(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return nullptr;
    return owned;
}

std::map<std::string, std::string> entries(plist_t dict) {
    std::map<std::string, std::string> out;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iter, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        char* text = nullptr;
        if (plist_get_node_type(value) == PLIST_STRING)
            plist_get_string_val(value, &text);
        out[key ? key : ""] = text ? text : "<not a string>";
        std::free(text);
        std::free(key);
    }
    std::free(iter);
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

    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dict.get(), &xml, &length);
    const fs::path temp = outPath.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(xml, length);
        plist_to_xml_free(xml);
        if (!out) {
            std::cerr << temp.string() << ": cannot be written\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(temp, outPath, ec);
    if (ec) {
        std::cerr << outPath.string() << ": cannot be written: " << ec.message() << "\n";
        fs::remove(temp, ec);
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
