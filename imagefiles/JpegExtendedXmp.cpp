#include "imagefiles/JpegExtendedXmp.h"

#include "imagefiles/ExivSupport.h"
#include "imagefiles/Md5.h"
#include "imagefiles/XmpLimits.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace lumivo {

namespace {

constexpr std::string_view standardSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extensionSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::size_t guidLength = 32;
// Signature, digest, full length and offset before each chunk.
constexpr std::size_t extensionHeader = extensionSignature.size() + guidLength + 8;

constexpr int markerApp1 = 0xE1;
constexpr int markerStartOfScan = 0xDA;
constexpr int markerEndOfImage = 0xD9;

// Markers that stand alone, without a length: SOI, TEM and the restart markers.
bool hasNoLength(int marker) {
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

void appendBigEndian32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

bool isGuid(std::string_view text) {
    return text.size() == guidLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The chunks of one stated full length, by offset.
using Chunks = std::map<std::uint32_t, std::string>;

// The packet the chunks make up when they cover [0, length) with no gap and
// its digest is `guid`; empty otherwise.
std::string assemble(const Chunks& chunks, std::uint32_t length, const std::string& guid) {
    std::string packet;
    std::uint64_t end = 0;
    for (const auto& [offset, chunk] : chunks) {
        if (offset > end) {
            return {};
        }
        const std::uint64_t chunkEnd = std::uint64_t{offset} + chunk.size();
        if (chunkEnd > end) {
            packet.append(chunk, static_cast<std::size_t>(end - offset));
            end = chunkEnd;
        }
    }
    if (end != length || md5Hex(packet) != guid) {
        return {};
    }
    return packet;
}

// The top-level property a key belongs to: "Xmp.dc.subject[2]" -> "Xmp.dc.subject".
std::string topLevelProperty(const std::string& key) {
    const std::size_t prefixEnd = key.find('.', 4);
    if (prefixEnd == std::string::npos) {
        return key;
    }
    return key.substr(0, key.find_first_of("[/", prefixEnd + 1));
}

// What moves to the extended packet as one piece: a top-level property, or the
// whole Camera Raw settings.
std::string movableUnit(const std::string& key) {
    static const std::string cameraRaw = "Xmp.crs.";
    return key.rfind(cameraRaw, 0) == 0 ? cameraRaw : topLevelProperty(key);
}

constexpr std::uint16_t compact =
    Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitAllFormatting;
constexpr std::uint32_t tight = 1; // the least padding the toolkit takes

// The serialised packet, or none when the toolkit cannot serialise it. A
// padding of 0 leaves the toolkit's usual room for editing in place.
std::optional<std::string> serialise(const Exiv2::XmpData& xmp, std::uint16_t flags,
                                     std::uint32_t padding = 0) {
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, flags, padding) != 0) {
        return std::nullopt;
    }
    return packet;
}

struct Unit {
    std::string name;
    std::vector<Exiv2::Xmpdatum> data;
    int rank = 2;         // the order of moving: Camera Raw, history, the rest, the notes
    std::size_t cost = 0; // about what it adds to a packet
    bool moved = false;
};

Exiv2::XmpData collect(const std::vector<Unit>& units, bool moved) {
    Exiv2::XmpData xmp;
    for (const Unit& unit : units) {
        if (unit.moved == moved) {
            for (const Exiv2::Xmpdatum& datum : unit.data) {
                xmp.add(datum);
            }
        }
    }
    return xmp;
}

// Whether the properties go beyond what any XMP packet may hold
// (imagefiles/XmpLimits.h): more values than elements allowed, or more
// top-level properties than allowed in one place. Such data cannot have come
// from a packet that was checked, and serialising it takes minutes.
bool beyondXmpLimits(const Exiv2::XmpData& xmp) {
    if (xmp.count() > kMaxXmpNodes) {
        return true;
    }
    std::set<std::string> topLevel;
    for (const Exiv2::Xmpdatum& datum : xmp) {
        topLevel.insert(topLevelProperty(datum.key()));
    }
    return static_cast<long>(topLevel.size()) > kMaxXmpPropertiesInOnePlace;
}

JpegXmpPackets splitForJpeg(const Exiv2::XmpData& source) {
    Exiv2::XmpData xmp;
    for (const Exiv2::Xmpdatum& datum : source) {
        if (datum.key() != hasExtendedXmpKey) {
            xmp.add(datum);
        }
    }
    if (xmp.empty() || beyondXmpLimits(xmp)) {
        return {};
    }
    JpegXmpPackets packets;
    const std::optional<std::string> whole = serialise(xmp, compact);
    if (!whole) {
        return {};
    }
    if (whole->size() <= maxStandardXmpPacket) {
        packets.standard = *whole;
        return packets;
    }
    if (const auto unpadded = serialise(xmp, compact, tight);
        unpadded && unpadded->size() <= maxStandardXmpPacket) {
        packets.standard = *unpadded;
        return packets;
    }

    // Split, the standard packet has no room to spare. The note goes into it; a stand-in of the
    // same length takes its place while the packet is measured.
    const Exiv2::XmpKey noteKey(hasExtendedXmpKey);
    const Exiv2::XmpTextValue placeholder(std::string(guidLength, '0'));
    Exiv2::XmpData noteOnly;
    noteOnly.add(noteKey, &placeholder);
    const std::size_t bare = serialise(noteOnly, compact, tight).value_or(std::string()).size();
    Exiv2::XmpData withNote = xmp;
    withNote.add(noteKey, &placeholder);
    const std::optional<std::string> wholeWithNote = serialise(withNote, compact, tight);
    if (!wholeWithNote) {
        return {};
    }

    std::vector<Unit> units;
    std::map<std::string, std::size_t> unitOf;
    for (const Exiv2::Xmpdatum& datum : xmp) {
        const std::string name = movableUnit(datum.key());
        auto [it, added] = unitOf.emplace(name, units.size());
        if (added) {
            Unit unit;
            unit.name = name;
            if (name == "Xmp.crs.") {
                unit.rank = 0;
            } else if (name == "Xmp.photoshop.History") {
                unit.rank = 1;
            } else if (name.rfind("Xmp.xmpNote.", 0) == 0) {
                unit.rank = 3;
            }
            units.push_back(std::move(unit));
        }
        units[it->second].data.push_back(datum);
    }
    for (Unit& unit : units) {
        Exiv2::XmpData alone = noteOnly;
        for (const Exiv2::Xmpdatum& datum : unit.data) {
            alone.add(datum);
        }
        const std::size_t size = serialise(alone, compact, tight).value_or(std::string()).size();
        unit.cost = size > bare ? size - bare : 0;
    }
    std::vector<std::size_t> order(units.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (units[a].rank != units[b].rank) {
            return units[a].rank < units[b].rank;
        }
        return units[a].cost > units[b].cost;
    });

