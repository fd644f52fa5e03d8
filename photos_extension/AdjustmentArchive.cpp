/*
 * Writes a photo path as a keyed archive and an adjustment record as a property list, and reads
 * both back. Writers build a node tree under one owning root and serialise it with toBinary.
 * Readers pass through fromBinary, which filters the bytes before the library parses them, then
 * check each node's type before taking its value and return nullopt on a mismatch. The two formats
 * nest: the archive becomes the record's data field, which decodeAdjustmentRecord hands back still
 * packed.
 */
#include "photos_extension/AdjustmentArchive.h"

#include "model/Plist.h"
#include "model/SettingArchiveChecks.h"

#include <cstdlib>
#include <memory>
#include <plist/plist.h>

namespace lumivo::extension {

namespace {

// Freeing a node frees its children too, so only roots belong in a PlistPtr. Nodes fetched from a
// tree are borrowed and last as long as its root.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::string toBinary(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The bytes are copied because the buffer is the library's and goes back through
    // plist_to_bin_free. If no buffer was made, the result is an empty string.
    std::string out = bytes != nullptr ? std::string(bytes, length) : std::string();
    plist_to_bin_free(bytes);
    return out;
}

// Parses a binary property list only: the archive and the record are always
// binary. The data first passes the same limits as a settings file (depth,
// values after sharing), which keep the library's recursive expansion bounded.
PlistPtr fromBinary(std::string_view bytes) {
    // The size tests run first, and a result from checkBinaryPlist that tests true means refusal.
    // The upper limit also lets the size fit the 32-bit length passed to the parser below.
    if (bytes.size() < 8 || bytes.size() > kMaxAdjustmentBytes ||
        bytes.substr(0, 6) != std::string_view("bplist") || checkBinaryPlist(bytes)) {
        return nullptr;
    }
    // Starts null, so a parse that yields no tree gives callers an empty pointer to test.
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return PlistPtr(root);
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
// The library writes text as UTF-8 or UTF-16 and drops what is not, so only
// such text comes back unchanged when the data is written again.
bool isUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned lead = byte(i);
        // The lead byte gives the sequence length, and 0 marks a byte that cannot start one: 0x80
        // to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
        // upwards would pass U+10FFFF.
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        // Must come before the continuation bytes are read: E2 82 at the end of the text needs
        // three bytes, has two, and is refused without reading past the end.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
        }
        // Four lead bytes narrow the range of the second byte: below the bound E0 and F0 are
        // overlong, and from the bound on ED gives surrogates (ED A0 80 would be U+D800) and F4
        // passes U+10FFFF.
        if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0) ||
            (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90)) {
            return false;
        }
        i += length;
    }
    return true;
}

// The text of a string node, read with its length: the library stops the
// program when asked for a string with a NUL inside as a C string. Text with a
// NUL or that is not UTF-8 is refused.
std::optional<std::string> stringValue(plist_t node) {
    std::optional<std::string> text = plist::stringValue(node);
    if (!text || text->find('\0') != std::string::npos || !isUtf8(*text)) {
        return std::nullopt;
    }
    return text;
}

// A missing key arrives as a null node and gives the same nullopt as a value of another type.
std::optional<std::uint64_t> uintValue(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_UINT) {
        return std::nullopt;
    }
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return value;
}

} // namespace

std::vector<std::uint8_t> archivedDataWithRootObject(const std::string& path) {
    PlistPtr root(plist_new_dict());
    // Setting or appending a node passes its ownership to the container, so root alone releases
    // the whole tree.
    plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    // The order of appending matters: "$null" takes index 0 and the path index 1, which is the
    // index the UID under $top names.
    plist_array_append_item(objects, plist_new_string(path.c_str()));
    plist_dict_set_item(root.get(), "$objects", objects);
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(root.get(), "$top", top);
    const std::string bytes = toBinary(root.get());
    return {bytes.begin(), bytes.end()};
}

std::optional<std::string> unarchivedRootString(const std::vector<std::uint8_t>& archive) {
    const PlistPtr root =
        fromBinary(std::string_view(reinterpret_cast<const char*>(archive.data()), archive.size()));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return std::nullopt;
    }
    // An empty optional is unequal to any value, so a missing or mistyped entry fails here as a
    // wrong one does.
    if (stringValue(plist_dict_get_item(root.get(), "$archiver")) != "NSKeyedArchiver" ||
        uintValue(plist_dict_get_item(root.get(), "$version")) != 100000U) {
        return std::nullopt;
    }
    plist_t top = plist_dict_get_item(root.get(), "$top");
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    if (top == nullptr || plist_get_node_type(top) != PLIST_DICT || objects == nullptr ||
        plist_get_node_type(objects) != PLIST_ARRAY) {
        return std::nullopt;
    }
    plist_t uid = plist_dict_get_item(top, "root");
    if (uid == nullptr || plist_get_node_type(uid) != PLIST_UID) {
        return std::nullopt;
    }
    uint64_t index = 0;
    plist_get_uid_val(uid, &index);
    // Index 0 is the "$null" placeholder, not a root. With two objects only index 1 passes, and
    // the upper bound also makes the narrowing cast below lossless.
    if (index == 0 || index >= plist_array_get_size(objects)) {
        return std::nullopt;
    }
    return stringValue(plist_array_get_item(objects, static_cast<uint32_t>(index)));
}

AdjustmentData adjustmentDataForPhoto(const std::string& photoPath) {
    return {kAdjustmentFormatIdentifier, kAdjustmentFormatVersion,
            archivedDataWithRootObject(photoPath)};
}

std::string encodeAdjustmentRecord(const AdjustmentData& data) {
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "formatIdentifier",
                        plist_new_string(data.formatIdentifier.c_str()));
    plist_dict_set_item(root.get(), "formatVersion", plist_new_string(data.formatVersion.c_str()));
    // The data goes in with its length, so zero bytes inside it are kept.
    plist_dict_set_item(
        root.get(), "data",
        plist_new_data(reinterpret_cast<const char*>(data.data.data()), data.data.size()));
    return toBinary(root.get());
}

// The identifier and version are returned as found, not compared with this extension's constants;
// extra keys are ignored.
std::optional<AdjustmentData> decodeAdjustmentRecord(std::string_view bytes) {
    const PlistPtr root = fromBinary(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return std::nullopt;
    }
    const std::optional<std::string> identifier =
        stringValue(plist_dict_get_item(root.get(), "formatIdentifier"));
    const std::optional<std::string> version =
        stringValue(plist_dict_get_item(root.get(), "formatVersion"));
    plist_t data = plist_dict_get_item(root.get(), "data");
    if (!identifier || !version || data == nullptr || plist_get_node_type(data) != PLIST_DATA) {
        return std::nullopt;
    }
    char* raw = nullptr;
    uint64_t length = 0;
    plist_get_data_val(data, &raw, &length);
    AdjustmentData out{*identifier, *version, {}};
    // The library hands out a heap copy of the data, which is freed here once the vector has its
    // own. A null pointer leaves the data empty.
    if (raw != nullptr) {
        out.data.assign(raw, raw + length);
        std::free(raw);
    }
    return out;
}

} // namespace lumivo::extension
