// The save panel's answer becomes a path and a type to write.
#include "editor/ExportSession.h"

#include <gtest/gtest.h>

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
