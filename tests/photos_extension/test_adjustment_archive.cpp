// The adjustment data: a keyed archive of the photo's path, and the record
// file a host keeps it in.
#include "photos_extension/AdjustmentArchive.h"
#include "tests/support/FilesIn.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <plist/plist.h>
#include <string>
#include <utility>
#include <vector>

namespace lumivo::extension {
namespace {

// Checks the encoding and decoding of adjustment data from both sides. Archives made by the
// encoder are taken apart with libplist and also read back through the decoder, while archives and
// records built by hand, with libplist or byte by byte, must be refused with an empty optional.
// The refusal tests pass the same bytes to the archive decoder and to the record decoder, since
// either may be handed foreign data. Trees from libplist are owned by their root: a deleter or a
// helper frees the root once, and nodes fetched from it are only borrowed.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// Gives an empty string for a node that is not a string, because libplist then leaves the pointer
// null and building a std::string from null is undefined. The value is a copy made by libplist, so
// it has to be freed here.
std::string text(plist_t node) {
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

// Read with libplist directly, not with our decoder: the layout other readers see.
TEST(AdjustmentArchive, IsABinaryKeyedArchiveOfThePathString) {
    // The non-ASCII letters and the spaces show that the path survives the property list's own
    // text encoding and comes back as the same UTF-8 bytes.
    const std::string path = "/photos/Ünïcode dir/IMG 0001.HEIC";
    const std::vector<std::uint8_t> archive = archivedDataWithRootObject(path);
    ASSERT_GT(archive.size(), 8U);
    EXPECT_EQ(std::string(archive.begin(), archive.begin() + 8), "bplist00");

    plist_t raw = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(archive.data()), uint32_t(archive.size()), &raw);
    // Takes ownership before the first assertion, because a failing ASSERT returns from the test
    // and would otherwise leak the tree. If parsing failed, raw is still null and the next line
    // stops the test.
    const Plist root(raw);
    ASSERT_TRUE(root);
    ASSERT_EQ(plist_get_node_type(root.get()), PLIST_DICT);
    EXPECT_EQ(text(plist_dict_get_item(root.get(), "$archiver")), "NSKeyedArchiver");
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(root.get(), "$version"), &version);
    EXPECT_EQ(version, 100000U);
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    ASSERT_EQ(plist_get_node_type(objects), PLIST_ARRAY);
    ASSERT_EQ(plist_array_get_size(objects), 2U);
    EXPECT_EQ(text(plist_array_get_item(objects, 0)), "$null");
    EXPECT_EQ(text(plist_array_get_item(objects, 1)), path);
    plist_t top = plist_dict_get_item(root.get(), "$top");
    ASSERT_EQ(plist_get_node_type(top), PLIST_DICT);
    plist_t uid = plist_dict_get_item(top, "root");
    ASSERT_EQ(plist_get_node_type(uid), PLIST_UID);
    uint64_t index = 0;
    plist_get_uid_val(uid, &index);
    // Object 0 is the "$null" placeholder, so the path sits at index 1 and the root reference must
    // carry that number.
    EXPECT_EQ(index, 1U);

