/*
 * Checks how setting records and action entries are written as property lists and read back, in
 * memory and on disk, and that malformed, too deep or too large input ends in a SettingsFileError.
 * The refusal tests share one shape: decode inside a try block, record a failure if the call
 * returns, then inspect the caught error. XML inputs are wrapped by plistWithBody, while binary
 * ones are assembled object by object with container, reference and binaryPlist, which allows
 * reference graphs such as cycles. The disk tests run on a fixture that gives them a folder of
 * their own.
 */
#include "model/SettingArchive.h"
#include "model/SettingArchiveChecks.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// A private folder for the test's files, removed afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    fs::path file(const std::string& name) const { return dir_ / name; }
    void writeText(const fs::path& path, const std::string& text) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a reader opened next sees the whole text. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Must stay declared before dir_: members are initialised in declaration order, and dir_ is
    // filled from folder_.path().
    test::TempFolder folder_{"lumivo-archive"};
    const fs::path dir_ = folder_.path();
};

// The body goes in unescaped, so a caller can pass wrong shapes and malformed numbers on purpose.
// An empty body gives an empty root dictionary.
std::string plistWithBody(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           body + "</dict></plist>\n";
}

// A record that uses every kind, odd floats and a text that needs escaping.
SettingObject variedRecord() {
    SettingObject s;
    // The date is held as text, so the one-digit seconds must come back exactly as written.
    s.setDateString(BoxedValue::ofString("Feb-03-2024 09:07:5 PM"));
    s.setStrPresetTitle(BoxedValue::ofString("Tom & Jerry <\"quoted\"> Ünïcode"));
    // 0.1 has no exact binary form, and the round trip is compared with ==, so the XML text has to
    // carry enough digits to give back the same float. The next two values put the same demand on
    // a large and a tiny number; -123456.789f is really -123456.7890625.
    s.setSoftnessAmmount(BoxedValue::ofFloat(0.1f));
    s.setExposureAmmount(BoxedValue::ofFloat(-123456.789f));
    s.setGlowAmmount(BoxedValue::ofFloat(1e-7f));
    s.setColorFilterMode(BoxedValue::ofInteger(-7));
    s.setTempAmount(BoxedValue::ofInt(-100));
    // 2^40 is 1099511627776, beyond 32 bits, so a reader that narrowed this kind to a 32-bit
    // integer would fail the round trip.
    s.setTintAmount(BoxedValue::ofInteger(1LL << 40));
    s.setApplyContrastCorrection(BoxedValue::ofBool(true));
    // A new record holds the float 0 here, so clearing the field shows whether decoding wrongly
    // puts the default back.
    s.setVignetteSizeAmmount(std::nullopt);
    return s;
}

// The searched texts include the writer's tabs and line breaks, so a change of indentation breaks
// this test even when the data stays the same.
TEST(SettingArchive, WritesEachFieldAsAOneEntryDictionaryNamingItsKind) {
    const std::string xml = encodeSettingObject(SettingObject());
    // Key, kind and value are matched as one run of text, so an integer 50 stored under some other
    // key cannot satisfy the check.
    EXPECT_NE(xml.find("<key>saturateAmmount</key>\n\t<dict>\n\t\t<key>int</key>\n\t\t<integer>50"
                       "</integer>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<key>colorFilterMode</key>\n\t<dict>\n\t\t<key>integer</key>"),
              std::string::npos);
    EXPECT_NE(xml.find("<key>applyHDR</key>\n\t<dict>\n\t\t<key>bool</key>\n\t\t<true/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<key>strPresetTitle</key>\n\t<dict>\n\t\t<key>string</key>"),
              std::string::npos);
    // The text stops after 15 without a closing tag, which leaves the number of decimals open: 15
    // and 15.0 both match.
    EXPECT_NE(xml.find("<key>HdrAmount</key>\n\t<dict>\n\t\t<key>float</key>\n\t\t<real>15"),
              std::string::npos);
    // An absent field has no key at all.
    EXPECT_EQ(xml.find("dateString"), std::string::npos);
    // Keys follow the archive order: the title comes before the switches.
    EXPECT_LT(xml.find("strPresetTitle"), xml.find("applyHDR"));
    EXPECT_LT(xml.find("HdrAmount"), xml.find("colorFilterMode"));
}