    // How many units, in this order, move: the estimate's count first, then the
    // fewest that truly make the packet fit, found by bisection. Each try
    // serialises the standard packet, and a toolkit's serialisation costs about
    // the square of its properties, so the tries must stay few.
    std::size_t estimate = wholeWithNote->size();
    std::size_t estimated = 0;
    while (estimated < order.size() && estimate > maxStandardXmpPacket) {
        estimate -= std::min(units[order[estimated++]].cost, estimate);
    }
    bool failed = false; // the toolkit could not serialise a try
    const auto standardWithout = [&](std::size_t moving) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            units[order[i]].moved = i < moving;
        }
        Exiv2::XmpData standard = collect(units, false);
        standard.add(noteKey, &placeholder);
        return standard;
    };
    const auto fits = [&](std::size_t moving) {
        const std::optional<std::string> packet =
            serialise(standardWithout(moving), compact, tight);
        failed = failed || !packet;
        return packet && packet->size() <= maxStandardXmpPacket;
    };
    // The fewest moving in (low, high] that fit; high (all of them) is taken to fit.
    std::size_t low = 0;
    std::size_t high = order.size();
    if (fits(estimated)) {
        high = estimated;
    } else {
        low = estimated;
    }
    while (!failed && high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (fits(middle) ? high : low) = middle;
    }
    if (failed) {
        return {};
    }
    Exiv2::XmpData standard = standardWithout(high);

    const std::optional<std::string> extended =
        serialise(collect(units, true), compact | Exiv2::XmpParser::omitPacketWrapper);
    if (!extended || extended->empty() ||
        extended->size() > std::numeric_limits<std::uint32_t>::max()) {
        return {};
    }
    packets.extended = *extended;
    packets.guid = md5Hex(packets.extended);
    standard[hasExtendedXmpKey] = packets.guid;
    const std::optional<std::string> packet = serialise(standard, compact, tight);
    if (!packet || packet->size() > maxStandardXmpPacket) {
        return {};
    }
    packets.standard = *packet;
    return packets;
}

