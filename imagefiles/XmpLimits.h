// Limits every XMP packet must keep before an XMP parser sees it.
//
// XMP comes from photo files, that is from anyone. Exiv2's XMP parser (the
// Adobe XMP toolkit) recurses into nested elements, so deep nesting can
// exhaust the stack, and it looks each named property up among its siblings,
// so tens of thousands of properties in one place take minutes. One
// non-recursive pass over the bytes measures the packet first.
//
// How to use it: call xmpPacketProblem on the packet's bytes right before
// they reach Exiv2::XmpParser::decode (or any other XMP reader). When it
// returns a reason, do not parse the packet: leave the photo's XMP out (the
// photo itself still opens) and, where the program reports on metadata, give
// the reason. Exiv2::Image::readMetadata decodes the XMP packet it finds as
// part of reading, so a file's packet has to be found and checked before
// readMetadata runs on that file. Never decode a packet that has not passed.
//
//     if (const std::string problem = xmpPacketProblem(packet); problem.empty()) {
//         Exiv2::XmpParser::decode(xmp, packet);
//     } else {
//         // no XMP from this packet; `problem` says why
//     }
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivo {

// "" when the packet is within every limit below and its markup can be
// followed; otherwise the reason, e.g. "XMP nested more than 64 levels".
std::string xmpPacketProblem(std::string_view packet);

// The limits, chosen so that every real photo passes: Lightroom, darktable and
// digiKam XMP with long edit histories has thousands of elements, nested about
// 15 levels, and a few hundred properties in one place.
//
// Measured with exiv2 0.27 (Exiv2::XmpParser::decode, one core of the build
// machine): a darktable-style history of 4,000 entries (40,000 elements and
// attributes, 1.2 MB) decodes in 0.22 s; 5,000 properties side by side in one
// description decode in 0.23 s, 10,000 in 0.7 s, 20,000 in 2.4 s and 40,000 in
// 9.8 s (the cost grows with the square of properties in one place).
inline constexpr std::size_t kMaxXmpPacketBytes = 8u * 1024u * 1024u;
inline constexpr int kMaxXmpDepth = 64;
// Elements and attributes in the whole packet.
inline constexpr long kMaxXmpNodes = 50'000;
// Named properties (elements and attributes, array items aside) in one place:
// under one element, or at the top level of the packet, where the toolkit
// gathers the properties of every description into one.
inline constexpr long kMaxXmpPropertiesInOnePlace = 5'000;

} // namespace lumivo