// The three records cover the defaults, a record with every field absent, and a mix of kinds.
// Since boxes of different kinds compare unequal, an int 50 that came back as a float 50 would
// fail here.
TEST(SettingArchive, RoundTripKeepsValuesKindsAndAbsenceInBothFormats) {
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        SCOPED_TRACE(format == PlistFormat::Xml ? "xml" : "binary");
        for (const SettingObject& record :
             {SettingObject(), SettingObject::bare(), variedRecord()}) {
            // The second argument is the source label that errors carry; nothing is opened under
            // that name.
            const SettingObject back =
                decodeSettingObject(encodeSettingObject(record, format), "memory");
            EXPECT_EQ(back, record);
        }
        const SettingObject back =
            decodeSettingObject(encodeSettingObject(SettingObject(), format), "memory");
        // Kinds and absence are also checked directly, so the test does not rest on operator==
        // alone.
        EXPECT_EQ(back.saturateAmmount()->kind(), BoxKind::Int);
        EXPECT_EQ(back.colorFilterMode()->kind(), BoxKind::Integer);
        EXPECT_FALSE(back.dateString().has_value());
    }
}

// A new SettingObject has saturateAmmount 50 and highlightAmmount 100. Decoding must not start
// from those defaults, so a file holding just tintAmount leaves both absent and both read as 0.
TEST(SettingArchive, MissingKeysStayAbsentAndReadAsZeroNotAsDefaults) {
    const SettingObject s = decodeSettingObject(
        plistWithBody("<key>tintAmount</key><dict><key>float</key><real>2.5</real></dict>"),
        "hand.plist");
    EXPECT_EQ(s.tintAmount(), BoxedValue::ofFloat(2.5f));
    EXPECT_FALSE(s.saturateAmmount().has_value());
    EXPECT_EQ(floatValue(s.saturateAmmount()), 0.0f);
    EXPECT_EQ(floatValue(s.highlightAmmount()), 0.0f);
}

// The unknown key holds a bare string instead of a kind dictionary, so its shape must not be
// checked either. The whole number -20 under the kind float becomes a float box, not an int one.
TEST(SettingArchive, UnknownKeysAreIgnoredAndFloatsAcceptWholeNumbers) {
    const SettingObject s = decodeSettingObject(
        plistWithBody(
            "<key>someFutureSetting</key><string>whatever</string>"
            "<key>shadowAmmount</key><dict><key>float</key><integer>-20</integer></dict>"),
        "hand.plist");
    EXPECT_EQ(s.shadowAmmount(), BoxedValue::ofFloat(-20.0f));
}

TEST(SettingArchive, WrongShapesNameTheFileAndTheKey) {
    struct Case {
        const char* body;
        const char* key;
    };
    // The cases run from a value without its kind dictionary, through none, two or unknown kinds,
    // to values that do not suit their kind. 1e300 is finite as a double but exceeds the float
    // maximum of about 3.4e38, and 3000000000 exceeds the 32-bit maximum of 2147483647. The last
    // two swap kinds between number and text fields: a string for hueAmmount and a float for
    // dateString.
    const Case cases[] = {
        {"<key>tintAmount</key><real>3</real>", "tintAmount"},
        {"<key>tintAmount</key><dict/>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><real>1</real><key>int</key><integer>1"
         "</integer></dict>",
         "tintAmount"},
        {"<key>tintAmount</key><dict><key>double</key><real>1</real></dict>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><string>1</string></dict>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><real>nan</real></dict>", "tintAmount"},
        {"<key>tintAmount</key><dict><key>float</key><real>1e300</real></dict>", "tintAmount"},
        {"<key>saturateAmmount</key><dict><key>int</key><real>50.5</real></dict>",
         "saturateAmmount"},
        {"<key>saturateAmmount</key><dict><key>int</key><integer>3000000000</integer></dict>",
         "saturateAmmount"},
        {"<key>applyHDR</key><dict><key>bool</key><integer>1</integer></dict>", "applyHDR"},
        {"<key>hueAmmount</key><dict><key>string</key><string>5</string></dict>", "hueAmmount"},
        {"<key>dateString</key><dict><key>float</key><real>5</real></dict>", "dateString"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            decodeSettingObject(plistWithBody(c.body), "/some/dir/look.plist");
            // Reached when decoding returns without throwing. ADD_FAILURE records the failure and
            // goes on, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), "/some/dir/look.plist");
            EXPECT_EQ(e.key(), c.key);
            const std::string what = e.what();
            // The message itself must hold both the path and the key, since it may be all that a
            // user gets to see.
            EXPECT_NE(what.find("/some/dir/look.plist"), std::string::npos) << what;
            EXPECT_NE(what.find(c.key), std::string::npos) << what;
        }
    }
}