// What is written must read back: both packets keep the XMP limits.
JpegXmpPackets withinXmpLimits(JpegXmpPackets packets) {
    if (!xmpPacketProblem(packets.standard).empty() ||
        !xmpPacketProblem(packets.extended).empty()) {
        return {};
    }
    return packets;
}

} // namespace

std::string readExtendedXmp(std::istream& in, std::string_view guid) {
    if (!isGuid(guid)) {
        return {};
    }
    const std::string wanted = upperCase(guid);
    unsigned char start[2] = {};
    if (!in.read(reinterpret_cast<char*>(start), 2) || start[0] != 0xFF || start[1] != 0xD8) {
        return {};
    }
    std::map<std::uint32_t, Chunks> chunksByLength;
    for (;;) {
        if (in.get() != 0xFF) {
            break;
        }
        int marker = in.get();
        while (marker == 0xFF) { // fill bytes
            marker = in.get();
        }
        if (marker == std::char_traits<char>::eof() || marker == markerStartOfScan ||
            marker == markerEndOfImage) {
            break;
        }
        if (hasNoLength(marker)) {
            continue;
        }
        unsigned char size[2] = {};
        if (!in.read(reinterpret_cast<char*>(size), 2)) {
            break;
        }
        const std::size_t length = static_cast<std::size_t>(size[0] << 8 | size[1]);
        if (length < 2) {
            break;
        }
        const std::streamoff payload = static_cast<std::streamoff>(length - 2);
        const std::streampos next = in.tellg() + payload;
        if (marker == markerApp1 && length - 2 > extensionHeader) {
            unsigned char header[extensionHeader];
            if (!in.read(reinterpret_cast<char*>(header), extensionHeader)) {
                break;
            }
            const std::string_view signature(reinterpret_cast<const char*>(header),
                                             extensionSignature.size());
            const std::string_view id(reinterpret_cast<const char*>(header) + signature.size(),
                                      guidLength);
            if (signature == extensionSignature && upperCase(id) == wanted) {
                const std::uint32_t full = bigEndian32(header + extensionHeader - 8);
                const std::uint32_t offset = bigEndian32(header + extensionHeader - 4);
                const std::size_t chunkSize = length - 2 - extensionHeader;
                if (offset < full && chunkSize <= full - offset) {
                    std::string chunk(chunkSize, '\0');
                    if (!in.read(chunk.data(), static_cast<std::streamsize>(chunkSize))) {
                        break;
                    }
                    chunksByLength[full].emplace(offset, std::move(chunk));
                }
            }
        }
        if (!in.seekg(next)) {
            break;
        }
    }
    // A chunk stating a wrong length cannot spoil the others: each stated length is tried.
    for (const auto& [full, chunks] : chunksByLength) {
        std::string packet = assemble(chunks, full, wanted);
        if (!packet.empty()) {
            return packet;
        }
    }
    return {};
}

