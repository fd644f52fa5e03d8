/*
 * Checks how paths and photos on disk are described and decoded, mostly against small files that
 * the tests write into a scratch folder. PhotoFile supplies the path parts, size and metadata,
 * while loadPhoto and PhotoSource join such a record with the decoded pixels. The later tests send
 * one path through the joined route and through the separate readers, then expect equal records,
 * pixels and error texts. A file must be complete before a reader gets its path: pixels first,
 * then camera metadata added to the finished file.
 */
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoLoad.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivo {
namespace {

using fixtures::ScratchFolder;

TEST(PhotoFilePaths, NameAndExtensionComeFromThePath) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* stem;
    };
    // The text after the last dot is the extension, so archive.tar.gz gives gz and the stem
    // archive.tar. A leading dot belongs to the name and starts no extension, and a trailing slash
    // is dropped before the name is taken.
    const Case cases[] = {
        {"/Users/a/Pictures/beach.JPG", "beach.JPG", "JPG", "beach"},
        {"/photos/noextension", "noextension", "", "noextension"},
        {"/photos/archive.tar.gz", "archive.tar.gz", "gz", "archive.tar"},
        {"/photos/.hidden", ".hidden", "", ".hidden"},
        {"relative.png", "relative.png", "png", "relative"},
        {"/photos/folder/", "folder", "", "folder"},
    };
    for (const Case& c : cases) {
        const PhotoFile file(c.path);
        // The path is kept exactly as given: "/photos/folder/" keeps its slash here although the
        // name below is "folder".
        EXPECT_EQ(file.filePath, c.path);
        EXPECT_EQ(file.fileURL, file.filePath);
        EXPECT_EQ(file.fileName, c.name) << c.path;
        EXPECT_EQ(file.fileExtension, c.extension) << c.path;
        EXPECT_EQ(deletingPathExtension(file.fileName), c.stem) << c.path;
    }
}

TEST(PhotoFile, MissingAndNonImageFilesGiveNoPixelsAndNoMetadata) {
    ScratchFolder folder;
    // A path with no file behind it still gives a record with a name. Its size is the text "0" and
    // metaInfoDict is null, so code that uses the metadata has to test the pointer first.
    const PhotoFile missing(folder.file("gone.jpg"));
    EXPECT_EQ(missing.fileSize, "0");
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(missing.height, 0);
    EXPECT_EQ(missing.metaInfoDict, nullptr);
    EXPECT_EQ(missing.fileName, "gone.jpg");

    const std::string text = folder.file("notes.jpg");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before PhotoFile reads it. The text is 19 characters plus a newline, hence the size
    // "20" below.
    std::ofstream(text) << "this is not a photo\n";
    const PhotoFile notImage(text);
    EXPECT_EQ(notImage.fileSize, "20");
    EXPECT_EQ(notImage.width, 0);
    EXPECT_EQ(notImage.height, 0);
    EXPECT_EQ(notImage.metaInfoDict, nullptr);
    EXPECT_EQ(PhotoFile::exifDict(text), nullptr);
}

TEST(PhotoFile, JpegGivesSizeBytesAndTypedMetadata) {
    ScratchFolder folder;
    const std::string path = folder.file("photo.jpg");
    fixtures::writePixels(path, fixtures::rgbOf(fixtures::quadrantPattern(64, 48)), 300.0f);
    // The metadata goes into the JPEG that writePixels has just made, so these two calls cannot be
    // swapped. Orientation 6 means a quarter turn, yet the record must report the stored 64 x 48
    // and not 48 x 64.
    fixtures::addCameraMetadata(path, {.orientation = 6, .thumbnail = true});

    const PhotoFile file(path);
    EXPECT_EQ(file.width, 64);
    EXPECT_EQ(file.height, 48);
    // The expected size is taken after the metadata was added, so it counts those bytes too.
    EXPECT_EQ(file.fileSize, std::to_string(std::filesystem::file_size(path)));
    ASSERT_NE(file.metaInfoDict, nullptr);
    const ImageMetadata& meta = *file.metaInfoDict;
    EXPECT_EQ(meta.orientation(), 6);
    EXPECT_EQ(meta.integer("PixelWidth"), 64);
    EXPECT_EQ(meta.integer("PixelHeight"), 48);
    EXPECT_EQ(meta.text("ColorModel"), "RGB");
    EXPECT_EQ(meta.integer("Depth"), 8);
    EXPECT_EQ(meta.integer("HasAlpha"), 0);
    ASSERT_TRUE(meta.contains("DPIWidth"));
    EXPECT_DOUBLE_EQ(*meta.find("DPIWidth")->toReal(), 300.0);

    EXPECT_EQ(meta.text("Exif.Image.Make"), "LumivoCam");
    const MetadataValue* orientation = meta.find("Exif.Image.Orientation");
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->kind, MetadataValue::Kind::Integer);
    EXPECT_EQ(orientation->typeName, "Short");
    const MetadataValue* exposure = meta.find("Exif.Photo.ExposureTime");
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(exposure->kind, MetadataValue::Kind::Rational);
    // A rational keeps its numerator and denominator as separate integers; toReal divides them,
    // here 1 / 250 = 0.004.
    EXPECT_EQ(exposure->integers, (std::vector<std::int64_t>{1, 250}));
    EXPECT_DOUBLE_EQ(*exposure->toReal(), 0.004);
    const MetadataValue* latitude = meta.find("Exif.GPSInfo.GPSLatitude");
    ASSERT_NE(latitude, nullptr);
    EXPECT_EQ(latitude->count(), 3u);
    // The index counts from zero, so 2 is the third part of degrees, minutes and seconds.
    EXPECT_DOUBLE_EQ(*latitude->toReal(2), 24.0);
    EXPECT_EQ(meta.text("Iptc.Application2.Caption"), "Harbour at dawn");
    EXPECT_NE(meta.text("Xmp.dc.title").find("Harbour"), std::string::npos);
}