    EXPECT_EQ(unarchivedRootString(archive), path);
}

TEST(AdjustmentArchive, TheExtensionsDataNamesItsFormatAndThePhoto) {
    const AdjustmentData data = adjustmentDataForPhoto("/a/b.png");
    EXPECT_EQ(data.formatIdentifier, "com.quillfen.Lumivo.Lumivo-Extension");
    EXPECT_EQ(data.formatVersion, "1.0");
    // The data field is itself a complete keyed archive, so the path is read by unarchiving it,
    // not by comparing bytes.
    EXPECT_EQ(unarchivedRootString(data.data), "/a/b.png");
}

TEST(AdjustmentArchive, RecordFileRoundTrips) {
    const AdjustmentData data = adjustmentDataForPhoto("/x/y z.jpg");
    const std::string record = encodeAdjustmentRecord(data);
    const std::optional<AdjustmentData> back = decodeAdjustmentRecord(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
}

// Archives that are not of this shape are refused, never misread.
TEST(AdjustmentArchive, ForeignOrDamagedDataGivesNothing) {
    // Consumes the tree it is given: the bytes are copied out, then both libplist's buffer and the
    // root are freed. Callers must not use the root afterwards.
    auto binary = [](plist_t root) {
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bytes, &length);
        std::vector<std::uint8_t> out(bytes, bytes + length);
        plist_to_bin_free(bytes);
        plist_free(root);
        return out;
    };
    // Builds a valid archive and lets edit change it last, so each case differs from a good one in
    // a single respect. Setting an item hands it to its container, which also frees the value it
    // replaces.
    auto archiveWith = [](auto edit) {
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(root, "$version", plist_new_uint(100000));
        plist_t objects = plist_new_array();
        plist_array_append_item(objects, plist_new_string("$null"));
        plist_array_append_item(objects, plist_new_string("/p.jpg"));
        plist_dict_set_item(root, "$objects", objects);
        plist_t top = plist_new_dict();
        plist_dict_set_item(top, "root", plist_new_uid(1));
        plist_dict_set_item(root, "$top", top);
        edit(root);
        return root;
    };
    // The unedited archive has to be readable, or the refusals below could come from a mistake in
    // the builder.
    std::vector<std::uint8_t> good = binary(archiveWith([](plist_t) {}));
    ASSERT_EQ(unarchivedRootString(good), "/p.jpg");

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Keeps the "bplist00" header but loses the 32-byte trailer at the end, which a reader needs
    // to find the objects.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not a property list", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"cut short", cut},
        {"other archiver", binary(archiveWith([](plist_t r) {
             plist_dict_set_item(r, "$archiver", plist_new_string("Other"));
         }))},
        {"other version", binary(archiveWith([](plist_t r) {
             plist_dict_set_item(r, "$version", plist_new_uint(7));
         }))},
        {"root is the null object", binary(archiveWith([](plist_t r) {
             // Index 0 is in range and does hold a string, "$null", so checking only the range and
             // the type would return that text as a path.
             plist_dict_set_item(plist_dict_get_item(r, "$top"), "root", plist_new_uid(0));
         }))},
        {"root out of range", binary(archiveWith([](plist_t r) {
             // The array has two objects, so only indexes 0 and 1 exist.
             plist_dict_set_item(plist_dict_get_item(r, "$top"), "root", plist_new_uid(9));
         }))},
        {"root is not a UID", binary(archiveWith([](plist_t r) {
             // The number is the right one, but it is stored as a plain integer, not as a
             // reference.
             plist_dict_set_item(plist_dict_get_item(r, "$top"), "root", plist_new_uint(1));
         }))},
        {"root object is not a string", binary(archiveWith([](plist_t r) {
             plist_array_set_item(plist_dict_get_item(r, "$objects"), plist_new_uint(5), 1);
         }))},
        {"not a dictionary", binary(plist_new_array())},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(unarchivedRootString(c.bytes)) << c.what;
        EXPECT_FALSE(decodeAdjustmentRecord(std::string(c.bytes.begin(), c.bytes.end()))) << c.what;
    }
    // A record whose data is a string, not data.
    plist_t record = plist_new_dict();
    // The three keys are present and the first two values are strings, leaving the type of data as
    // the odd one out.
    plist_dict_set_item(record, "formatIdentifier", plist_new_string("a"));
    plist_dict_set_item(record, "formatVersion", plist_new_string("1.0"));
    plist_dict_set_item(record, "data", plist_new_string("nope"));
    const std::vector<std::uint8_t> wrong = binary(record);
    EXPECT_FALSE(decodeAdjustmentRecord(std::string(wrong.begin(), wrong.end())));
}