void mergeExtendedXmp(std::istream& jpeg, Exiv2::XmpData& xmp) {
    initializeExiv2();
    const auto note = xmp.findKey(Exiv2::XmpKey(hasExtendedXmpKey));
    if (note == xmp.end()) {
        return;
    }
    const std::string guid = note->toString();
    xmp.erase(note);
    const std::string packet = readExtendedXmp(jpeg, guid);
    if (packet.empty() || !xmpPacketProblem(packet).empty()) {
        return;
    }
    try {
        Exiv2::XmpData extended;
        if (Exiv2::XmpParser::decode(extended, packet) != 0) {
            return;
        }
        std::set<std::string> replaced;
        for (const Exiv2::Xmpdatum& datum : extended) {
            replaced.insert(topLevelProperty(datum.key()));
        }
        replaced.erase(hasExtendedXmpKey);
        Exiv2::XmpData merged;
        for (const Exiv2::Xmpdatum& datum : xmp) {
            if (replaced.count(topLevelProperty(datum.key())) == 0) {
                merged.add(datum);
            }
        }
        for (const Exiv2::Xmpdatum& datum : extended) {
            if (replaced.count(topLevelProperty(datum.key())) != 0) {
                merged.add(datum);
            }
        }
        xmp = std::move(merged);
    } catch (const std::exception&) {
        // A packet the toolkit cannot read: the standard properties remain.
    }
}

JpegXmpPackets packageXmpForJpeg(const Exiv2::XmpData& source) {
    initializeExiv2();
    try {
        return withinXmpLimits(splitForJpeg(source));
    } catch (const std::exception&) {
        return {};
    }
}

bool insertExtendedXmp(std::vector<unsigned char>& jpeg, const JpegXmpPackets& packets) {
    if (packets.extended.empty()) {
        return true;
    }
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        return false;
    }
    std::size_t at = 2;
    std::size_t insertAt = 0;
    while (insertAt == 0 && at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        if (marker == markerStartOfScan || marker == markerEndOfImage) {
            break;
        }
        if (marker == 0xFF) { // a fill byte
            ++at;
            continue;
        }
        if (hasNoLength(marker)) {
            at += 2;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        const std::size_t end = at + 2 + length;
        if (length < 2 || end > jpeg.size()) {
            break;
        }
        if (marker == markerApp1 && length - 2 >= standardSignature.size() &&
            std::memcmp(jpeg.data() + at + 4, standardSignature.data(), standardSignature.size()) ==
                0) {
            insertAt = end;
        }
        at = end;
    }
    if (insertAt == 0) {
        return false;
    }
    const std::string& extended = packets.extended;
    std::vector<unsigned char> segments;
    for (std::size_t offset = 0; offset < extended.size(); offset += extendedXmpChunkSize) {
        const std::size_t chunk = std::min(extendedXmpChunkSize, extended.size() - offset);
        const std::size_t length = 2 + extensionHeader + chunk;
        segments.push_back(0xFF);
        segments.push_back(markerApp1);
        segments.push_back(static_cast<unsigned char>(length >> 8));
        segments.push_back(static_cast<unsigned char>(length & 0xFF));
        segments.insert(segments.end(), extensionSignature.begin(), extensionSignature.end());
        segments.insert(segments.end(), packets.guid.begin(), packets.guid.end());
        appendBigEndian32(segments, static_cast<std::uint32_t>(extended.size()));
        appendBigEndian32(segments, static_cast<std::uint32_t>(offset));
        segments.insert(segments.end(), extended.begin() + static_cast<std::ptrdiff_t>(offset),
                        extended.begin() + static_cast<std::ptrdiff_t>(offset + chunk));
    }
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(insertAt), segments.begin(),
                segments.end());
    return true;
}

} // namespace lumivo
