/*
 * Checks the TIFF codec in both directions: pixels go through encodeTiff and back through
 * decodeTiff, and the result must match exactly or, for JPEG, closely. Layouts the encoder does
 * not produce come from two other sources: files written directly with libtiff, and the encoder's
 * own files rewritten by the tiffcp command. Damaged, truncated and oversized files must be
 * refused with a reason in the photo's error and no pixels. The tests on TiffToolFiles work in a
 * scratch folder, and most of them need the libtiff command-line tools on the path.
 */
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/TiffCodec.h"
#include "tests/imagefiles/CodecMutations.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <tiffio.h>

namespace lumivo::codecs {
namespace {

using fixtures::ScratchFolder;

// The result only points into the string and owns nothing. A temporary may be passed straight into
// a decodeTiff call, because it lives until the end of that full expression, but the view must not
// be stored beyond it.
ByteView view(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A resolution of 0 stands for none given, and a file written that way reads back with dpiX 0.
Bytes encoded(const cv::Mat& pixels, const Bytes& icc = {}, double dpiX = 0.0, double dpiY = 0.0) {
    EncodeRequest request;
    request.pixels = pixels;
    request.icc = icc;
    request.dpiX = dpiX;
    request.dpiY = dpiY;
    Bytes file;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed encode the test is marked as failed but goes on
    // with whatever is in the file buffer.
    EXPECT_EQ(encodeTiff(request, file), "");
    return file;
}

cv::Mat randomPixels(int width, int height, int type) {
    cv::Mat pixels(height, width, type);
    // The upper bound of randu is exclusive for integers, so 65536 and 256 let the largest sample
    // values, 65535 and 255, occur too.
    cv::randu(pixels, cv::Scalar::all(0),
              cv::Scalar::all(CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256));
    return pixels;
}

// Built once on first use. The reference stays valid for the whole run, so tests can compare
// against it without making the profile again.
const Bytes& displayP3() {
    static const Bytes profile =
        rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    return profile;
}

// A TIFF written tag by tag with libtiff, one uncompressed strip: layouts our
// writer does not make.
struct RawTiff {
    // The tests fill this struct with designated initialisers, which C++ requires in declaration
    // order, so moving a field breaks the calls that name it. A zero in width, bits or
    // samplesPerPixel means the value is taken from this matrix.
    cv::Mat samples;        // rows of samples as stored (bits below 8: packed bytes)
    // Needed when several pixels share a byte: four 2-bit pixels are one column in samples, so the
    // caller must give 4.
    int width = 0;          // pixels per row; 0: samples.cols
    std::uint16_t bits = 0; // 0: from the depth of samples
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t samplesPerPixel = 0; // 0: samples.channels()
    std::vector<std::uint16_t> extras = {};
    Bytes icc = {};
    // Each table has one entry for every possible sample value, so 2-bit pixels need 3 * 4 = 12
    // entries and 8-bit pixels 3 * 256 = 768.
    std::vector<std::uint16_t> colourMap = {}; // red, green, blue tables one after another
};

std::string writeRawTiff(const RawTiff& raw) {
    // The process id keeps test programs running side by side apart. Within one process each call
    // reuses the same path, so this function must not run on two threads at once.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lumivo-raw-tiff-" + std::to_string(::getpid()) + ".tif"))
                                 .string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    const int width = raw.width > 0 ? raw.width : raw.samples.cols;
    // elemSize1 is the size of one channel in bytes, so CV_32FC3 gives 4 * 8 = 32 bits whatever
    // the number of channels.
    const auto bits =
        raw.bits > 0 ? raw.bits : static_cast<std::uint16_t>(raw.samples.elemSize1() * 8);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, raw.samples.rows);
    // Bits and samples per pixel must be set before the optional tags below: libtiff sizes the
    // colour tables from the bits and checks the number of extra samples against the samples per
    // pixel.
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL,
                 raw.samplesPerPixel > 0 ? raw.samplesPerPixel : raw.samples.channels());
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, raw.photometric);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, raw.format);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // As many rows per strip as the picture has makes strip 0 the entire picture, so the single
    // strip write below is enough.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, raw.samples.rows);
    if (!raw.extras.empty()) {
        // TIFFSetField is variadic, so the compiler does not convert its arguments to what libtiff
        // reads. The count is cast to the type this tag expects; the profile length below needs a
        // 32-bit one instead.
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(raw.extras.size()),
                     raw.extras.data());
    }
    if (!raw.icc.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(raw.icc.size()),
                     raw.icc.data());
    }
    if (!raw.colourMap.empty()) {
        // The colour map tag takes three separate pointers, so the joined vector is cut into
        // thirds: with 12 entries, red starts at 0, green at 4 and blue at 8.
        const std::size_t n = raw.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, raw.colourMap.data(), raw.colourMap.data() + n,
                     raw.colourMap.data() + 2 * n);
    }
    // A clone has no gaps between rows, so total times elemSize covers exactly the strip. It also
    // gives libtiff, which takes a non-const buffer, memory that is not shared with the caller's
    // matrix.
    const cv::Mat rows = raw.samples.clone();
    EXPECT_GE(TIFFWriteEncodedStrip(tiff, 0, rows.data,
                                    static_cast<tmsize_t>(rows.total() * rows.elemSize())),
              0);
    // Closing writes the directory and flushes the file, so it has to come before the bytes are
    // read back.
    TIFFClose(tiff);
    std::string bytes = fixtures::readBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// A little-endian classic TIFF header and one directory of LONG entries,
