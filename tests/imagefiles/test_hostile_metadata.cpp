// Metadata that would harm the program is left out, and the photo still
// opens and saves: an XMP packet a recursive parser would crash on or take
// minutes over, and a colour profile that does not fit the pixels.
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/codecs/CodecTable.h"
#include "imagefiles/codecs/PngCodec.h"
#include "imagefiles/codecs/TiffCodec.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <zlib.h>

namespace lumivo {
namespace {

using codecs::Bytes;
using fixtures::ScratchFolder;

// Writes the highest byte first: 600 (0x0258) becomes 00 00 02 58. The four bytes from `at` on
// must already exist, since nothing is appended.
void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// A small PNG with `xmp` in an uncompressed iTXt chunk before its end.
Bytes pngWithXmp(const std::string& xmp) {
    codecs::EncodeRequest request;
    request.pixels = cv::Mat(24, 32, CV_8UC3, cv::Scalar(40, 120, 200));
    Bytes png;
    EXPECT_EQ(codecs::encodePng(request, png), "");
    // The chunk type leads this string because the CRC covers type and data together.
    std::string data("iTXtXML:com.adobe.xmp");
    data.append(5, '\0'); // keyword end, not compressed, method, no language, no translation
    data += xmp;
    Bytes chunk(4);
    // The length field counts the data without the 4-byte type. With a 10-byte packet, `data`
    // holds 4 + 17 + 5 + 10 = 36 bytes and the field says 32.
    putBigEndian(chunk, 0, std::uint32_t(data.size() - 4));
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    chunk.resize(chunk.size() + 4);
    putBigEndian(chunk, chunk.size() - 4, std::uint32_t(crc));
    // The end chunk carries no data, so it is exactly 12 bytes: length, type and CRC.
    png.insert(png.end() - 12, chunk.begin(), chunk.end()); // before IEND
    return png;
}

// Declares the rdf and dc prefixes that the bodies use, so a packet is well-formed XML and differs
// from an ordinary one only in depth or number of properties.
std::string xmpPacket(const std::string& body) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><rdf:Description rdf:about=\"\">" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Each level adds two nested elements, so a depth of 20,000 puts the "x" inside 40,000 of them.
// The closing tags can be appended in the same order as the opening ones because every level
// closes with the same text.
std::string nestedBags(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<rdf:Bag><rdf:li>";
        close += "</rdf:li></rdf:Bag>";
    }
    return "<dc:subject>" + open + "x" + close + "</dc:subject>";
}

// Gives each property its own name, so a count of 2 yields dc:p0 and dc:p1 side by side. The
// packet grows wide while its depth stays the same.
std::string manyProperties(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        body += "<dc:p" + std::to_string(i) + ">v</dc:p" + std::to_string(i) + ">";
    }
    return body;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// a test opens it.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(HostileMetadata, XmpBeyondTheLimitsIsLeftOutAndThePhotoStillOpensAndSaves) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        std::string xmp;
        bool kept;
    };
    // The ordinary packet is the control: it shows that the chunk is well placed and gets read, so
    // a missing packet in the other cases comes from the limits.
    const Case cases[] = {
        {"title.png", xmpPacket("<dc:title>Harbour</dc:title>"), true},
        {"deep.png", xmpPacket(nestedBags(20'000)), false},
        {"wide.png", xmpPacket(manyProperties(40'000)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        writeFile(path, pngWithXmp(c.xmp));
        // Only opening the photo is timed, since that is where the metadata is read.
        const auto start = std::chrono::steady_clock::now();
        const PhotoFile photo(path);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_NE(photo.metaInfoDict, nullptr);
        // The bound is generous, so a slow machine passes while a parser working for minutes does
        // not.
        EXPECT_LT(seconds, 20.0) << "the packet reached the parser";
        const ImageMetadata& meta = *photo.metaInfoDict;
        EXPECT_EQ(meta.problem().empty(), c.kept) << meta.problem();
        EXPECT_EQ(meta.text("Xmp.dc.title").find("Harbour") != std::string::npos, c.kept);
        const DecodeResult decoded = decodePicture(path, meta.orientation());
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        // Saved all the same, saying what was left out.
        const WriteResult saved = saveEnhancedImage(
            decoded.picture, folder.file(std::string(c.name) + ".jpg"), "jpg", photo, {});
        ASSERT_TRUE(saved.ok) << saved.error;
        // The note must mention XMP exactly when the packet was dropped, so an ordinary save stays
        // free of the warning.
        EXPECT_EQ(saved.note.find("XMP") != std::string::npos, !c.kept) << saved.note;
    }
}

TEST(HostileMetadata, AProfileThatDoesNotFitThePixelsIsLeftOutOfEveryFormat) {
    ScratchFolder folder;
    const cv::Mat rgb(24, 32, CV_8UC3, cv::Scalar(200, 120, 40));
    Bytes cmyk; // a CMYK profile, read from ghostscript's when present
    {
        std::ifstream file("/usr/share/color/icc/ghostscript/ps_cmyk.icc", std::ios::binary);
        // If the file is absent, the stream yields nothing and `cmyk` stays empty, which leaves
        // the CMYK case out further down.
        cmyk.assign(std::istreambuf_iterator<char>(file), {});
    }
    struct Profile {
        const char* what;
        Bytes icc;
    };
    // The two iterators of the truncated case come from separate calls, so srgbProfile() has to
    // return the same object each time.
    std::vector<Profile> profiles = {
        {"garbage", Bytes(600, 0x5A)},
        {"truncated", Bytes(srgbProfile().begin(), srgbProfile().begin() + 200)},
    };
    if (!cmyk.empty()) {
        profiles.push_back({"CMYK", cmyk});
    }
    for (const Profile& profile : profiles) {
        SCOPED_TRACE(profile.what);
        codecs::EncodeRequest request;
        request.pixels = rgb;
        request.icc = profile.icc;
        Bytes tiff;
        // The TIFF encoder accepts the unsuitable profile as given, which is how the source photo
        // comes to carry it. Leaving it out is then up to the save below.
        ASSERT_EQ(codecs::encodeTiff(request, tiff), "");
        const std::string source = folder.file(std::string(profile.what) + ".tiff");
        writeFile(source, tiff);
        const PhotoFile photo(source);
        ASSERT_NE(photo.metaInfoDict, nullptr);
        // Orientation 1 means no turning; the source was written without an orientation.
        const DecodeResult decoded = decodePicture(source, 1);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        for (const char* type : {"png", "jpg", "tiff", "webp"}) {
            SCOPED_TRACE(type);
            const std::string out = folder.file(std::string(profile.what) + "-out." + type);
            const WriteResult saved = saveEnhancedImage(decoded.picture, out, type, photo, {});
            ASSERT_TRUE(saved.ok) << saved.error;
            // Dropping the profile changes how colours are understood, so the save must succeed
            // and still say so in its note.
            EXPECT_NE(saved.note.find("colour profile"), std::string::npos) << saved.note;
            const std::string bytes = fixtures::readBytes(out);
            // The view only points into `bytes`, which must live until decoding is done.
            const codecs::ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        bytes.size());
            // The reader is picked from the file's content, and false asks for the header data
            // without pixels, which is enough to see whether a profile was written.
            const codecs::DecodedPhoto written =
                codecs::readerForContent(view)->decode(view, false);
            ASSERT_TRUE(written.ok()) << written.error;
            EXPECT_TRUE(written.icc.empty());
        }
    }
}

} // namespace
} // namespace lumivo
