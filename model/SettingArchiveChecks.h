// Checks that property-list data from outside the program must pass before
// the property-list library (libplist) parses it, for what the library itself
// does not refuse: the settings file and the extension's adjustment data both
// go through them.
#pragma once

#include <string>
#include <string_view>

namespace lumivo {

// A refusal: the key at fault ("" for the whole file) and the problem.
struct ArchiveProblem {
    std::string key;
    std::string problem; // empty when the data passed
    explicit operator bool() const { return !problem.empty(); }
};

// Binary property lists: the library expands them recursively and copies a
// shared object at each place it is used, so deep nesting overflows the stack
// and a few hundred bytes of shared references expand to billions of values.
// Refuses data nested deeper than kMaxArchiveDepth or expanding to more than
// kMaxArchiveValues values, and an object table that does not hold together.
// Data that is not a binary property list passes.
ArchiveProblem checkBinaryPlist(std::string_view data);

// XML property lists, scanned once without recursion before the library sees
// them: the library's XML reader builds the tree, which its other calls then
// walk recursively, and it reads a malformed number (<real>abc</real>, an
// empty <real/>, <integer>12abc</integer>, <integer>010</integer> as octal)
// as whatever prefix it can, often 0. Refuses XML nested deeper than
// kMaxArchiveDepth levels (the <plist> wrapper aside) or with more than
// kMaxArchiveValues elements, markup the scan cannot follow, and every <real>
// and <integer> element whose text is not a plain, well-formed number of its
// kind (whitespace inside the tag changes nothing), naming the setting it
// belongs to. Data that starts like a binary property list passes.
ArchiveProblem checkXmlPlist(std::string_view data);

// Both of the above: what any property list from outside must pass before
// plist_from_memory, plist_from_bin or plist_from_xml sees it.
ArchiveProblem checkPropertyList(std::string_view data);

inline constexpr int kMaxArchiveDepth = 32;
inline constexpr long kMaxArchiveValues = 100'000;

} // namespace lumivo