// sorted by tag, pointing at no real pixel data.
std::string craftedTiff(std::uint32_t width, std::uint32_t height) {
    // Width and height are free, the rest describes 8-bit uncompressed RGB in one strip. The strip
    // claims only 64 bytes at offset 8, far less than a large picture would need.
    const std::pair<std::uint16_t, std::uint32_t> entries[] = {
        {256, width}, {257, height}, {258, 8},      {259, 1},  {262, 2},
        {273, 8},     {277, 3},      {278, height}, {279, 64},
    };
    // The length is passed explicitly because the literal contains zero bytes, at which the string
    // would otherwise end. The last four bytes place the directory at offset 8, right behind this
    // header.
    std::string bytes("II*\0\x08\0\0\0", 8);
    const auto put = [&](std::uint32_t value, int size) {
        // Writes the lowest byte first, as the II header promises: 200000 is 0x00030D40 and
        // becomes 40 0D 03 00.
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    put(std::size(entries), 2);
    for (const auto& [tag, value] : entries) {
        put(tag, 2);
        put(4, 2); // LONG
        put(1, 4);
        put(value, 4);
    }
    // A next-directory offset of 0 ends the chain. The directory takes 2 + 9 * 12 + 4 = 114 bytes,
    // so with header and padding the file is 186 bytes long.
    put(0, 4);
    bytes.append(64, '\0');
    return bytes;
}

// The version number must be in the byte order that the first two letters announce: 42 is * and a
// zero after II, but a zero and * after MM, so MM with the little-endian form is refused. The + is
// 43, the BigTIFF version. Three bytes are too few to decide.
TEST(TiffSignature, RecognisesBothByteOrdersAndBigTiff) {
    EXPECT_TRUE(isTiff(view(std::string("II*\0", 4))));
    EXPECT_TRUE(isTiff(view(std::string("MM\0*", 4))));
    EXPECT_TRUE(isTiff(view(std::string("II+\0", 4))));
    EXPECT_FALSE(isTiff(view(std::string("II*", 3))));
    EXPECT_FALSE(isTiff(view(std::string("MM*\0", 4))));
    EXPECT_FALSE(isTiff(view("GIF89a")));
}

TEST(TiffRoundTrip, EveryLayoutComesBackExactlyWithProfileAndResolution) {
    struct Case {
        int type;
        const char* model;
        int bits;
        bool alpha;
    };
    const Case cases[] = {
        {CV_8UC3, "RGB", 8, false},  {CV_8UC4, "RGB", 8, true},   {CV_16UC3, "RGB", 16, false},
        {CV_16UC4, "RGB", 16, true}, {CV_8UC1, "Gray", 8, false}, {CV_16UC2, "Gray", 16, true},
    };
    for (const Case& c : cases) {
        // 150 rows: several strips of about 64 KB.
        const cv::Mat pixels = randomPixels(211, 150, c.type);
        // Assigning a cv::Mat shares its buffer, so the encoder works on the caller's own memory.
        // The deep copy shows whether it reordered channels or changed samples in place.
        const cv::Mat before = pixels.clone();
        const Bytes file = encoded(pixels, displayP3(), 300.0, 150.0);
        EXPECT_EQ(fixtures::maxDifference(pixels, before), 0.0) << "the caller's pixels changed";
        const DecodedPhoto photo = decodeTiff(file, true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.colourModel, c.model);
        EXPECT_EQ(photo.bitsPerSample, c.bits);
        EXPECT_EQ(photo.hasAlpha, c.alpha);
        // The same RGB profile is attached to the grey cases as well and has to come back byte for
        // byte.
        EXPECT_EQ(photo.icc, displayP3());
        EXPECT_DOUBLE_EQ(photo.dpiX, 300.0);
        EXPECT_DOUBLE_EQ(photo.dpiY, 150.0);
        EXPECT_EQ(photo.exif, file) << "the whole file is the Exif block";
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, pixels), 0.0) << CV_MAT_DEPTH(c.type);
    }
}

