// Checks a settings file's data must pass before the property-list library
// parses it, for what the library itself does not refuse.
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

// XML property lists: the library reads a malformed number (<real>abc</real>,
// an empty <real/>, <integer>1.5</integer>, an integer past 64 bits) as 0.
// Refuses every <real> and <integer> element that is not a well-formed number
// of its kind, naming the setting it belongs to.
ArchiveProblem checkXmlNumbers(std::string_view data);

inline constexpr int kMaxArchiveDepth = 32;
inline constexpr long kMaxArchiveValues = 100'000;

} // namespace lumivo
