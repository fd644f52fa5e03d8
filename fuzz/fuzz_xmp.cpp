// Fuzz target: any bytes as an XMP packet, as every reader takes one: the
// bounded pre-check first, and exiv2's XMP parser only on what passes it.
#include "imagefiles/XmpLimits.h"

#include <cstddef>
#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return Exiv2::XmpParser::initialize();
    }();
    const std::string packet(reinterpret_cast<const char*>(data), size);
    if (!ready || !lumivo::xmpPacketProblem(packet).empty()) {
        return 0;
    }
    try {
        Exiv2::XmpData xmp;
        Exiv2::XmpParser::decode(xmp, packet);
    } catch (const std::exception&) {
    }
    return 0;
}