TEST(TiffRoundTrip, HeaderOnlyAndStridedViews) {
    const cv::Mat whole = randomPixels(64, 64, CV_16UC4);
    // The part keeps the row step of the whole picture: 64 * 8 = 512 bytes between rows that are
    // only 40 * 8 = 320 bytes long. An encoder that took the rows as contiguous would write pixels
    // from outside the rectangle.
    const cv::Mat part = whole(cv::Rect(5, 7, 40, 30));
    const Bytes file = encoded(part);
    const DecodedPhoto header = decodeTiff(file, false);
    ASSERT_TRUE(header.ok()) << header.error;
    EXPECT_EQ(header.width, 40);
    EXPECT_EQ(header.height, 30);
    EXPECT_TRUE(header.hasAlpha);
    EXPECT_TRUE(header.pixels.empty());
    EXPECT_TRUE(header.icc.empty());
    EXPECT_EQ(header.dpiX, 0.0);
    EXPECT_EQ(fixtures::maxDifference(decodeTiff(file, true).pixels, part), 0.0);
}

TEST(TiffWriting, RefusesWhatItCannotWrite) {
    const std::pair<cv::Mat, const char*> cases[] = {
        {cv::Mat(), "no pixels"},
        {cv::Mat(2, 2, CV_32FC3, cv::Scalar::all(0.5)), "8- or 16-bit"},
        {cv::Mat(2, 10, CV_8U, cv::Scalar(1)).reshape(5), "1 to 4 channels"},
    };
    // The third case is 10 single-channel columns reshaped to 2 columns of 5 channels. Only a part
    // of each message is compared, so the rest of its wording can change.
    for (const auto& [pixels, reason] : cases) {
        EncodeRequest request;
        request.pixels = pixels;
        Bytes file;
        EXPECT_NE(encodeTiff(request, file).find(reason), std::string::npos) << reason;
    }
}

class TiffToolFiles : public ::testing::Test {
protected:
    // `file` run through tiffcp with `options`, decoded.
    DecodedPhoto throughTiffcp(const Bytes& file, const std::string& options) {
        // Each call overwrites in.tif and out.tif, so a test can try many layouts in the same
        // folder.
        folder_.write("in.tif", text(file));
        const std::string command =
            "tiffcp " + options + " " + folder_.file("in.tif") + " " + folder_.file("out.tif");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = fixtures::readBytes(folder_.file("out.tif"));
        // The bytes are destroyed on return while the photo lives on, so the photo must own its
        // pixels and metadata.
        return decodeTiff(view(bytes), true);
    }

    ScratchFolder folder_{"lumivo-tiff"};
};

