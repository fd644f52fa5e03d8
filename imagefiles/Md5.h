// The MD5 digest, for the checksum that names a JPEG's extended XMP. Not for
// anything that needs a secure hash.
#pragma once

#include <string>
#include <string_view>

namespace lumivo {

// The MD5 digest of `bytes` as 32 upper-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

} // namespace lumivo