TEST(SettingArchive, DataThatIsNotASettingsDictionaryIsRefused) {
    // In order: no data, plain text, a binary header with three stray bytes and no trailer, XML
    // that breaks off, and a well-formed list whose root is an array.
    const std::string cases[] = {
        "",
        "hello, world",
        std::string("bplist00\x01\x02\x03", 11),
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array>"
        "</plist>",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(data);
        try {
            decodeSettingObject(data, "bad.plist");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), "bad.plist");
            // The failure concerns the data as a whole, before a setting has been reached, so the
            // key stays empty.
            EXPECT_EQ(e.key(), "");
        }
    }
}

// The property-list library reads these as 0; each must be refused, naming the setting.
TEST(SettingArchive, MalformedNumbersAreRefusedNotReadAsZero) {
    // Each entry is the value placed under saturateAmmount. The two long integers sit just outside
    // their ranges: 18446744073709551616 is 2^64, and 9223372036854775808 is 2^63, one more than a
    // signed 64-bit integer can hold.
    const char* refused[] = {
        "<dict><key>float</key><real>abc</real></dict>",
        "<dict><key>float</key><real/></dict>",
        "<dict><key>float</key><real></real></dict>",
        "<dict><key>float</key><real>1.5x</real></dict>",
        "<dict><key>float</key><real>1,5</real></dict>",
        "<dict><key>int</key><integer>1.5</integer></dict>",
        "<dict><key>int</key><integer/></dict>",
        "<dict><key>integer</key><integer>18446744073709551616</integer></dict>",
        "<dict><key>integer</key><integer>9223372036854775808</integer></dict>",
        "<dict><key>int</key><integer>0x10</integer></dict>",
        "<dict><key>int</key><integer>--1</integer></dict>",
        // Whitespace or attributes inside the tag must not hide the element.
        "<dict><key>float</key><real\t>abc</real></dict>",
        "<dict><key>float</key><real\n>abc</real></dict>",
        "<dict><key>int</key><integer\n>12abc</integer></dict>",
        "<dict><key>int</key><integer\r\n>12abc</integer\n></dict>",
        "<dict><key>float</key><real note=\"a > b\">abc</real></dict>",
        "<dict><key>float</key><real\t/></dict>",
        // The library reads a leading 0 as octal (010 is 8) and 0x as hexadecimal.
        "<dict><key>int</key><integer>010</integer></dict>",
        "<dict><key>int</key><integer>-0x1F</integer></dict>",
        "<dict><key>float</key><real>+-2</real></dict>",
        // Text the library would piece together around comments and CDATA.
        "<dict><key>float</key><real>1<!-- x -->2</real></dict>",
        "<dict><key>float</key><real><![CDATA[abc]]></real></dict>",
        "<dict><key>int</key><integer><![CDATA[12]]>abc</integer></dict>",
    };
    for (const char* value : refused) {
        SCOPED_TRACE(value);
        try {
            // The malformed text has to be caught from the XML itself, because after parsing it
            // would look like an ordinary 0.
            decodeSettingObject(plistWithBody(std::string("<key>saturateAmmount</key>") + value),
                                "look.plist");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.key(), "saturateAmmount");
        }
    }
    struct Good {
        const char* value;
        float expected;
    };
    // These mark the other side of the line, so that a stricter number check does not refuse valid
    // text: surrounding whitespace, an exponent, a plus sign, padded tags, attributes, and a zero
    // standing alone or after a minus. The largest 64-bit integer rounds to 2^63 as a float, in
    // the expected value as well as in the reading.
    const Good accepted[] = {
        {"<dict><key>float</key><real> -12.5 </real></dict>", -12.5f},
        {"<dict><key>float</key><real>1e3</real></dict>", 1000.0f},
        {"<dict><key>float</key><real>+2</real></dict>", 2.0f},
        {"<dict><key>int</key><integer>-5</integer></dict>", -5.0f},
        {"<dict><key>integer</key><integer>9223372036854775807</integer></dict>",
         9223372036854775807.0f},
        {"<dict><key>float</key><real\t>\n 7.25\t</real\n></dict>", 7.25f},
        {"<dict><key>int</key><integer version=\"1\">0</integer></dict>", 0.0f},
        {"<dict><key>int</key><integer>-0</integer></dict>", 0.0f},
    };
    for (const Good& g : accepted) {
        SCOPED_TRACE(g.value);
        const SettingObject record = decodeSettingObject(
            plistWithBody(std::string("<key>saturateAmmount</key>") + g.value), "look.plist");
        EXPECT_EQ(record.field(SettingField::saturateAmmount)->floatValue(), g.expected);
    }
}