TEST(PhotoFile, OrientationDefaultsToOneAndIgnoresNonsense) {
    ScratchFolder folder;
    const std::string plain = folder.file("plain.png");
    fixtures::writePixels(plain, fixtures::quadrantPattern(8, 6));
    const PhotoFile file(plain);
    ASSERT_NE(file.metaInfoDict, nullptr);
    // No orientation was written to this PNG, so the 1, which means no turn, has to come from the
    // default.
    EXPECT_EQ(file.metaInfoDict->orientation(), 1);
    EXPECT_EQ(file.metaInfoDict->integer("HasAlpha"), 1);

    const std::string odd = folder.file("odd.jpg");
    fixtures::writePixels(odd, fixtures::rgbOf(fixtures::quadrantPattern(8, 6)));
    // Exif orientations run from 1 to 8; 42 lies outside and must count as if none were stored.
    fixtures::addCameraMetadata(odd, {.orientation = 42, .thumbnail = false});
    EXPECT_EQ(PhotoFile(odd).metaInfoDict->orientation(), 1);
}

// A TIFF with a trailing thumbnail page: the size is the main picture's, the
// one the decoder reads, so a saved result is not thumbnail-sized.
TEST(PhotoFile, MultiPageTiffTakesTheMainPicturesSize) {
    ScratchFolder folder;
    const std::string path = folder.file("pages.tiff");
    auto out = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(out && out->supports("multiimage"));
    const OIIO::ImageSpec specs[] = {OIIO::ImageSpec(16, 12, 3, OIIO::TypeDesc::UINT8),
                                     OIIO::ImageSpec(8, 6, 3, OIIO::TypeDesc::UINT8)};
    // Both page specs are handed over at the first open. The second page may be started with
    // AppendSubimage only once the first has its pixels.
    ASSERT_TRUE(out->open(path, 2, specs));
    std::vector<unsigned char> first(16 * 12 * 3, 100), second(8 * 6 * 3, 200);
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, first.data()));
    ASSERT_TRUE(out->open(path, specs[1], OIIO::ImageOutput::AppendSubimage));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, second.data()));
    ASSERT_TRUE(out->close());

    const PhotoFile file(path);
    EXPECT_EQ(file.width, 16);
    EXPECT_EQ(file.height, 12);
    ASSERT_NE(file.metaInfoDict, nullptr);
    EXPECT_EQ(file.metaInfoDict->integer("PixelWidth"), 16);
    // Orientation 1 asks for no turn, so the decoded sides can be compared directly with the
    // stored ones in the record.
    const DecodeResult decoded = decodePicture(path, 1);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.picture->pixelWidth(), file.width);
    EXPECT_EQ(decoded.picture->pixelHeight(), file.height);
}

