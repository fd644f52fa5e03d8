// The host's window on screens of every size: Done and Cancel stay on the
// screen, down to a 1280 x 800 screen with a desktop panel.
#include "photos_extension/host/HostWindowSize.h"

#include <gtest/gtest.h>

namespace lumivo::extension {
namespace {

TEST(HostWindowSize, FitsTheScreensFreeAreaButNotBelowWhatTheEditorNeeds) {
    struct Case {
        const char* screen;
        WindowSize free;
        WindowSize least;
        WindowSize expected;
    };
    const Case cases[] = {
        {"1920 x 1080 with a panel", {1920, 1048}, {1000, 640}, kHostPreferredSize},
        {"1280 x 800 with a panel", {1280, 768}, {1000, 640}, {1280, 768}},
        {"1280 x 800 without a panel", {1280, 800}, {1000, 640}, {1280, 800}},
        {"1024 x 768", {1024, 768}, {1000, 640}, {1024, 768}},
        {"smaller than the editor needs", {800, 600}, {1000, 640}, {1000, 640}},
        {"no screen known", {0, 0}, {1000, 640}, kHostPreferredSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const WindowSize size = hostWindowSize(c.free, c.least);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
}

} // namespace
} // namespace lumivo::extension