TEST_F(TiffToolFiles, EveryStorageLayoutReadsLikeTheOriginal) {
    // tiffcp makes planar files of 8-bit samples only.
    const std::vector<std::string> common = {
        "-c none",     "-c lzw",         "-c lzw:2", "-c zip:2",
        "-c packbits", "-t -w 16 -l 16", "-r 1",     "-B -c zip",
    };
    // Both lists share the common layouts. The :2 suffix turns on horizontal differencing, -r 1
    // puts each row in its own strip, and -B writes big-endian, which matters for the 16-bit
    // samples.
    std::vector<std::string> eightBit = common;
    eightBit.insert(eightBit.end(), {"-p separate", "-p separate -t -w 32 -l 16 -c lzw"});
    for (const auto& [type, layouts] :
         {std::pair{CV_8UC4, eightBit}, std::pair{CV_16UC3, common}}) {
        // Not a multiple of the tile size: the edge tiles are partly outside.
        const cv::Mat pixels = randomPixels(45, 37, type);
        const Bytes file = encoded(pixels);
        for (const std::string& layout : layouts) {
            const DecodedPhoto photo = throughTiffcp(file, layout);
            ASSERT_TRUE(photo.ok()) << layout << ": " << photo.error;
            EXPECT_EQ(fixtures::maxDifference(photo.pixels, pixels), 0.0) << layout;
        }
    }
}

TEST_F(TiffToolFiles, JpegCompressedYCbCrComesBackAsRgb) {
    const cv::Mat rgb = fixtures::rgbOf(fixtures::quadrantPattern(64, 48));
    // JPEG strips need a multiple of the block height in rows; 16 suits chroma at full or half
    // vertical resolution. It also splits the 48 rows into three strips.
    const DecodedPhoto photo = throughTiffcp(encoded(rgb), "-c jpeg:90 -r 16");
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.colourModel, "RGB");
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    // JPEG loses detail, so a small mean difference is allowed. Leaving the samples as YCbCr or
    // swapping channels would shift the colours much further.
    EXPECT_LT(fixtures::meanDifference(photo.pixels, rgb), 3.0);
}

TEST_F(TiffToolFiles, CameraMetadataAddedByExiv2IsHandedOver) {
    folder_.write("photo.tif", text(encoded(randomPixels(16, 16, CV_8UC3))));
    fixtures::addCameraMetadata(folder_.file("photo.tif"), {.orientation = 6, .thumbnail = false});
    const std::string bytes = fixtures::readBytes(folder_.file("photo.tif"));
    // Pixels are not requested here: the metadata has to arrive with a header-only read too.
    const DecodedPhoto photo = decodeTiff(view(bytes), false);
    ASSERT_TRUE(photo.ok()) << photo.error;
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error); // its notes on the IPTC and XMP tags
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, photo.exif.data(), photo.exif.size());
    // Exiv2's operator[] adds an empty entry for a missing key, so lost metadata shows up as a
    // failed comparison and not as an exception.
    EXPECT_EQ(exif["Exif.Image.Make"].toString(), "LumivoCam");
    EXPECT_EQ(exif["Exif.Photo.DateTimeOriginal"].toString(), "2024:05:17 10:11:12");
    EXPECT_NE(photo.xmp.find("Harbour"), std::string::npos) << photo.xmp;
    Exiv2::IptcData iptc;
    ASSERT_EQ(Exiv2::IptcParser::decode(iptc, photo.iptc.data(), photo.iptc.size()), 0);
    EXPECT_EQ(iptc["Iptc.Application2.Caption"].toString(), "Harbour at dawn");
}

