// What the preview shows is the photo in the screen's colours: pictures keep
// the photo's own RGB values (the engine and the adjustments work on those),
// and are turned into the screen's profile only as they become images to
// draw. Widget-free; a copy is cheap and may be used on any thread.
#pragma once

#include "platform/Picture.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumivo {

class DisplayColour {
public:
    using Profile = std::vector<std::uint8_t>;

    // The photo's profile and the screen's; an empty one means sRGB. When both
    // describe the same colours (or a profile is unusable) pictures are shown as they are.
    void setProfiles(const Profile& photo, const Profile& screen);

    // Whether pictures are converted on their way to the screen.
    bool converts() const { return state_ != nullptr; }

    // The picture as a premultiplied ARGB32 image in the screen's colours.
    QImage screenImage(const Picture& picture) const;

private:
    struct State {
        Profile photo;
        Profile screen;
    };
    std::shared_ptr<const State> state_;
};

} // namespace lumivo