// A binary property list of the given objects (already encoded, object 0 the
// root), with 4-byte offsets and references.
std::string binaryPlist(const std::vector<std::string>& objects) {
    // Writes the most significant byte first, as the format requires: the first object starts
    // right after the 8-byte header, so its offset in four bytes is 00 00 00 08.
    const auto bigEndian = [](std::uint64_t value, int width) {
        std::string bytes;
        for (int i = width - 1; i >= 0; --i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    std::string data = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        table += bigEndian(data.size(), 4);
        data += object;
    }
    const std::uint64_t tableStart = data.size();
    // The trailer is 32 bytes: six zeros, the offset and reference sizes (4 each), then the object
    // count, the root's index 0 and the table's position in 8 bytes each.
    return data + table + std::string(6, '\0') + "\x04\x04" + bigEndian(objects.size(), 8) +
           bigEndian(0, 8) + bigEndian(tableStart, 8);
}

// An array (marker 0xA_) of up to 14 references.
std::string array(const std::vector<std::uint32_t>& refs) {
    // The low half of the marker is the count, and 15 there would mean that a longer count
    // follows, hence the limit of 14. For example, array({1}) gives A1 00 00 00 01.
    std::string bytes(1, static_cast<char>(0xA0 | refs.size()));
    for (std::uint32_t ref : refs) {
        for (int i = 3; i >= 0; --i) {
            bytes += static_cast<char>((ref >> (8 * i)) & 0xFF);
        }
    }
    return bytes;
}

// Data whose expansion by the property-list library would overflow the stack
// or fill the memory gives nothing, at once.
TEST(AdjustmentArchive, DeepOrSelfMultiplyingDataGivesNothing) {
    std::vector<std::string> deep;
    for (std::uint32_t i = 0; i < 100'000; ++i) {
        // Object i refers only to object i + 1 and the last array is empty, so the chain ends and
        // the depth alone is the trouble.
        deep.push_back(i + 1 < 100'000 ? array({i + 1}) : array({}));
    }
    // Forty levels of arrays, each holding the next one twice: 2^40 values from
    // a few hundred bytes.
    std::vector<std::string> doubling;
    for (std::uint32_t i = 0; i < 40; ++i) {
        doubling.push_back(i + 1 < 40 ? array({i + 1, i + 1}) : array({}));
    }
    const std::pair<const char*, std::string> cases[] = {
        {"deep", binaryPlist(deep)},
        {"doubling", binaryPlist(doubling)},
        {"holds itself", binaryPlist({array({0})})},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A decoder that expanded these inputs would crash or hang the test program, not merely
        // fail this expectation.
        EXPECT_FALSE(unarchivedRootString({bytes.begin(), bytes.end()}));
        EXPECT_FALSE(decodeAdjustmentRecord(bytes));
    }
}

// The adjustment-data fuzz target's seeds are read, and every input that once
// crashed or stalled the decoders (fuzz/regressions/adjustment_data) gives nothing.
TEST(AdjustmentDataFuzzFiles, SeedsAreReadAndKnownBadFilesGiveNothing) {
    namespace fs = std::filesystem;
    // A file that cannot be opened reads as an empty string, so a missing seed shows up as a
    // failed decode.
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const fs::path files(LUMIVO_FUZZ_FILES);
    const std::string record = bytesOf(files / "corpus" / "adjustment_data" / "record.bplist");
    const std::optional<AdjustmentData> data = decodeAdjustmentRecord(record);
    ASSERT_TRUE(data);
    EXPECT_EQ(unarchivedRootString(data->data), "/photos/IMG 0001.jpg");
    const std::string archive = bytesOf(files / "corpus" / "adjustment_data" / "archive.bplist");
    EXPECT_EQ(unarchivedRootString({archive.begin(), archive.end()}), "/photos/IMG 0001.jpg");

    const std::vector<fs::path> cases = test::filesIn(files / "regressions" / "adjustment_data");
    // Without this, an empty folder would let the loop run zero times and the test pass having
    // checked nothing.
    ASSERT_FALSE(cases.empty());
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        const std::string bytes = bytesOf(path);
        EXPECT_FALSE(decodeAdjustmentRecord(bytes));
        EXPECT_FALSE(unarchivedRootString({bytes.begin(), bytes.end()}));
    }
}

} // namespace
} // namespace lumivo::extension