TEST_F(TiffToolFiles, ConvertedSamplesInTilesAndPlanes) {
    // Floats in tiles whose edges are partly outside the picture.
    cv::Mat floats(21, 19, CV_32FC3);
    cv::randu(floats, cv::Scalar::all(0.0), cv::Scalar::all(1.0));
    cv::Mat expected16;
    // convertTo rounds and saturates, and the decoder's own scaling from 0..1 to 0..65535 must
    // agree with it to the last unit.
    floats.convertTo(expected16, CV_16U, 65535.0);
    const std::string floatFile = writeRawTiff({.samples = floats, .format = SAMPLEFORMAT_IEEEFP});
    const DecodedPhoto tiled =
        throughTiffcp(Bytes(floatFile.begin(), floatFile.end()), "-t -w 16 -l 16");
    ASSERT_TRUE(tiled.ok()) << tiled.error;
    EXPECT_EQ(fixtures::maxDifference(tiled.pixels, expected16), 0.0);

    // CMYK with each ink in its own plane.
    cv::Mat cmyk = randomPixels(13, 11, CV_8UC4);
    const std::string cmykFile =
        writeRawTiff({.samples = cmyk, .photometric = PHOTOMETRIC_SEPARATED});
    // The contiguous decode serves as the reference, so this part checks only that the plane
    // layout makes no difference. The colour values themselves are checked in the CMYK tests
    // below.
    const DecodedPhoto contiguous = decodeTiff(view(cmykFile), true);
    const DecodedPhoto planar =
        throughTiffcp(Bytes(cmykFile.begin(), cmykFile.end()), "-p separate");
    ASSERT_TRUE(contiguous.ok()) << contiguous.error;
    ASSERT_TRUE(planar.ok()) << planar.error;
    EXPECT_EQ(planar.colourModel, "CMYK");
    EXPECT_EQ(fixtures::maxDifference(planar.pixels, contiguous.pixels), 0.0);
}

// Rows come as stored whatever the orientation tag says: turning them
// upright is the caller's job, through the Exif orientation.
TEST_F(TiffToolFiles, RowsThroughLibtiffsRgbaReaderAreNotTurned) {
    std::vector<std::uint16_t> map(3 * 256, 0);
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 0..255 over 0..65535 exactly, as 255 * 257 = 65535. Each
        // index gets its own colour, so a moved pixel shows unless it lands on an equal index.
        map[i] = static_cast<std::uint16_t>(i * 257);               // red rises
        map[512 + i] = static_cast<std::uint16_t>((255 - i) * 257); // blue falls
    }
    cv::Mat indices(5, 6, CV_8U);
    cv::randu(indices, 0, 256);
    const std::string file =
        writeRawTiff({.samples = indices, .photometric = PHOTOMETRIC_PALETTE, .colourMap = map});
    const DecodedPhoto stored = decodeTiff(view(file), true);
    ASSERT_TRUE(stored.ok()) << stored.error;
    // 3 is a half turn, 4 a vertical flip and 6 a quarter turn. The picture is 6 x 5, so a quarter
    // turn would even change its size.
    for (const char* orientation : {"3", "4", "6"}) {
        // tiffset edits the file in place, so each round starts again from the untagged bytes.
        folder_.write("palette.tif", file);
        const std::string command =
            std::string("tiffset -s 274 ") + orientation + " " + folder_.file("palette.tif");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string tagged = fixtures::readBytes(folder_.file("palette.tif"));
        const DecodedPhoto photo = decodeTiff(view(tagged), true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, stored.pixels), 0.0) << orientation;
    }
}

TEST(TiffSamples, SixteenBitCmykUsesTheComplementAtFullDepth) {
    cv::Mat cmyk(1, 2, CV_16UC4);
    cmyk.at<cv::Vec4w>(0, 0) = {0, 0, 0, 0};
    cmyk.at<cv::Vec4w>(0, 1) = {65535, 32768, 0, 0};
    const DecodedPhoto photo = decodeTiff(
        view(writeRawTiff({.samples = cmyk, .photometric = PHOTOMETRIC_SEPARATED})), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.bitsPerSample, 16);
    ASSERT_EQ(photo.pixels.type(), CV_16UC3);
    EXPECT_EQ(photo.pixels.at<cv::Vec3w>(0, 0), cv::Vec3w(65535, 65535, 65535));
    // With no black, each colour is 65535 minus its ink: 65535 - 32768 = 32767. Going through 8
    // bits would lose the low byte.
    EXPECT_EQ(photo.pixels.at<cv::Vec3w>(0, 1), cv::Vec3w(0, 32767, 65535));
}