// A binary property list made of the given objects (already encoded, object 0
// the root), with 4-byte offsets and references.
std::string binaryPlist(const std::vector<std::string>& objects) {
    // The layout is the 8-byte header, the objects, the offset table and a 32-byte trailer.
    // Objects refer to each other by their index in the vector, so inserting one shifts the
    // references to all that follow it.
    std::string data = "bplist00";
    std::vector<std::uint32_t> offsets;
    for (const std::string& object : objects) {
        // Offsets count from the start of the data, so object 0 is at 8, straight after the
        // header.
        offsets.push_back(static_cast<std::uint32_t>(data.size()));
        data += object;
    }
    // Writes the highest byte first: the value 264 (0x0108) with width 4 gives 00 00 01 08.
    const auto bigEndian = [](std::uint64_t value, int width) {
        std::string bytes;
        for (int i = width - 1; i >= 0; --i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    // Taken before the table is appended, because the trailer must state where the table begins.
    const std::uint64_t table = data.size();
    for (std::uint32_t offset : offsets) {
        data += bigEndian(offset, 4);
    }
    // The trailer is six zero bytes, the offset size 4, the reference size 4, then three 8-byte
    // numbers: the object count, the root's index 0 and the table's position. That makes 6 + 2 +
    // 24 = 32 bytes.
    data += std::string(6, '\0') + "\x04\x04" + bigEndian(objects.size(), 8) + bigEndian(0, 8) +
            bigEndian(table, 8);
    return data;
}

// Four bytes, highest first, to match the reference size that binaryPlist puts in the trailer. The
// same layout serves container for long counts: 300 becomes 00 00 01 2C.
std::string reference(std::uint32_t object) {
    std::string bytes;
    for (int i = 3; i >= 0; --i) {
        bytes += static_cast<char>((object >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A container object: marker type 0xA (array) or 0xD (dictionary) with its references.
std::string container(unsigned type, const std::vector<std::uint32_t>& refs) {
    // A dictionary lists all its keys and then all its values, and its count is the number of
    // pairs. So {1, 2, 3, 6} has count 2, marker 0xD2, and maps object 1 to 3 and object 2 to 6.
    const std::size_t count = type == 0xD ? refs.size() / 2 : refs.size();
    std::string bytes;
    // The low four bits hold a count up to 14, and 15 there means that the real count follows. An
    // array of 15 references therefore starts AF 12 00 00 00 0F.
    if (count < 15) {
        bytes += static_cast<char>((type << 4) | count);
    } else {
        bytes += static_cast<char>((type << 4) | 0xF);
        bytes += "\x12"; // a 4-byte integer follows
        bytes += reference(static_cast<std::uint32_t>(count));
    }
    for (std::uint32_t ref : refs) {
        bytes += reference(ref);
    }
    return bytes;
}

// Binary files whose expansion would overflow the stack or never end are
// refused at once, before the library recurses into them.
TEST(SettingArchive, DeepOrSelfMultiplyingBinaryFilesAreRefused) {
    // 0x5F is a string whose length follows, 0x10 a one-byte integer and 0x0F its value, 15. The
    // hex escape ends there because s is not a hex digit.
    const std::string key = "\x5F\x10\x0FsaturateAmmount"; // a 15-character ASCII string

    // 100,000 arrays each holding the next.
    std::vector<std::string> deep = {container(0xD, {1, 2}), key};
    const std::uint32_t depth = 100'000;
    for (std::uint32_t i = 0; i < depth; ++i) {
        // Objects 0 and 1 are the root and the key, so array i is object i + 2 and points to i +
        // 3. The last array is empty and ends the chain.
        deep.push_back(i + 1 < depth ? container(0xA, {i + 3}) : container(0xA, {}));
    }
    // Nesting `levels` deep under a key the reader ignores, beside a good value.
    const auto nestedUnderIgnoredKey = [&key](std::uint32_t levels) {
        // Object 0 maps 1 (saturateAmmount) to 3 and 2 (ignoredNesting) to 6; object 3 maps 4 (the
        // text int) to 5 (the number 42). The arrays start at 6, so array i points to i + 7. At
        // least one level is needed, or the root's reference to 6 would point past the end.
        std::vector<std::string> objects = {
            container(0xD, {1, 2, 3, 6}), key,       std::string("\x5E") + "ignoredNesting",
            container(0xD, {4, 5}),       "\x53int", "\x10\x2A"};
        for (std::uint32_t i = 0; i < levels; ++i) {
            objects.push_back(i + 1 < levels ? container(0xA, {i + 7}) : container(0xA, {}));
        }
        return binaryPlist(objects);
    };
    // Thirty levels of arrays each holding the next one twice: 2^30 values from a few
    // hundred bytes; and six levels of fifteen.
    std::vector<std::string> doubling = {container(0xD, {1, 2}), key};
    for (std::uint32_t i = 0; i < 30; ++i) {
        // Each array but the last doubles the copies of the next, so full expansion gives 1 + 2 +
        // ... + 2^29 = 2^30 - 1 arrays, although the file stores just 30.
        doubling.push_back(i + 1 < 30 ? container(0xA, {i + 3, i + 3}) : container(0xA, {}));
    }
    std::vector<std::string> wide = {container(0xD, {1, 2}), key};
    for (std::uint32_t i = 0; i < 7; ++i) {
        // Six arrays of fifteen references lead to 15^6 = 11,390,625 copies of the empty last one.
        // Fifteen is also the smallest count that container writes in its long form.
        wide.push_back(i + 1 < 7 ? container(0xA, std::vector<std::uint32_t>(15, i + 3))
                                 : container(0xA, {}));
    }
    // An array that holds itself.
    const std::vector<std::string> cycle = {container(0xD, {1, 2}), key, container(0xA, {2})};
    // A dictionary whose key is a number (the library stops the program on it).
    const std::vector<std::string> numberKey = {container(0xD, {1, 2}), key, container(0xD, {3, 3}),
                                                "\x10\x2A"};

    // In the cycle, object 2 lists object 2, so three stored objects expand without end. In the
    // number key case, object 3, the integer 42, serves as both key and value of the inner
    // dictionary.
    const std::pair<const char*, std::string> cases[] = {
        {"deep", binaryPlist(deep)},
        // Within the value limit: only the depth limit stands before the library's recursion.
        {"deep under an ignored key", nestedUnderIgnoredKey(99'000)},
        {"doubling", binaryPlist(doubling)},
        {"wide", binaryPlist(wide)},
        {"cycle", binaryPlist(cycle)},
        {"number key", binaryPlist(numberKey)},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        try {
            decodeSettingObject(data, "bomb.plist");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            // Just the source is checked here; which key the error carries, if any, is left open.
            EXPECT_EQ(e.source(), "bomb.plist");
        }
    }
    // The same builders make files that are read.
    EXPECT_EQ(decodeSettingObject(nestedUnderIgnoredKey(kMaxArchiveDepth - 2), "good.plist")
                  .field(SettingField::saturateAmmount)
                  ->floatValue(),
              42.0f);
    // The root and key match those of the refused files, so this shows that the refusals come from
    // the object graph and not from a fault in the builders.
    const std::vector<std::string> good = {container(0xD, {1, 2}), key, container(0xD, {3, 4}),
                                           "\x53int", "\x10\x2A"};
    EXPECT_EQ(decodeSettingObject(binaryPlist(good), "good.plist")
                  .field(SettingField::saturateAmmount)
                  ->floatValue(),
              42.0f);
}

// XML nested `levels` arrays deep under a key the reader ignores, beside a good value.
std::string xmlNestedUnderIgnoredKey(int levels) {
    std::string nesting;
    // An opening tag has 7 characters and a closing one 8, so each level takes 15; 200,000 levels
    // come to 3,000,000 bytes.
    nesting.reserve(static_cast<std::size_t>(levels) * 15);
    for (int i = 0; i < levels; ++i) {
        nesting += "<array>";
    }
    for (int i = 0; i < levels; ++i) {
        nesting += "</array>";
    }
    return plistWithBody("<key>ignoredNesting</key>" + nesting +
                         "<key>saturateAmmount</key><dict><key>int</key><integer>42</integer>"
                         "</dict>");
}

// XML whose parsing would overflow the stack or take the library's time and
// memory is refused by a pre-scan before the library sees it.
TEST(SettingArchive, DeepOrHugeXmlFilesAreRefusedBeforeParsing) {
    std::string manyValues;
    // The <= makes one value more than kMaxArchiveValues, so the test follows the constant if the
    // limit changes.
    for (long i = 0; i <= kMaxArchiveValues; ++i) {
        manyValues += "<true/>";
    }
    // The root dictionary counts as a level too, so kMaxArchiveDepth arrays inside it are one
    // level more than the limit allows.
    const std::pair<const char*, std::string> cases[] = {
        {"200,000 nested arrays", xmlNestedUnderIgnoredKey(200'000)},
        {"one level too deep", xmlNestedUnderIgnoredKey(kMaxArchiveDepth)},
        // Tags spelt with whitespace and attributes are tags all the same.
        {"padded tags", plistWithBody("<key>x</key>" +
                                      [] {
                                          std::string s;
                                          for (int i = 0; i < 1000; ++i) {
                                              // The line break after the name defeats a search for
                                              // the exact text <array>, and the > inside the
                                              // quoted attribute must not be taken for the end of
                                              // the tag.
                                              s += "<array\n a=\"<dict>\">";
                                          }
                                          for (int i = 0; i < 1000; ++i) {
                                              s += "</array >";
                                          }
                                          return s;
                                      }())},
        {"too many values", plistWithBody("<key>ignored</key><array>" + manyValues + "</array>")},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        try {
            decodeSettingObject(data, "deep.plist");
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), "deep.plist");
            EXPECT_NE(std::string(e.what()).find("deep.plist"), std::string::npos);
        }
    }
    // Comments, CDATA and processing instructions hide no tags from the count,
    // and do not count as tags themselves.
    const std::string quiet = "<!-- <array><array> --><?pi <array>?>";
    // The key s is unknown to the reader, so its CDATA text matters just to the pre-scan. The good
    // value shows that the file was read and not merely let through.
    const SettingObject record = decodeSettingObject(
        plistWithBody(quiet + "<key>saturateAmmount</key><dict><key>int</key><integer>42"
                              "</integer></dict><key>s</key><string><![CDATA[<array>]]></string>"),
        "quiet.plist");
    EXPECT_EQ(record.field(SettingField::saturateAmmount)->floatValue(), 42.0f);
    // Nesting within the limit is read: the root dictionary and 31 arrays.
    EXPECT_EQ(decodeSettingObject(xmlNestedUnderIgnoredKey(kMaxArchiveDepth - 1), "good.plist")
                  .field(SettingField::saturateAmmount)
                  ->floatValue(),
              42.0f);
}

TEST(SettingArchive, ActionObjectWrapsItsRecordUnderSettingObj) {
    ActionObject entry(variedRecord());
    const std::string xml = encodeActionObject(entry);
    EXPECT_NE(xml.find("<key>settingObj</key>"), std::string::npos);
    // Both formats must give back an equal entry, which includes the record nested inside it.
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary})
        EXPECT_EQ(decodeActionObject(encodeActionObject(entry, format), "entry"), entry);

    // An entry without a record writes no key and reads back without one.
    const std::string empty = encodeActionObject(ActionObject());
    // No key at all is expected, not an empty record, so that an entry without a record stays
    // distinct from one whose fields are all absent.
    EXPECT_EQ(empty.find("settingObj"), std::string::npos);
    EXPECT_FALSE(decodeActionObject(empty, "entry").settingObj().has_value());
    EXPECT_FALSE(decodeActionObject(plistWithBody(""), "entry").settingObj().has_value());
}

TEST(SettingArchive, ActionObjectErrorsNameTheKeyInsideTheRecord) {
    try {
        // glowAmmount holds a bare string where a kind dictionary belongs. The expected key joins
        // the outer and inner names with a slash, which tells it apart from the same fault in a
        // plain record file.
        decodeActionObject(plistWithBody("<key>settingObj</key><dict><key>glowAmmount</key>"
                                         "<string>1</string></dict>"),
                           "entry.plist");
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& e) {
        EXPECT_EQ(e.key(), "settingObj/glowAmmount");
    }
    // Here settingObj itself is not a dictionary, so the failure comes before any field inside it
    // is read.
    EXPECT_THROW(
        decodeActionObject(plistWithBody("<key>settingObj</key><string>x</string>"), "entry.plist"),
        SettingsFileError);
}

TEST(SettingArchive, NonFiniteFloatsAreNotWritten) {
    SettingObject s;
    // The setter takes infinity without complaint, so encoding is the step that has to refuse it
    // and name the field.
    s.setGammaAmount(BoxedValue::ofFloat(std::numeric_limits<float>::infinity()));
    try {
        encodeSettingObject(s);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& e) {
        EXPECT_EQ(e.key(), "gammaAmount");
    }
}

TEST_F(SettingsFileTest, FilesRoundTripAndBinaryFilesAreRead) {
    const fs::path xmlPath = file("look.plist");
    const fs::path binPath = file("look.bplist");
    writeSettingObjectFile(xmlPath, variedRecord());
    writeSettingObjectFile(binPath, variedRecord(), PlistFormat::Binary);
    // The reader is not told the format, so it must recognise XML and binary files unaided.
    EXPECT_EQ(readSettingObjectFile(xmlPath), variedRecord());
    EXPECT_EQ(readSettingObjectFile(binPath), variedRecord());

    const fs::path entryPath = file("entry.plist");
    writeActionObjectFile(entryPath, ActionObject(variedRecord()));
    EXPECT_EQ(readActionObjectFile(entryPath), ActionObject(variedRecord()));

    // No temporary files are left beside the targets.
    int count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++count;
    // The three are look.plist, look.bplist and entry.plist; a leftover from any of the writes
    // would raise the count.
    EXPECT_EQ(count, 3);
}

TEST_F(SettingsFileTest, AFailedWriteKeepsTheOldFile) {
    const fs::path path = file("look.plist");
    writeSettingObjectFile(path, SettingObject());
    ::chmod(path.c_str(), 0640);
    SettingObject bad;
    // NaN makes the encoding fail, which gives a write that goes wrong while a valid file already
    // stands at the target.
    bad.setHueAmmount(BoxedValue::ofFloat(std::numeric_limits<float>::quiet_NaN()));
    try {
        writeSettingObjectFile(path, bad);
        ADD_FAILURE() << "accepted";
    } catch (const SettingsFileError& e) {
        // The error joins facts from two levels: the path from the file call and the key from the
        // encoding.
        EXPECT_EQ(e.source(), path.string());
        EXPECT_EQ(e.key(), "hueAmmount");
    }
    // The default record was written first, so reading it back shows that the failed write neither
    // emptied nor replaced the file.
    EXPECT_EQ(readSettingObjectFile(path), SettingObject());

    // Overwriting keeps the file's permissions.
    writeSettingObjectFile(path, variedRecord());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions set by chmod above: read and
    // write for the owner, read for the group.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A folder that does not exist cannot be written into, and nothing appears.
    EXPECT_THROW(writeSettingObjectFile(file("missing/look.plist"), SettingObject()),
                 SettingsFileError);
    // The writer must not create the parent folder on its way to failing.
    EXPECT_FALSE(fs::exists(file("missing")));
}

TEST_F(SettingsFileTest, UnreadableFilesGiveErrorsNamingThem) {
    const fs::path garbage = file("photo.jpg");
    // The space after \xe0 ends the hex escape; without it the letters d, e and f would be read as
    // more digits.
    writeText(garbage, "\xff\xd8\xff\xe0 definitely not a plist");
    // Three ways to fail: a file with foreign contents, a path where nothing exists, and a folder
    // in place of a file.
    const fs::path paths[] = {garbage, file("absent.plist"), dir_};
    for (const fs::path& p : paths) {
        SCOPED_TRACE(p.string());
        try {
            readSettingObjectFile(p);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsFileError& e) {
            EXPECT_EQ(e.source(), p.string());
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos);
        }
    }
}

} // namespace
} // namespace lumivo
