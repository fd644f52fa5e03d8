// File names as JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace lumivo::cli {

// `bytes` as a quoted JSON string. Quotes, backslashes and control characters
// are escaped; valid UTF-8 is kept as it is. A byte that is not part of valid
// UTF-8 (file names are bytes, not text) is written as the escape \udcXX, the
// lone low surrogate that Python's "surrogateescape" uses for byte XX: the
// line stays valid JSON, and the exact bytes of the name can be recovered
// (json.loads(...).encode("utf-8", "surrogateescape")).
std::string jsonString(std::string_view bytes);

} // namespace lumivo::cli
