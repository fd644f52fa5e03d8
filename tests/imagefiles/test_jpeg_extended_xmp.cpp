// XMP larger than one JPEG segment: read back whole from the standard and
// extended packets, and written so that nothing is lost and the save never
// fails, whatever the format.
#include "imagefiles/ExivSupport.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/JpegExtendedXmp.h"
#include "imagefiles/Md5.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/XmpLimits.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace lumivo {
namespace {

using fixtures::ScratchFolder;

// Joins `times` copies with no separator; zero or fewer copies give an empty string.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST(Md5, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // Padding adds one marker byte and an eight-byte length, so 55 + 9 = 64 fills one block
    // exactly, while 56 needs a second. 119 + 9 = 128 fills two, and 120 spills into a third. 63,
    // 64 and 65 step over the edge of the data block itself.
    const Case cases[] = {
        // RFC 1321's test suite
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {repeated("1234567890", 8), "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // lengths around the padding's block boundaries
        {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
        {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
        {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
        {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
        {std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"},
        {std::string(119, 'a'), "8A7BD0732ED6A28CE75F6DABC90E1613"},
        {std::string(120, 'a'), "5F61C0CCAD4CAC44C75FF505E1F1E537"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(md5Hex(c.input), c.digest) << c.input.size() << " bytes";
    }
    // 300 × 256 = 76,800 bytes, or 1,200 whole blocks, holding each byte value 300 times. Zero
    // bytes and bytes above 0x7F are among them, so a digest that stops at a NUL or depends on the
    // sign of char would differ.
    std::string bytes;
    for (int i = 0; i < 300 * 256; ++i) {
        bytes.push_back(static_cast<char>(i & 0xff));
    }
    EXPECT_EQ(md5Hex(bytes), "97AB7D414A0DF5138AFC887EE74A0AFF");
}

// Shared by largeXmp(), which writes the keywords, and seenIn(), which looks for the last one. The
// write test below spells that last one out as "keyword 1999 ", so it has to change together with
// this number.
constexpr int keywordCount = 2000;

// XMP well over one segment: 2000 long keywords, a history, a title and a
// description.
Exiv2::XmpData largeXmp() {
    Exiv2::XmpData xmp;
    for (int i = 0; i < keywordCount; ++i) {
        // Assigning to an array property in Exiv2 appends an item instead of replacing the value,
        // so the loop builds one bag of 2000 items. Their text alone comes to about 109,000
        // characters, far more than the 65,533 payload bytes of one segment.
        xmp["Xmp.dc.subject"] =
            "keyword " + std::to_string(i) + " with enough words to make the packet large";
    }
    // seenIn() compares this value in full, so its length and letter must stay the same in both
    // places.
    xmp["Xmp.photoshop.History"] = std::string(3000, 'h');
    xmp["Xmp.dc.title"] = "lang=x-default Harbour";
    xmp["Xmp.dc.description"] = "lang=x-default The long description";
    return xmp;
}

// A non-zero result from encode() becomes an exception, because a helper that returns a string
// cannot use the fatal gtest assertions. The flags decide whether the packet gets its wrapper,
// which changes the bytes and so the digest.
std::string serialise(const Exiv2::XmpData& xmp, std::uint16_t flags) {
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, flags) != 0) {
        throw std::runtime_error("cannot serialise the fixture's XMP");
    }
    return packet;
}

// Wraps a payload as an APP1 segment. The length field counts its own two bytes but not the
// marker, so the longest payload is 65,533 bytes; a longer one throws, as its length would not fit
// in two bytes.
std::string segment(const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    if (length > 0xFFFF) {
        throw std::runtime_error("fixture segment too long");
    }
    // The length goes out high byte first. A full chunk has 35 + 32 + 4 + 4 + 30,000 = 30,075
    // payload bytes, so its length is 30,077 = 0x757D, written as 75 7D.
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + payload;
}

// Most significant byte first, whatever the machine's own order: 30000 = 0x7530 gives 00 00 75 30.
std::string bigEndian32(std::uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return bytes;
}

// One piece of an extended packet with the header fields that go before it. `fullLength` is the
// size of the whole packet, not of `data`, and `offset` is where `data` begins in it. Nothing here
// keeps the fields consistent, which lets the tests set contradictory ones.
struct ExtensionChunk {
    std::string guid;
    std::uint32_t fullLength = 0;
    std::uint32_t offset = 0;
    std::string data;
};

// The explicit 35 keeps the NUL that ends the 34-character signature; built from the bare literal,
// the string would stop before it. The digest, the full length and the offset follow in that
// order, then the data.
std::string extensionSegment(const ExtensionChunk& chunk) {
    return segment(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + chunk.guid +
                   bigEndian32(chunk.fullLength) + bigEndian32(chunk.offset) + chunk.data);
}

// A JPEG file whose XMP is split as another program would write it: the
// standard packet holds the title, a short description and the note; the
// extended packet holds the keywords, the history and a long description.
class ExtendedXmpJpeg {
public:
    // The order matters: the extended packet is serialised first, its digest is taken over those
    // exact bytes, and only then can the standard packet be built with that digest in its note.
    explicit ExtendedXmpJpeg(const ScratchFolder& folder) : folder_(folder) {
        initializeExiv2();
        Exiv2::XmpData extended = largeXmp();
        // With the title in the standard packet alone, a test can tell that the standard
        // properties survive when the extended packet is ignored.
        extended.erase(extended.findKey(Exiv2::XmpKey("Xmp.dc.title")));
        extendedPacket = serialise(extended, Exiv2::XmpParser::useCompactFormat |
                                                 Exiv2::XmpParser::omitPacketWrapper);
        guid = md5Hex(extendedPacket);
        Exiv2::XmpData standard;
        standard["Xmp.dc.title"] = "lang=x-default Harbour";
        // Differs on purpose from the description in the extended packet, so the value read back
        // shows which packet supplied it.
        standard["Xmp.dc.description"] = "lang=x-default Short";
        standard[hasExtendedXmpKey] = guid;
        standardPacket = serialise(standard, Exiv2::XmpParser::useCompactFormat);
        // Offsets run 0, 30000, 60000 and so on, and substr() cuts the last piece short at the end
        // of the packet. The packet has more than 110,000 bytes, so there are at least four
        // chunks, enough for the read cases that index chunks 1 and 2.
        for (std::uint32_t offset = 0; offset < extendedPacket.size(); offset += 30000) {
            chunks.push_back({guid, static_cast<std::uint32_t>(extendedPacket.size()), offset,
                              extendedPacket.substr(offset, 30000)});
        }
    }

    // Replaces the extended packet (and the note naming it) with `packet`.
    void useExtendedPacket(const std::string& packet) {
        extendedPacket = packet;
        // The digest, the note and the chunks are all made anew from the given packet, so they
        // agree with one another and a reader that ignores it must do so because of its content.
        guid = md5Hex(extendedPacket);
        Exiv2::XmpData standard;
        standard["Xmp.dc.title"] = "lang=x-default Harbour";
        standard[hasExtendedXmpKey] = guid;
        standardPacket = serialise(standard, Exiv2::XmpParser::useCompactFormat);
        chunks.clear();
        for (std::uint32_t offset = 0; offset < extendedPacket.size(); offset += 30000) {
            chunks.push_back({guid, static_cast<std::uint32_t>(extendedPacket.size()), offset,
                              extendedPacket.substr(offset, 30000)});
        }
    }

    // Writes the photo with the chunks as they are now.
    std::string write(const std::string& name) const {
        // Takes an ordinary JPEG and puts the XMP segments into it. Calling it again with the same
        // name overwrites the earlier photo.
        const std::string path = folder_.file(name);
        fixtures::writePixels(path, fixtures::rgbOf(fixtures::quadrantPattern(32, 24)));
        std::ifstream in(path, std::ios::binary);
        std::string jpeg((std::istreambuf_iterator<char>(in)), {});
        // The same path is written again below, so the reading stream is closed first.
        in.close();
        // 29 is the 28-character signature plus its NUL.
        std::string segments =
            segment(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + standardPacket);
        for (const ExtensionChunk& chunk : chunks) {
            segments += extensionSegment(chunk);
        }
        // Offset 2 is just after the two-byte start-of-image marker, so the XMP comes before the
        // file's other segments. The chunks stay in the order of the vector, which is how tests
        // shuffle them.
        jpeg.insert(2, segments);
        folder_.write(name, jpeg);
        return path;
    }

    // write() does not read this field; it uses `standardPacket` and `chunks`. Changing it alone
    // leaves the file as it was, so useExtendedPacket() is the way to swap the packet.
    std::string extendedPacket;
    std::string guid;
    std::string standardPacket;
    std::vector<ExtensionChunk> chunks;

private:
    // Held by reference, so the folder must outlive the fixture.
    const ScratchFolder& folder_;
};

// What of the large XMP a metadata dictionary holds.
struct XmpSeen {
    bool title = false;
    bool keywords = false; // all of them
    bool history = false;
    std::string description;
    bool note = false;
};

XmpSeen seenIn(const ImageMetadata& metadata) {
    XmpSeen seen;
    seen.title = metadata.text("Xmp.dc.title").find("Harbour") != std::string::npos;
    const std::string keywords = metadata.text("Xmp.dc.subject");
    // Looks for the first and the last keyword, 0 and 1999, as a sign that the list is whole. The
    // space after each number makes the match cover the complete number.
    seen.keywords =
        keywords.find("keyword 0 ") != std::string::npos &&
        keywords.find("keyword " + std::to_string(keywordCount - 1) + " ") != std::string::npos;
    seen.history = metadata.text("Xmp.photoshop.History") == std::string(3000, 'h');
    const std::string description = metadata.text("Xmp.dc.description");
    // Drops the language tag in front of the text, up to and including the first space. If there
    // is no space, find() gives npos, adding 1 wraps to 0 and the whole string is kept.
    seen.description = description.substr(description.find(' ') + 1);
    seen.note = metadata.contains(hasExtendedXmpKey);
    return seen;
}

TEST(ExtendedXmpRead, ChunksAreCheckedAndBadOnesIgnored) {
    struct Case {
        const char* name;
        // Applied to a newly built fixture before the photo is written, so a change made for one
        // case does not reach the next.
        std::function<void(ExtendedXmpJpeg&)> change;
        bool whole; // the extended packet is read
    };
    const Case cases[] = {
        {"as written", [](ExtendedXmpJpeg&) {}, true},
        {"chunks in reverse order",
         [](ExtendedXmpJpeg& f) { std::reverse(f.chunks.begin(), f.chunks.end()); }, true},
        {"a chunk repeated", [](ExtendedXmpJpeg& f) { f.chunks.push_back(f.chunks[1]); }, true},
        {"chunks of another packet among them",
         [](ExtendedXmpJpeg& f) {
             // The stranger has the same offset, length and size as a real chunk and differs only
             // in digest and data. A reader that did not compare digests would copy the x's into
             // the packet.
             ExtensionChunk other = f.chunks[0];
             other.guid = md5Hex("another packet");
             other.data = std::string(other.data.size(), 'x');
             f.chunks.insert(f.chunks.begin() + 1, other);
         },
         true},
        {"a stray chunk stating another length",
         [](ExtendedXmpJpeg& f) {
             // This chunk carries the right digest and comes first, so a reader that took the
             // packet's length from the first chunk it met would turn down the genuine ones after
             // it.
             ExtensionChunk stray = f.chunks[0];
             stray.fullLength += 7;
             stray.data = std::string(stray.data.size(), 'y');
             f.chunks.insert(f.chunks.begin(), stray);
         },
         true},
        {"a chunk reaching past the stated length",
         [](ExtendedXmpJpeg& f) {
             // With the offset ten bytes before the stated end, data longer than ten bytes runs
             // over it. The chunk has to be dropped by itself, since the genuine chunks that
             // follow still make up the packet.
             ExtensionChunk past = f.chunks.back();
             past.offset = past.fullLength - 10;
             f.chunks.insert(f.chunks.begin(), past);
         },
         true},
        {"the digest in lower case",
         [](ExtendedXmpJpeg& f) {
             // Only the chunks change; the note keeps the upper-case digest, so the two must be
             // compared without regard to case.
             for (ExtensionChunk& chunk : f.chunks) {
                 std::transform(chunk.guid.begin(), chunk.guid.end(), chunk.guid.begin(),
                                [](unsigned char c) { return std::tolower(c); });
             }
         },
         true},
        {"a chunk missing", [](ExtendedXmpJpeg& f) { f.chunks.erase(f.chunks.begin() + 1); },
         false},
        {"one byte changed", [](ExtendedXmpJpeg& f) { f.chunks[2].data[100] ^= 1; }, false},
        {"every chunk names another packet",
         [](ExtendedXmpJpeg& f) {
             // The chunks still agree among themselves and form a complete packet, but their
             // digest is not the one in the note.
             for (ExtensionChunk& chunk : f.chunks) {
                 chunk.guid = md5Hex("another packet");
             }
         },
         false},
        {"no chunks at all", [](ExtendedXmpJpeg& f) { f.chunks.clear(); }, false},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        ExtendedXmpJpeg fixture(folder);
        c.change(fixture);
        const std::string path = fixture.write("photo.jpg");
        const ImageMetadataRef metadata = readImageMetadata(path);
        ASSERT_NE(metadata, nullptr) << c.name;
        const XmpSeen seen = seenIn(*metadata);
        // The title is only in the standard packet, so it must be there in each case, whether or
        // not the extended packet is accepted.
        EXPECT_TRUE(seen.title) << c.name;
        EXPECT_EQ(seen.keywords, c.whole) << c.name;
        EXPECT_EQ(seen.history, c.whole) << c.name;
        // A property in both packets takes the extended value.
        EXPECT_EQ(seen.description, c.whole ? "The long description" : "Short") << c.name;
        // The note describes how the file was split and must not reach the dictionary, even when
        // the extended packet was ignored.
        EXPECT_FALSE(seen.note) << c.name;
        // Whatever the chunks, the picture reads.
        EXPECT_EQ(PhotoFile(path).width, 32) << c.name;
    }
}

// `count` properties side by side, `depth` levels of arrays inside one more.
std::string extendedPacketOf(long count, int depth) {
    // The XML is written by hand, which gives direct control over the number of properties and the
    // depth. Property names run from p0 to p(count - 1), followed by `tree`.
    std::string body;
    for (long i = 0; i < count; ++i) {
        body += "<lv:p" + std::to_string(i) + ">v</lv:p" + std::to_string(i) + ">";
    }
    // All levels are opened, then closed in mirror order, so the XML stays well formed at any
    // depth. Each level nests two elements, a bag and its item: depth 10 gives 20 of them around
    // the x.
    body += "<lv:tree>" + repeated("<rdf:Bag><rdf:li>", depth) + "x" +
            repeated("</rdf:li></rdf:Bag>", depth) + "</lv:tree>";
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" xmlns:lv=\"http://example.com/lumivo-test/\">" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// An extended packet beyond the XMP limits is never parsed: the standard
// properties stay, as when the extended packet is missing.
TEST(ExtendedXmpRead, PacketsBeyondTheXmpLimitsAreNotParsed) {
    struct Case {
        const char* name;
        std::string packet;
        bool merged;
    };
    const Case cases[] = {
        {"within the limits", extendedPacketOf(100, 10), true},
        {"too many properties", extendedPacketOf(kMaxXmpPropertiesInOnePlace + 1, 1), false},
        {"too deep", extendedPacketOf(1, 20'000), false},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendedXmpJpeg fixture(folder);
        fixture.useExtendedPacket(c.packet);
        const std::string path = fixture.write("photo.jpg");
        Exiv2::XmpData xmp;
        // The standard packet is decoded directly and then merged from the file's stream, so the
        // outcome is that of mergeExtendedXmp() itself.
        ASSERT_EQ(Exiv2::XmpParser::decode(xmp, fixture.standardPacket), 0);
        std::ifstream jpeg(path, std::ios::binary);
        mergeExtendedXmp(jpeg, xmp);
        EXPECT_NE(xmp.findKey(Exiv2::XmpKey("Xmp.dc.title")), xmp.end());
        EXPECT_EQ(xmp.findKey(Exiv2::XmpKey(hasExtendedXmpKey)), xmp.end());
        // p0 is in the extended packet of each case and not in the standard one, so finding it
        // means that the packet was merged.
        EXPECT_EQ(xmp.findKey(Exiv2::XmpKey("Xmp.lv.p0")) != xmp.end(), c.merged);
    }
}

TEST(ExtendedXmpRead, TruncatedAndDamagedStreamsGiveNothing) {
    ScratchFolder folder;
    ExtendedXmpJpeg fixture(folder);
    std::ifstream in(fixture.write("photo.jpg"), std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    {
        std::istringstream whole(jpeg);
        // The result is the packet's exact bytes, joined across the chunks, not a parsed or
        // reformatted form.
        EXPECT_EQ(readExtendedXmp(whole, fixture.guid), fixture.extendedPacket);
    }
    // Cut anywhere inside the segments, the stream gives either nothing or the whole packet.
    for (std::size_t cut = 0; cut < jpeg.size(); cut += 997) {
        std::istringstream truncated(jpeg.substr(0, cut));
        const std::string packet = readExtendedXmp(truncated, fixture.guid);
        EXPECT_TRUE(packet.empty() || packet == fixture.extendedPacket) << cut;
    }
    // Empty, too short, the right length but not hexadecimal, and the real digest with one
    // character too many. The last shows that a matching beginning is not enough.
    const std::string notGuids[] = {"", "1234", std::string(32, 'G'), fixture.guid + "0"};
    for (const std::string& guid : notGuids) {
        std::istringstream stream(jpeg);
        EXPECT_EQ(readExtendedXmp(stream, guid), "") << guid;
    }
    // A segment length shorter than its own length field ends the walk.
    std::string damaged = jpeg;
    // Overwrites the marker and length of the first segment, four bytes for four, so the extended
    // segments after it stay intact. The length counts its own two bytes, so 1 is impossible, and
    // without a usable length the next segment cannot be located.
    damaged.replace(2, 4, std::string("\xFF\xE1\x00\x01", 4));
    std::istringstream stream(damaged);
    EXPECT_EQ(readExtendedXmp(stream, fixture.guid), "");
}

// The APP1 segments of a JPEG file before its first scan, as (signature, size of the
// whole segment); fails the test on a malformed segment list.
std::vector<std::pair<std::string, std::size_t>> app1Segments(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::pair<std::string, std::size_t>> found;
    // The checks here are the non-fatal kind, since a function that returns a value cannot use
    // ASSERT. The walk still ends on bad input, because each round moves forward by at least the
    // two marker bytes.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        EXPECT_EQ(static_cast<unsigned char>(jpeg[at]), 0xFF) << at;
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        // Compressed picture data follows the start-of-scan header and is not a list of segments
        // with lengths, so the walk has to stop here.
        if (marker == 0xDA) {
            return found;
        }
        // Without the unsigned casts, bytes of 0x80 and above could be sign-extended and spoil the
        // length.
        const std::size_t length = static_cast<unsigned char>(jpeg[at + 2]) << 8 |
                                   static_cast<unsigned char>(jpeg[at + 3]);
        EXPECT_GE(length, 2u);
        EXPECT_LE(at + 2 + length, jpeg.size());
        if (marker == 0xE1) {
            const std::string payload = jpeg.substr(at + 4, length - 2);
            // The signature ends at the first NUL; a payload without one is taken whole. The size
            // adds the two marker bytes to the length field.
            found.emplace_back(payload.substr(0, payload.find('\0')), length + 2);
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no scan in " << path;
    return found;
}

// A PNG photo whose one XMP packet is far larger than a JPEG segment.
std::string largeXmpPng(const ScratchFolder& folder) {
    initializeExiv2();
    const std::string path = folder.file("large-xmp.png");
    fixtures::writePixels(path, fixtures::rgbOf(fixtures::quadrantPattern(32, 24)));
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::XmpData xmp = largeXmp();
    // A thumbnail of the unedited photo, which no saved copy may carry.
    Exiv2::XmpTextValue thumbnails;
    // The array node is added before its items, which then refer to it by index; XMP array indexes
    // start at 1.
    thumbnails.setXmpArrayType(Exiv2::XmpValue::xaAlt);
    xmp.add(Exiv2::XmpKey("Xmp.xmp.Thumbnails"), &thumbnails);
    xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:width"] = "8";
    xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:image"] = "AAAA";
    image->setXmpData(xmp);
    image->writeMetadata();
    return path;
}

TEST(ExtendedXmpWrite, EveryFormatKeepsLargeXmpAndJpegSplitsIt) {
    ScratchFolder folder;
    ExtendedXmpJpeg split(folder);
    // One source has its XMP split over two packets and the other has it in one, so the save is
    // tried from both layouts.
    const std::string sources[] = {split.write("split.jpg"), largeXmpPng(folder)};
    for (const std::string& source : sources) {
        const PhotoFile photo(source);
        ASSERT_NE(photo.metaInfoDict, nullptr) << source;
        const PictureRef upright = makePicture(fixtures::quadrantPattern(32, 24));
        for (const char* type : {"jpeg", "png", "tiff"}) {
            const std::string out = folder.file(std::string("saved.") + type);
            const WriteResult result = saveEnhancedImage(upright, out, type, photo, {});
            ASSERT_TRUE(result.ok) << source << " as " << type << ": " << result.error;
            EXPECT_TRUE(decodeUprightPicture(out).ok()) << source << " as " << type;

            const ImageMetadataRef saved = readImageMetadata(out);
            ASSERT_NE(saved, nullptr) << source << " as " << type;
            const XmpSeen seen = seenIn(*saved);
            EXPECT_TRUE(seen.title && seen.keywords && seen.history) << source << " as " << type;
            EXPECT_EQ(seen.description, "The long description") << source << " as " << type;
            // rfind() from position 0 matches only at the start of the key, so it catches the
            // array and everything below it. The PNG source is the one that brings thumbnails in.
            for (const auto& [key, value] : saved->entries()) {
                EXPECT_EQ(key.rfind("Xmp.xmp.Thumbnails", 0), std::string::npos) << key;
            }

            // A second reading that leaves the extended packet out, so a JPEG's note is still
            // visible here.
            const fixtures::FileMetadata plain = fixtures::readFileMetadata(out);
            if (std::string(type) == "jpeg") {
                // One standard segment that fits, extended segments after it, each
                // within the 64 KB a segment can hold.
                const auto segments = app1Segments(out);
                std::size_t standard = 0, extended = 0;
                for (const auto& [signature, size] : segments) {
                    // The length field can state at most 0xFFFF, and the marker's two bytes come
                    // on top.
                    EXPECT_LE(size, 0xFFFFu + 2);
                    if (signature == "http://ns.adobe.com/xap/1.0/") {
                        EXPECT_EQ(extended, 0u) << "extended segments before the standard one";
                        // Marker and length take 4 bytes and the signature with its NUL takes 29;
                        // the rest is the packet.
                        EXPECT_LE(size, 4 + 29 + maxStandardXmpPacket);
                        ++standard;
                    } else if (signature == "http://ns.adobe.com/xmp/extension/") {
                        ++extended;
                    }
                }
                EXPECT_EQ(standard, 1u) << source;
                // The keywords' text alone is over 100,000 bytes, so one extended segment could
                // not hold it.
                EXPECT_GE(extended, 2u) << source;
                // A reader that knows only the standard packet finds the title and the note.
                EXPECT_NE(plain.xmpText("Xmp.dc.title").find("Harbour"), std::string::npos);
                EXPECT_EQ(plain.xmpText(hasExtendedXmpKey).size(), 32u);
            } else {
                // One packet, read whole by exiv2 alone, with no note of a split.
                EXPECT_NE(plain.xmpText("Xmp.dc.subject").find("keyword 1999 "), std::string::npos)
                    << type;
                EXPECT_EQ(plain.xmpText(hasExtendedXmpKey), "") << type;
            }
        }
    }
}

TEST(ExtendedXmpWrite, MovesCameraRawThenHistoryThenTheLargest) {
    initializeExiv2();
    const std::string kb20(20000, 'c');
    struct Case {
        const char* name;
        // Sets the pressure on the standard packet. Keys in `inStandard` must be absent from the
        // extended packet, and the reverse holds for `inExtended`, so a property copied into both
        // fails.
        std::size_t descriptionSize;
        std::vector<std::string> inStandard;
        std::vector<std::string> inExtended;
    };
    // Camera Raw settings and the history go first, even when smaller than the
    // description; a description too large for any packet goes too.
    const Case cases[] = {
        {"all fits", 1000, {"Xmp.dc.title", "Xmp.dc.description", "Xmp.crs.Exposure"}, {}},
        {"camera raw makes room",
         40000,
         {"Xmp.dc.title", "Xmp.dc.description", "Xmp.photoshop.History"},
         {"Xmp.crs.Exposure", "Xmp.crs.Contrast"}},
        {"camera raw and history make room",
         50000,
         {"Xmp.dc.title", "Xmp.dc.description"},
         {"Xmp.crs.Exposure", "Xmp.crs.Contrast", "Xmp.photoshop.History"}},
        {"the largest goes last",
         70000,
         {"Xmp.dc.title", "Xmp.dc.rights"},
         {"Xmp.crs.Exposure", "Xmp.photoshop.History", "Xmp.dc.description"}},
    };
    for (const Case& c : cases) {
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.title"] = "lang=x-default Harbour";
        xmp["Xmp.dc.rights"] = "lang=x-default Mine";
        // In the larger cases the history and the exposure have 20,000 bytes each. With a
        // description of 40,000 the total is 80,000, and moving Camera Raw leaves 60,000, which
        // fits. With 50,000 it takes the history too: 90,000, 70,000, 50,000. With 70,000 the
        // description alone is still too large, so it moves as well.
        xmp["Xmp.dc.description"] = "lang=x-default " + std::string(c.descriptionSize, 'd');
        xmp["Xmp.crs.Exposure"] = c.descriptionSize > 1000 ? kb20 : "+0.5";
        // Only three characters long, yet expected to move along with the large exposure value:
        // the Camera Raw settings go as a group.
        xmp["Xmp.crs.Contrast"] = "+10";
        xmp["Xmp.photoshop.History"] = c.descriptionSize > 1000 ? kb20 : "edited";
        const JpegXmpPackets packets = packageXmpForJpeg(xmp);
        ASSERT_FALSE(packets.standard.empty()) << c.name;
        EXPECT_LE(packets.standard.size(), maxStandardXmpPacket) << c.name;
        // When nothing was split off, `extended` stays empty, so the checks below that a key is
        // absent from it still hold.
        Exiv2::XmpData standard, extended;
        ASSERT_EQ(Exiv2::XmpParser::decode(standard, packets.standard), 0) << c.name;
        if (c.inExtended.empty()) {
            EXPECT_EQ(packets.extended, "") << c.name;
            EXPECT_EQ(standard.findKey(Exiv2::XmpKey(hasExtendedXmpKey)), standard.end());
        } else {
            ASSERT_EQ(Exiv2::XmpParser::decode(extended, packets.extended), 0) << c.name;
            // The digest must cover the bytes as they will be stored, because a reader computes it
            // over the joined chunks and compares it with the note.
            EXPECT_EQ(packets.guid, md5Hex(packets.extended)) << c.name;
            const auto note = standard.findKey(Exiv2::XmpKey(hasExtendedXmpKey));
            ASSERT_NE(note, standard.end()) << c.name;
            EXPECT_EQ(note->toString(), packets.guid) << c.name;
        }
        for (const std::string& key : c.inStandard) {
            EXPECT_NE(standard.findKey(Exiv2::XmpKey(key)), standard.end()) << c.name << key;
            EXPECT_EQ(extended.findKey(Exiv2::XmpKey(key)), extended.end()) << c.name << key;
        }
        for (const std::string& key : c.inExtended) {
            EXPECT_EQ(standard.findKey(Exiv2::XmpKey(key)), standard.end()) << c.name << key;
            EXPECT_NE(extended.findKey(Exiv2::XmpKey(key)), extended.end()) << c.name << key;
        }
    }
}

// As many properties side by side as a packet read from a file may hold are
// split into packets that both pass the XMP limits and hold every property;
// more are not packaged at all (no packet of a file can hold them).
TEST(ExtendedXmpWrite, SplitsUpToTheXmpLimitsAndNoFurther) {
    initializeExiv2();
    // An XmpKey with an unregistered prefix throws, so this must come before the first "Xmp.lv"
    // key is made.
    Exiv2::XmpProperties::registerNs("http://example.com/lumivo-test/", "lv");
    const auto manyProperties = [](long count) {
        Exiv2::XmpData xmp;
        for (long i = 0; i < count; ++i) {
            Exiv2::Xmpdatum datum(Exiv2::XmpKey("Xmp.lv.p" + std::to_string(i)));
            datum.setValue("the value of property number " + std::to_string(i));
            // add() appends without searching for the key, whereas operator[] looks through the
            // existing properties each time, which is slow for so many.
            xmp.add(datum);
        }
        return xmp;
    };
    const JpegXmpPackets packets = packageXmpForJpeg(manyProperties(kMaxXmpPropertiesInOnePlace));
    ASSERT_FALSE(packets.extended.empty());
    EXPECT_LE(packets.standard.size(), maxStandardXmpPacket);
    // An empty string means that no limit is exceeded. Both packets must pass, or the program
    // would not parse its own saved file.
    EXPECT_EQ(xmpPacketProblem(packets.standard), "");
    EXPECT_EQ(xmpPacketProblem(packets.extended), "");
    Exiv2::XmpData standard, extended;
    ASSERT_EQ(Exiv2::XmpParser::decode(standard, packets.standard), 0);
    ASSERT_EQ(Exiv2::XmpParser::decode(extended, packets.extended), 0);
    // Every property, and the note.
    EXPECT_EQ(standard.count() + extended.count(), kMaxXmpPropertiesInOnePlace + 1);

    // One property more and both packets come back empty, not a partial set that would drop
    // properties unnoticed.
    const JpegXmpPackets beyond =
        packageXmpForJpeg(manyProperties(kMaxXmpPropertiesInOnePlace + 1));
    EXPECT_TRUE(beyond.standard.empty());
    EXPECT_TRUE(beyond.extended.empty());
}

TEST(ExtendedXmpWrite, JpegSaveOfSmallOrNoXmpHasNoExtendedSegments) {
    ScratchFolder folder;
    const std::string source = folder.file("camera.jpg");
    fixtures::writePixels(source, fixtures::rgbOf(fixtures::quadrantPattern(32, 24)));
    fixtures::addCameraMetadata(source, {.orientation = 1, .thumbnail = false});
    const std::string bare = folder.file("bare.jpg");
    fixtures::writePixels(bare, fixtures::rgbOf(fixtures::quadrantPattern(32, 24)));
    fixtures::addCameraMetadata(bare, {.orientation = 1, .thumbnail = false});
    {
        auto image = Exiv2::ImageFactory::open(bare);
        image->readMetadata();
        image->clearXmpData();
        image->writeMetadata();
    }
    for (const std::string& path : {source, bare}) {
        const std::string out = folder.file("out.jpg");
        const WriteResult result = saveEnhancedImage(makePicture(fixtures::quadrantPattern(32, 24)),
                                                     out, "jpeg", PhotoFile(path), {});
        ASSERT_TRUE(result.ok) << result.error;
        std::size_t xmpSegments = 0;
        for (const auto& [signature, size] : app1Segments(out)) {
            EXPECT_NE(signature, "http://ns.adobe.com/xmp/extension/") << path;
            xmpSegments += signature == "http://ns.adobe.com/xap/1.0/" ? 1 : 0;
        }
        // The photo without XMP must give no XMP segment at all, so the save may not add an empty
        // packet.
        EXPECT_EQ(xmpSegments, path == source ? 1u : 0u) << path;
        const fixtures::FileMetadata plain = fixtures::readFileMetadata(out);
        // Checked for both photos, so the absence of XMP does not cost the file its Exif data.
        EXPECT_EQ(plain.exifText("Exif.Image.Make"), "LumivoCam") << path;
    }
}

} // namespace
} // namespace lumivo
