// The save panel's answer becomes a path and a type to write.
#include "editor/ExportSession.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivo {
namespace {

TEST(ExportSession, AChosenTypeFixesTheNamesEnding) {
    ExportSession session;
    session.offerFormatsFor("png"); // png first, then jpg, tiff, bmp, gif
    ASSERT_EQ(session.types().front(), "png");
    const auto indexOf = [&](const std::string& type) {
        for (std::size_t i = 0; i < session.types().size(); ++i) {
            if (session.types()[i] == type) {
                return int(i);
            }
        }
        return -1;
    };
    const struct {
        QString typed;
        std::optional<int> index;
        QString path;
        std::string type;
    } cases[] = {
        {"/out/a.jpg", std::nullopt, "/out/a.jpg", "jpg"},
        {"/out/a", std::nullopt, "/out/a", "png"}, // no extension: the photo's type
        {"/out/a", indexOf("tiff"), "/out/a.tiff", "tiff"},
        {"/out/a.JPG", indexOf("jpg"), "/out/a.JPG", "jpg"},
        {"/out/a.tif", indexOf("png"), "/out/a.tif.png", "png"},
        {"/out/a.bmp", 99, "/out/a.bmp", "bmp"}, // an index out of range counts as none
        {"/out/a.bmp", -1, "/out/a.bmp", "bmp"},
    };
    for (const auto& c : cases) {
        session.choose(c.typed, c.index, 0.7F);
        EXPECT_EQ(session.path(), c.path) << c.typed.toStdString();
        EXPECT_EQ(session.type("PNG"), c.type) << c.typed.toStdString();
        EXPECT_FLOAT_EQ(session.quality(), 0.7F);
    }
}

TEST(ExportSession, NeverSavesOverThePhotoOrASpecialFile) {
    test::TempFolder folder;
    const std::string photo = folder.write("photo.jpg", "photo").string();
    std::filesystem::create_symlink(photo, folder.file("link.jpg"));
    ASSERT_EQ(::mkfifo(folder.file("pipe.jpg").c_str(), 0600), 0);
    folder.write("older.jpg", "older");
    const std::pair<std::string, const char*> cases[] = {
        {folder.file("./photo.jpg"), "the photo being edited"},
        {folder.file("link.jpg"), "the photo being edited"},
        {folder.file("pipe.jpg"), "not a regular file"},
        {folder.path().string(), "folder"},
        {folder.file("older.jpg"), ""},
        {folder.file("new.jpg"), ""},
    };
    ExportSession session;
    for (const auto& [path, says] : cases) {
        session.choose(QString::fromStdString(path), std::nullopt, 0.9F);
        const std::string problem = session.pathProblem(photo);
        if (*says == '\0') {
            EXPECT_EQ(problem, "") << path;
        } else {
            EXPECT_NE(problem.find(says), std::string::npos) << path << ": " << problem;
        }
    }
}

TEST(ExportSession, AShareRequestIsTakenOnceAndCopiesAreHandedOverOnce) {
    ExportSession session;
    EXPECT_FALSE(session.takeShareRequest());
    session.requestShare();
    EXPECT_TRUE(session.shareRequested());
    EXPECT_TRUE(session.takeShareRequest());
    EXPECT_FALSE(session.takeShareRequest());

    session.addSharedCopy("/tmp/a_enhanced.jpg");
    session.addSharedCopy("/tmp/b_enhanced.jpg");
    EXPECT_EQ(session.takeSharedCopies().size(), 2U);
    EXPECT_TRUE(session.takeSharedCopies().empty());
}

} // namespace
} // namespace lumivo