// libtiff's messages are kept per file: photos decoded at the same time do
// not see each other's errors.
TEST(TiffDamage, DecodingsAtTheSameTimeKeepTheirOwnErrors) {
    const Bytes good = encoded(fixtures::quadrantPattern(120, 80));
    Bytes bad = good;
    // The overwritten bytes lie inside the compressed strip data, so the header and directory
    // still read well and the error appears only while the pixels are being decoded.
    std::memset(bad.data() + 40, 0xA5, 4);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The other captures are references to locals, which is why the threads are joined
        // before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Threads with neighbouring numbers start on opposite kinds, and each alternates,
                // which mixes good and bad decodes across the 100 runs. An error leaking into a
                // good photo counts as wrong, and so does a bad photo without one.
                const bool damaged = (i + t) % 2 == 0;
                const DecodedPhoto photo = decodeTiff(damaged ? bad : good, true);
                if (photo.ok() == damaged) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(TiffSamples, FloatsAreScaledAndClampedToSixteenBits) {
    cv::Mat floats(1, 5, CV_32FC3);
    const float values[] = {-0.5f, 0.0f, 0.5f, 1.0f, 2.0f};
    for (int x = 0; x < 5; ++x) {
        floats.at<cv::Vec3f>(0, x) = cv::Vec3f(values[x], values[x], values[x]);
    }
    const std::string file = writeRawTiff({.samples = floats, .format = SAMPLEFORMAT_IEEEFP});
    const DecodedPhoto photo = decodeTiff(view(file), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    // This reports the depth stored in the file, not that of the decoded pixels, which are 16-bit.
    EXPECT_EQ(photo.bitsPerSample, 32);
    ASSERT_EQ(photo.pixels.type(), CV_16UC3);
    // 0.5 * 65535 = 32767.5 rounds to 32768, while -0.5 and 2.0 are clamped to the ends of the
    // range.
    const int expected[] = {0, 0, 32768, 65535, 65535};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(photo.pixels.at<cv::Vec3w>(0, x)[1], expected[x]) << values[x];
    }
}

TEST(TiffSamples, CmykWithoutProfileUsesTheComplement) {
    cv::Mat cmyk(1, 3, CV_8UC4);
    cmyk.at<cv::Vec4b>(0, 0) = {0, 0, 0, 0};
    cmyk.at<cv::Vec4b>(0, 1) = {255, 0, 0, 0};
    cmyk.at<cv::Vec4b>(0, 2) = {0, 51, 102, 128};
    const std::string file = writeRawTiff({.samples = cmyk, .photometric = PHOTOMETRIC_SEPARATED});
    const DecodedPhoto photo = decodeTiff(view(file), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.colourModel, "CMYK");
    EXPECT_TRUE(photo.icc.empty());
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    EXPECT_EQ(photo.pixels.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(photo.pixels.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 255, 255));
    // Each colour is (255 - ink) * (255 - black) / 255, rounded. With black 128 the second factor
    // is 127, so red is 127, green 204 * 127 / 255 = 101.6, hence 102, and blue 153 * 127 / 255 =
    // 76.2, hence 76.
    EXPECT_EQ(photo.pixels.at<cv::Vec3b>(0, 2), cv::Vec3b(127, 102, 76));
}

TEST(TiffSamples, CmykWithProfileBecomesSrgbAndKeepsAlpha) {
    const std::string profilePath = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
    const std::string profile = fixtures::readBytes(profilePath);
    // The test fails, and is not skipped, when this system profile is not installed.
    ASSERT_FALSE(profile.empty()) << profilePath << " (package libgs-common)";
    cv::Mat cmyka(1, 3, CV_8UC(5));
    const std::uint8_t pixels[3][5] = {{0, 0, 0, 0, 255}, {0, 0, 0, 255, 255}, {255, 0, 0, 0, 100}};
    // One row has no padding, so the 15 bytes can be copied in one go. The fifth sample of each
    // pixel is the alpha.
    std::memcpy(cmyka.data, pixels, sizeof pixels);
    const std::string file = writeRawTiff({.samples = cmyka,
                                           .photometric = PHOTOMETRIC_SEPARATED,
                                           .extras = {EXTRASAMPLE_UNASSALPHA},
                                           .icc = Bytes(profile.begin(), profile.end())});
    const DecodedPhoto photo = decodeTiff(view(file), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    // The pixels have been converted, so the photo must carry the sRGB profile in place of the
    // file's CMYK one, which would no longer describe them.
    EXPECT_EQ(photo.icc, srgbProfile());
    EXPECT_TRUE(photo.hasAlpha);
    ASSERT_EQ(photo.pixels.type(), CV_8UC4);
    const cv::Vec4b paper = photo.pixels.at<cv::Vec4b>(0, 0);
    const cv::Vec4b black = photo.pixels.at<cv::Vec4b>(0, 1);
    const cv::Vec4b cyan = photo.pixels.at<cv::Vec4b>(0, 2);
    // The limits are loose because the exact colours depend on the profile: paper is only nearly
    // white and pure black ink is a dark grey. Alpha takes no part in the conversion and must be
    // exact.
    EXPECT_GT(std::min({paper[0], paper[1], paper[2]}), 230) << paper;
    EXPECT_LT(std::max({black[0], black[1], black[2]}), 90) << black;
    EXPECT_LT(cyan[0], 100) << cyan;
    EXPECT_GT(cyan[2], 180) << cyan;
    EXPECT_EQ(cyan[3], 100);
}

TEST(TiffSamples, AssociatedAlphaComesBackStraight) {
    cv::Mat premultiplied(1, 2, CV_8UC4);
    premultiplied.at<cv::Vec4b>(0, 0) = {100, 50, 25, 128}; // straight 199, 100, 50
    premultiplied.at<cv::Vec4b>(0, 1) = {0, 0, 0, 0};
    const std::string file =
        writeRawTiff({.samples = premultiplied, .extras = {EXTRASAMPLE_ASSOCALPHA}});
    const DecodedPhoto photo = decodeTiff(view(file), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_TRUE(photo.hasAlpha);
    // Each colour is divided by alpha and rounded: 100 * 255 / 128 = 199.2, 50 * 255 / 128 = 99.6
    // and 25 * 255 / 128 = 49.8. The pixel with alpha 0 cannot be divided and stays zero.
    EXPECT_EQ(photo.pixels.at<cv::Vec4b>(0, 0), cv::Vec4b(199, 100, 50, 128));
    EXPECT_EQ(photo.pixels.at<cv::Vec4b>(0, 1), cv::Vec4b(0, 0, 0, 0));
}

TEST(TiffSamples, GreyPaletteAndBilevelFiles) {
    // Min-is-white grey: 0 is white.
    const cv::Mat whiteIsZero = (cv::Mat_<uchar>(1, 3) << 0, 55, 255);
    const DecodedPhoto grey = decodeTiff(
        view(writeRawTiff({.samples = whiteIsZero, .photometric = PHOTOMETRIC_MINISWHITE})), true);
    ASSERT_TRUE(grey.ok()) << grey.error;
    EXPECT_EQ(grey.colourModel, "Gray");
    EXPECT_EQ(fixtures::maxDifference(grey.pixels, (cv::Mat_<uchar>(1, 3) << 255, 200, 0)), 0.0);

    // A 2-bit palette of four colours (16-bit map entries).
    std::vector<std::uint16_t> map = {0xffff, 0,      0, 0x1010, 0,      0xffff,
                                      0,      0x2020, 0, 0,      0xffff, 0x3030};
    const cv::Mat indices = (cv::Mat_<uchar>(1, 1) << 0b00011011); // 0 1 2 3
    const DecodedPhoto palette = decodeTiff(view(writeRawTiff({.samples = indices,
                                                               .width = 4,
                                                               .bits = 2,
                                                               .photometric = PHOTOMETRIC_PALETTE,
                                                               .colourMap = map})),
                                            true);
    ASSERT_TRUE(palette.ok()) << palette.error;
    EXPECT_EQ(palette.colourModel, "RGB");
    EXPECT_EQ(palette.bitsPerSample, 2);
    const cv::Mat expected = (cv::Mat_<cv::Vec3b>(1, 4) << cv::Vec3b(255, 0, 0),
                              cv::Vec3b(0, 255, 0), cv::Vec3b(0, 0, 255), cv::Vec3b(16, 32, 48));
    EXPECT_EQ(fixtures::maxDifference(palette.pixels, expected), 0.0);

    // 1-bit min-is-black, 10 pixels in two bytes.
    const cv::Mat bits = (cv::Mat_<uchar>(1, 2) << 0b10110000, 0b01000000);
    const DecodedPhoto bilevel = decodeTiff(
        view(writeRawTiff(
            {.samples = bits, .width = 10, .bits = 1, .photometric = PHOTOMETRIC_MINISBLACK})),
        true);
    ASSERT_TRUE(bilevel.ok()) << bilevel.error;
    EXPECT_EQ(bilevel.colourModel, "Gray");
    EXPECT_EQ(bilevel.bitsPerSample, 1);
    EXPECT_EQ(fixtures::maxDifference(
                  bilevel.pixels, (cv::Mat_<uchar>(1, 10) << 255, 0, 255, 255, 0, 0, 0, 0, 0, 255)),
              0.0);
}

TEST(TiffDamage, CorruptDeflateStripIsRefusedQuietly) {
    // A photo-like picture, so that deflate codes it (noise would be stored).
    Bytes file = encoded(fixtures::quadrantPattern(100, 50));
    // libtiff writes the strips first, from offset 8: this is inside strip 0.
    std::memset(file.data() + 40, 0xA5, 4);
    // libtiff's default handlers print to stderr. Capturing it shows that the message ends up in
    // the photo's error and nowhere else.
    testing::internal::CaptureStderr();
    const DecodedPhoto photo = decodeTiff(file, true);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(photo.error.find("damaged image data ("), std::string::npos) << photo.error;
    EXPECT_TRUE(photo.pixels.empty());
    EXPECT_EQ(printed, "");
}

TEST(TiffDamage, TruncatedOrForeignFilesAreRefusedWithAReason) {
    const Bytes file = encoded(randomPixels(100, 80, CV_8UC3));
    testing::internal::CaptureStderr();
    // 4 bytes keep only the signature, and 8 the whole header, whose directory offset then points
    // past the end. The longer cuts drop half the file or just its last 10 bytes.
    for (const std::size_t keep :
         {std::size_t{4}, std::size_t{8}, file.size() / 2, file.size() - 10}) {
        const DecodedPhoto photo = decodeTiff(ByteView(file).first(keep), true);
        EXPECT_NE(photo.error.find("damaged image data ("), std::string::npos)
            << keep << ": " << photo.error;
        EXPECT_TRUE(photo.pixels.empty()) << keep;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Eight bytes are as long as a TIFF header, so it is the signature that leads to this other
    // message.
    EXPECT_EQ(decodeTiff(view("GIF89a.."), true).error, "not a TIFF file");
}

TEST(TiffDamage, HugeDeclaredPictureIsRefusedBeforeDecoding) {
    // The two sizes reach different checks: the first exceeds a limit on the picture itself, while
    // the second is refused because 14000 * 14000 * 3 = 588 million sample bytes cannot come from
    // the 64 the strip declares.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {200000, "too large to edit"}, // 40 gigapixels
        {14000, "cannot hold"},        // 196 megapixels in a few hundred bytes
    };
    for (const auto& [side, reason] : cases) {
        const DecodedPhoto photo = decodeTiff(view(craftedTiff(side, side)), true);
        EXPECT_NE(photo.error.find(reason), std::string::npos) << side << ": " << photo.error;
        EXPECT_TRUE(photo.pixels.empty());
    }
}

TEST(TiffDamage, DamagedCopiesAreRefusedOrDecodedWhole) {
    for (const char* name : {"rgb.tiff", "rgba.tiff", "float.tiff", "pages.tiff"}) {
        test::expectRefusedOrWhole(name, test::fuzzSeed(std::string("corpus/decoder/") + name),
                                   decodeTiff);
    }
    // A file from our own encoder joins the corpus seeds, so the layout it writes is tried with
    // damage as well.
    test::expectRefusedOrWhole("ours", encoded(fixtures::quadrantPattern(40, 30)), decodeTiff);
}

} // namespace
} // namespace lumivo::codecs