// The editor reads a photo's record and picture in one go: the same as reading
// them one after the other.
TEST(PhotoLoad, GivesWhatTheRecordAndTheDecoderGiveApart) {
    ScratchFolder folder;
    const std::string turned = folder.file("turned.jpg");
    fixtures::writePixels(turned, fixtures::rgbOf(fixtures::quadrantPattern(64, 48)), 300.0f);
    fixtures::addCameraMetadata(turned, {.orientation = 6, .thumbnail = true});
    const std::string alpha = folder.file("alpha.png");
    fixtures::writePixels(alpha, fixtures::quadrantPattern(9, 7));
    const std::string damaged = folder.file("damaged.jpg");
    {
        // Cutting the JPEG to its first third leaves a readable start and a missing end. Whether
        // that still decodes is not fixed here; both routes just have to agree on it.
        const std::string bytes = fixtures::readBytes(turned);
        std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    const std::string text = folder.file("notes.png");
    std::ofstream(text) << "not a picture";

    for (const std::string& path : {turned, alpha, damaged, text, folder.file("missing.jpg")}) {
        SCOPED_TRACE(path);
        const LoadedPhoto loaded = loadPhoto(path);
        const DecodeResult apart = decodeUprightPicture(path);
        ASSERT_EQ(loaded.decoded.ok(), apart.ok());
        EXPECT_EQ(loaded.decoded.error, apart.error);
        // When decoding fails, loadPhoto gives no record at all, even for notes.png, which exists
        // and for which PhotoFile alone would give a name and size.
        if (!apart.ok()) {
            EXPECT_EQ(loaded.record, nullptr);
            continue;
        }
        EXPECT_EQ(
            fixtures::maxDifference(loaded.decoded.picture->pixels(), apart.picture->pixels()),
            0.0);
        ASSERT_NE(loaded.record, nullptr);
        const PhotoFile record(path);
        EXPECT_EQ(loaded.record->filePath, record.filePath);
        EXPECT_EQ(loaded.record->fileName, record.fileName);
        EXPECT_EQ(loaded.record->fileExtension, record.fileExtension);
        EXPECT_EQ(loaded.record->fileSize, record.fileSize);
        EXPECT_EQ(loaded.record->width, record.width);
        EXPECT_EQ(loaded.record->height, record.height);
        ASSERT_NE(loaded.record->metaInfoDict, nullptr);
        EXPECT_EQ(loaded.record->metaInfoDict->orientation(), record.metaInfoDict->orientation());
        EXPECT_EQ(loaded.record->metaInfoDict->text("Exif.Image.Make"),
                  record.metaInfoDict->text("Exif.Image.Make"));
        EXPECT_EQ(loaded.record->metaInfoDict->integer("HasAlpha"),
                  record.metaInfoDict->integer("HasAlpha"));
    }
    // The turned photo comes upright.
    EXPECT_EQ(loadPhoto(turned).decoded.picture->pixelWidth(), 48);
}

// A photo opened once describes itself as PhotoFile does before any decoding,
// decodes from that opening what the path-based decoders give, and refuses
// what is no photo with their reasons; a named pipe is refused at once rather
// than waited on for a writer.
TEST(PhotoSource, DescribesAndDecodesAsThePathBasedReadersDo) {
    ScratchFolder folder;
    const std::string turned = folder.file("turned.jpg");
    fixtures::writePixels(turned, fixtures::rgbOf(fixtures::quadrantPattern(64, 48)), 300.0f);
    fixtures::addCameraMetadata(turned, {.orientation = 6, .thumbnail = true});
    const std::string text = folder.file("notes.png");
    std::ofstream(text) << "not a picture";
    const std::string pipe = folder.file("pipe.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool ok;
    };
    for (const Case& c :
         {Case{turned, true}, Case{text, false}, Case{folder.file("gone.jpg"), false},
          Case{folder.file(""), false}, Case{pipe, false}}) {
        SCOPED_TRACE(c.path);
        PhotoSource source(c.path);
        const PhotoFile record(c.path);
        EXPECT_EQ(source.ok(), c.ok);
        // The error text is empty exactly when the source is ok.
        EXPECT_EQ(source.error().empty(), c.ok);
        EXPECT_EQ(source.record().filePath, c.path);
        EXPECT_EQ(source.record().fileSize, record.fileSize);
        EXPECT_EQ(source.record().width, record.width);
        EXPECT_EQ(source.record().height, record.height);
        // Compares whether the two pointers are null, not the pointers themselves, since each
        // reader builds its own metadata.
        ASSERT_EQ(source.record().metaInfoDict != nullptr, record.metaInfoDict != nullptr);
        const DecodeResult decoded = source.decodeUpright();
        // A fixed 6 serves the whole table: the one photo that decodes carries orientation 6, and
        // for the others just the error texts are compared.
        const DecodeResult apart = decodePicture(c.path, 6);
        ASSERT_EQ(decoded.ok(), c.ok) << decoded.error;
        if (!c.ok) {
            EXPECT_EQ(decoded.error, source.error());
            EXPECT_EQ(apart.error, source.error());
            continue;
        }
        EXPECT_EQ(source.record().metaInfoDict->orientation(), 6);
        EXPECT_EQ(fixtures::maxDifference(decoded.picture->pixels(), apart.picture->pixels()), 0.0);
        // The same source is decoded a second time, so the first decode must not use up what was
        // opened.
        const DeepDecodeResult deep = source.decodeDeepUpright();
        const DeepDecodeResult deepApart = decodeDeepPicture(c.path, 6);
        ASSERT_TRUE(deep.ok()) << deep.error;
        EXPECT_EQ(deep.pixels.size(), deepApart.pixels.size());
        // The largest absolute difference between samples is zero only if the two rasters hold
        // equal values.
        EXPECT_EQ(cv::norm(deep.pixels, deepApart.pixels, cv::NORM_INF), 0.0);
    }
}

} // namespace
} // namespace lumivo
