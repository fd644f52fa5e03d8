// A thin owning layer over libplist: parsing, writing, a dictionary's entries
// and a string's value, with every node and every string libplist hands out
// released by RAII. Header-only, so that build tools can use it without
// linking the model.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <plist/plist.h>
#include <string>
#include <string_view>

namespace lumivo::plist {

struct NodeFree {
    void operator()(plist_t node) const { plist_free(node); }
};

// An owned node (a whole tree when it is a root).
using Node = std::unique_ptr<void, NodeFree>;

// The tree of XML or binary property-list bytes; null when they are none.
inline Node parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > UINT32_MAX) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    return Node(root);
}

// The same, kept only when its root is a dictionary.
inline Node parseDictionary(std::string_view bytes) {
    Node root = parse(bytes);
    return root && plist_get_node_type(root.get()) == PLIST_DICT ? std::move(root) : nullptr;
}

inline bool isDictionary(plist_t node) {
    return node && plist_get_node_type(node) == PLIST_DICT;
}

// The tree written as XML or as a binary property list ("" when libplist gives nothing).
template <class Write, class Free> std::string written(plist_t root, Write write, Free release) {
    char* data = nullptr;
    std::uint32_t length = 0;
    write(root, &data, &length);
    std::string out(data ? data : "", data ? length : 0);
    release(data);
    return out;
}

inline std::string toXml(plist_t root) {
    return written(root, plist_to_xml, plist_to_xml_free);
}

inline std::string toBinary(plist_t root) {
    return written(root, plist_to_bin, plist_to_bin_free);
}

// The text of a string node (embedded NULs kept); nullopt for another node.
inline std::optional<std::string> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return std::string(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
}

// Calls visit(key, value) for every entry of a dictionary, in its order.
template <class Visit> void forEachEntry(plist_t dict, Visit&& visit) {
    if (!isDictionary(dict)) {
        return;
    }
    plist_dict_iter raw = nullptr;
    plist_dict_new_iter(dict, &raw);
    const std::unique_ptr<void, decltype(&std::free)> iter(raw, &std::free);
    for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, iter.get(), &rawKey, &value);
        const std::unique_ptr<char, decltype(&std::free)> key(rawKey, &std::free);
        if (!value) {
            return;
        }
        visit(std::string_view(key ? key.get() : ""), value);
    }
}

} // namespace lumivo::plist
