// The bounded pre-check every XMP packet passes before an XMP parser sees it.
#include "imagefiles/XmpLimits.h"
#include "tests/support/FilesIn.h"

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace lumivo {
namespace {

// The count must not be negative: the cast to an unsigned size would turn it into a huge number
// and reserve would throw. With the 17 bytes of "<rdf:Bag><rdf:li>" and 20,000 repeats, 340,000
// bytes are set aside once, so the loop does not reallocate.
std::string repeated(const std::string& text, long times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (long i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A whole packet: wrapper, rdf:RDF and the given descriptions.
std::string packet(const std::string& descriptions) {
    // The begin value is the UTF-8 byte order mark, written as three hex escapes; the escaped
    // quote after it is no hex digit, so the last escape ends there. Two elements stay open around
    // the descriptions, which puts each description at level 3. The depth sums in the helpers
    // below depend on that.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           descriptions + "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// The attributes are pasted directly after the quote that closes xmlns:lv, so a non-empty argument
// has to bring its own leading space. The lv prefix used by the other helpers is declared here and
// nowhere else, so their markup belongs inside such a description.
std::string description(const std::string& attributes, const std::string& body) {
    return "<rdf:Description rdf:about=\"\" xmlns:lv=\"http://example.com/lv/\"" + attributes +
           ">" + body + "</rdf:Description>\n";
}

// `count` distinct properties, as elements or as attributes.
std::string propertyElements(long count, long first = 0) {
    // The names run from first to first + count - 1, so two calls with adjoining ranges share no
    // property. For example, a count of 3 from 10 gives lv:p10, lv:p11 and lv:p12.
    std::string out;
    for (long i = first; i < first + count; ++i) {
        const std::string name = "lv:p" + std::to_string(i);
        out += "<" + name + ">v</" + name + ">";
    }
    return out;
}

std::string propertyAttributes(long count) {
    std::string out;
    for (long i = 0; i < count; ++i) {
        // The leading space separates each attribute from the one before it and from what
        // description() has already written.
        out += " lv:a" + std::to_string(i) + "=\"v\"";
    }
    return out;
}

// `bags` arrays, each in an item of the one before, inside a property.
std::string nestedBags(long bags) {
    // Each bag costs two levels, one for rdf:Bag and one for rdf:li, on top of three for the
    // packet and one for lv:tree. Fifteen bags therefore reach level 34, well inside the limit of
    // 64.
    return packet(description("", "<lv:tree>" + repeated("<rdf:Bag><rdf:li>", bags) + "x" +
                                      repeated("</rdf:li></rdf:Bag>", bags) + "</lv:tree>"));
}

// A packet `depth` elements deep: xmpmeta, RDF, the description and
// elements nested inside it.
std::string nestedTo(int depth) {
    // The three wrapping elements are subtracted, so a depth of 64 writes 61 nested lv:a elements.
    // A depth below 3 would hand repeated() a negative count.
    return packet(description("", repeated("<lv:a>", depth - 3) + repeated("</lv:a>", depth - 3)));
}

// What a raw developer writes after a long edit: Camera Raw settings as
// attributes, an edit history of structures, keywords, and a darktable
// history of 1,000 steps (thousands of elements, nested some 15 levels).
std::string realShapedPacket() {
    // The last attribute written is crs:Setting299, which the test below looks up by name, so the
    // loop bound and that key have to change together.
    std::string cameraRaw;
    for (int i = 0; i < 300; ++i) {
        cameraRaw += " crs:Setting" + std::to_string(i) + "=\"+" + std::to_string(i) + "\"";
    }
    std::string history;
    // Each event is one list item with five child elements. The same five names come back in 400
    // items, but each item is a structure of its own, so they do not add up in one place.
    for (int i = 0; i < 400; ++i) {
        history +=
            "<rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action>"
            "<stEvt:instanceID>xmp.iid:" +
            std::to_string(i) +
            "</stEvt:instanceID><stEvt:when>2024-02-03T21:07:05+01:00</stEvt:when>"
            "<stEvt:softwareAgent>Adobe Photoshop Lightroom Classic 13.1</stEvt:softwareAgent>"
            "<stEvt:changed>/metadata</stEvt:changed></rdf:li>";
    }
    std::string keywords;
    for (int i = 0; i < 1500; ++i) {
        keywords += "<rdf:li>keyword " + std::to_string(i) + "</rdf:li>";
    }
    std::string darktable;
    // Each step is one element with nine attributes, so this list alone brings 10,000 of the
    // 50,000 elements and attributes allowed. It is the largest part of the packet.
    for (int i = 0; i < 1000; ++i) {
        darktable += "<rdf:li darktable:num=\"" + std::to_string(i) +
                     "\" darktable:operation=\"exposure\" darktable:enabled=\"1\" "
                     "darktable:modversion=\"6\" darktable:params=\"0000c0bf\" "
                     "darktable:multi_name=\"\" darktable:multi_priority=\"0\" "
                     "darktable:blendop_version=\"11\" darktable:blendop_params=\"gz12eJxj\"/>";
    }
    // Nested structures, 16 levels from the packet's root.
    const std::string deepStructure =
        "<lv:regions rdf:parseType=\"Resource\">" +
        repeated("<lv:area><rdf:Seq><rdf:li rdf:parseType=\"Resource\">", 4) + "<lv:x>1</lv:x>" +
        repeated("</rdf:li></rdf:Seq></lv:area>", 4) + "</lv:regions>";
    // Each group gets its own description with the prefixes it uses. The Camera Raw settings go
    // inside a start tag that is still open and is closed by "/>" afterwards. Altogether the
    // packet holds roughly 14,600 elements and attributes, and lv:x lies 17 elements deep counting
    // the root (4, then 4 times 3, then itself), so it stays under each limit.
    return packet("<rdf:Description rdf:about=\"\" "
                  "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"" +
                  cameraRaw + "/>\n" +
                  "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
                  "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/"
                  "ResourceEvent#\"><xmpMM:History><rdf:Seq>" +
                  history + "</rdf:Seq></xmpMM:History></rdf:Description>\n" +
                  "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                  "<dc:subject><rdf:Bag>" +
                  keywords + "</rdf:Bag></dc:subject></rdf:Description>\n" +
                  "<rdf:Description rdf:about=\"\" xmlns:darktable=\"http://darktable.sf.net/\">"
                  "<darktable:history><rdf:Seq>" +
                  darktable + "</rdf:Seq></darktable:history></rdf:Description>\n" +
                  description("", deepStructure));
}

// xmpPacketProblem answers with an empty string for a packet that passes and with the reason for
// one that is refused.
TEST(XmpLimits, RealShapedPacketsPass) {
    const std::string real = realShapedPacket();
    EXPECT_EQ(xmpPacketProblem(real), "");
    // The same packet is good XMP to exiv2, which reads all of it.
    Exiv2::XmpParser::initialize();
    Exiv2::XmpData xmp;
    // Decoding returns 0 on success. The assertion stops the test here, since the count and the
    // lookup below mean nothing after a failed decode.
    ASSERT_EQ(Exiv2::XmpParser::decode(xmp, real), 0);
    // Only 304 properties stand at the top level: 300 settings, two histories, the keywords and
    // lv:regions. A count above 10,000 therefore shows that the fields inside the lists were read
    // too.
    EXPECT_GT(xmp.count(), 10'000L);
    EXPECT_NE(xmp.findKey(Exiv2::XmpKey("Xmp.crs.Setting299")), xmp.end());

    // Input with no bytes, and a description with no properties, break no limit and so pass.
    EXPECT_EQ(xmpPacketProblem(""), "");
    EXPECT_EQ(xmpPacketProblem(packet(description("", ""))), "");
}

// The cases sit on both sides of the limits and compare the whole reason, so a packet refused by
// the wrong limit fails too.
TEST(XmpLimits, PacketsBeyondALimitAreRefusedWithTheReason) {
    const long most = kMaxXmpPropertiesInOnePlace;
    struct Case {
        const char* what;
        std::string packet;
        std::string reason; // "" when the packet passes
    };
    // The numbers in the expected reasons are written out, while the packets are sized from the
    // constants. Changing a limit means changing its text here as well.
    const std::string tooDeep = "XMP nested more than 64 levels";
    const std::string tooManyProperties = "XMP has more than 5000 properties in one place";
    // The allowed packet also carries rdf:about and xmlns:lv, so those two do not count as
    // properties. With a limit of 5000, the split case writes p0 to p2499 and then p2500 to p5000:
    // 5001 names, though neither description exceeds the limit alone. That split needs an even
    // limit. The 50,000 keywords go over only because the surrounding elements are counted too,
    // and the large text fills the byte limit before its wrapper is added.
    const Case cases[] = {
        {"20,000 nested bags", nestedBags(20'000), tooDeep},
        {"64 levels", nestedTo(64), ""},
        {"65 levels", nestedTo(65), tooDeep},
        {"15 nested bags", nestedBags(15), ""},
        {"40,000 properties", packet(description("", propertyElements(40'000))), tooManyProperties},
        {"as many properties as allowed", packet(description("", propertyElements(most))), ""},
        {"one more", packet(description("", propertyElements(most + 1))), tooManyProperties},
        {"one more as attributes", packet(description(propertyAttributes(most + 1), "")),
         tooManyProperties},
        // The toolkit gathers every description's properties into one.
        {"one more over two descriptions",
         packet(description("", propertyElements(most / 2)) +
                description("", propertyElements(most / 2 + 1, most / 2))),
         tooManyProperties},
        {"one more in a structure",
         packet(description("", "<lv:s rdf:parseType=\"Resource\">" + propertyElements(most + 1) +
                                    "</lv:s>")),
         tooManyProperties},
        // Array items are not looked up by name.
        {"20,000 keywords",
         packet(description("", "<lv:k><rdf:Bag>" + repeated("<rdf:li>k</rdf:li>", 20'000) +
                                    "</rdf:Bag></lv:k>")),
         ""},
        {"too many elements",
         packet(description("", "<lv:k><rdf:Bag>" + repeated("<rdf:li>k</rdf:li>", 50'000) +
                                    "</rdf:Bag></lv:k>")),
         "XMP has more than 50000 elements and attributes"},
        {"too large",
         packet(description("", "<lv:t>" + std::string(kMaxXmpPacketBytes, 'a') + "</lv:t>")),
         "XMP larger than 8388608 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xmpPacketProblem(c.packet), c.reason);
    }
}

// Markup that holds '<' and '>' where they are not tags: only real tags count.
TEST(XmpLimits, QuotesCommentsAndCdataAreFollowed) {
    // Seventy levels break the limit of 64 by themselves, so a packet holding this text passes
    // only if its tags are not counted. The text contains no quote, "--", "]]>" or "?>", so it
    // fits into each kind of markup below without ending it.
    const std::string deep = repeated("<lv:a>", 70) + repeated("</lv:a>", 70);
    const std::string hidden = "<lv:a>" + deep + "</lv:a>";
    // Only pass or refuse is compared here, so the wording of a refusal may change without
    // touching this table.
    struct Case {
        const char* what;
        std::string packet;
        bool passes;
    };
    // The unterminated comment swallows the rest of the packet and the added <lv:x>, as no "-->"
    // follows. The unterminated quote runs on to the first quote of the trailer's end="w", whose
    // second quote then opens another that nothing closes.
    const Case cases[] = {
        {"tags in a comment", packet(description("", "<!-- " + hidden + " -->")), true},
        {"tags in CDATA", packet(description("", "<lv:t><![CDATA[" + hidden + "]]></lv:t>")), true},
        {"tags in a processing instruction", packet(description("", "<?pi " + hidden + "?>")),
         true},
        {"tags in double quotes", packet(description(" lv:q=\"" + hidden + "\"", "")), true},
        {"tags in single quotes", packet(description(" lv:q='" + hidden + "'", "")), true},
        // A '>' inside a comment, a quote or a processing instruction ends nothing.
        {"deep after a comment with '>'", packet(description("", "<!-- > -->" + deep)), false},
        {"deep inside a quoted '>'",
         packet(description("", "<lv:t lv:q=\"a > b\" lv:r='>'>" + deep + "</lv:t>")), false},
        {"deep after an instruction with '>'", packet(description("", "<?pi a > b ?>" + deep)),
         false},
        {"deep with spaces in its tags",
         packet(description("", repeated("<lv:a\n\t>", 70) + repeated("</lv:a\n>", 70))), false},
        {"a document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + packet(""), false},
        {"an unterminated comment", packet(description("", "<!-- ")) + "<lv:x>", false},
        {"an unterminated quote", packet(description(" lv:q=\"x", "")), false},
        {"a closing tag with nothing open", "</lv:a>" + packet(""), false},
        {"an attribute without a value", packet(description(" lv:q", "")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string problem = xmpPacketProblem(c.packet);
        EXPECT_EQ(problem.empty(), c.passes) << problem;
    }
}

// The XMP fuzz target's seeds pass, and every packet that once crashed or
// stalled a parser (fuzz/regressions/xmp) is refused.
TEST(XmpFuzzFiles, SeedsPassAndKnownBadPacketsAreRefused) {
    namespace fs = std::filesystem;
    // Binary mode keeps line endings as they are in the file. A file that cannot be opened reads
    // as an empty string, which passes the check; the seed loop still notices through xmp.empty(),
    // and the regression loop through its demand for a reason.
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const fs::path files(LUMIVO_FUZZ_FILES);
    const std::vector<fs::path> seeds = test::filesIn(files / "corpus" / "xmp");
    // Without this, an empty or misplaced directory would let the loop run zero times and the test
    // pass. The regression files get the same guard.
    ASSERT_FALSE(seeds.empty());
    Exiv2::XmpParser::initialize();
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.string());
        const std::string packet = bytesOf(seed);
        EXPECT_EQ(xmpPacketProblem(packet), "");
        Exiv2::XmpData xmp;
        // Passing the check is not enough for a seed: exiv2 must also decode it and find at least
        // one property.
        EXPECT_EQ(Exiv2::XmpParser::decode(xmp, packet), 0);
        EXPECT_FALSE(xmp.empty());
    }
    const std::vector<fs::path> cases = test::filesIn(files / "regressions" / "xmp");
    ASSERT_FALSE(cases.empty());
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        // These packets go to the check only and are not handed to exiv2, since parsing them is
        // what the check has to prevent.
        EXPECT_NE(xmpPacketProblem(bytesOf(path)), "");
    }
}

} // namespace
} // namespace lumivo
