// XMP in JPEG files beyond one segment.
//
// A JPEG file holds its XMP packet in one APP1 segment, which leaves room for
// at most 65502 bytes of packet. Larger XMP is split in two packets: the
// standard packet, in that segment, keeps the most useful properties and the
// note xmpNote:HasExtendedXMP, which names the extended packet by its MD5
// digest (32 upper-case hexadecimal digits); the extended packet, holding the
// other properties, follows in chunks, each in an APP1 segment of its own:
// "http://ns.adobe.com/xmp/extension/\0", the digest, the packet's full
// length and the chunk's offset (32-bit big-endian each), then the chunk.
#pragma once

#include <cstddef>
#include <exiv2/exiv2.hpp>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace lumivo {

inline constexpr std::size_t maxStandardXmpPacket = 65502;
inline constexpr std::size_t extendedXmpChunkSize = 65400;
inline constexpr const char* hasExtendedXmpKey = "Xmp.xmpNote.HasExtendedXMP";

// The extended packet named `guid`, gathered from the APP1 segments of the
// JPEG stream `in` (read up to its first scan). Chunks of other packets,
// chunks outside the stated length and repeated chunks are ignored. Empty when
// the chunks do not make up the whole packet or its digest is not `guid`.
std::string readExtendedXmp(std::istream& in, std::string_view guid);

// When the standard packet read into `xmp` from the JPEG stream `jpeg` names
// an extended packet, adds that packet's properties (a property in both
// packets takes the extended value). An extended packet that does not pass
// xmpPacketProblem (imagefiles/XmpLimits.h) is not parsed: the standard
// properties remain. The naming note is always dropped: it
// tells how one file stored its XMP, and every writer makes its own.
void mergeExtendedXmp(std::istream& jpeg, Exiv2::XmpData& xmp);

struct JpegXmpPackets {
    std::string standard; // the packet for the standard segment; empty: no XMP
    std::string extended; // the extended packet; empty when all fits the standard one
    std::string guid;     // the extended packet's digest
};

// Serialises `xmp` for a JPEG file: one packet when it fits the standard
// segment; otherwise whole top-level properties move to the extended packet,
// in this order, until the standard packet fits: the Camera Raw settings
// (their namespace as a whole), photoshop:History, then the others, largest
// first. Both packets are empty when `xmp` is empty or cannot be serialised,
// and when it goes beyond the XMP limits (imagefiles/XmpLimits.h), as no
// packet read from a file can: every packet made here passes xmpPacketProblem.
JpegXmpPackets packageXmpForJpeg(const Exiv2::XmpData& xmp);

// Puts the extended packet's segments right after the standard XMP segment of
// the encoded JPEG `jpeg`. False, with `jpeg` unchanged, when there is no
// standard XMP segment before the first scan.
bool insertExtendedXmp(std::vector<unsigned char>& jpeg, const JpegXmpPackets& packets);

} // namespace lumivo
