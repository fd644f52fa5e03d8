#include "editor/DisplayColour.h"

#include "editor/PictureImage.h"
#include "imagefiles/ColourProfiles.h"

namespace lumivo {

void DisplayColour::setProfiles(const Profile& photo, const Profile& screen) {
    const Profile& from = photo.empty() ? srgbProfile() : photo;
    const Profile& to = screen.empty() ? srgbProfile() : screen;
    const bool usable =
        profileSpace(from) == ProfileSpace::Rgb && profileSpace(to) == ProfileSpace::Rgb;
    if (!usable || sameColours(from, to)) {
        state_.reset();
        return;
    }
    state_ = std::make_shared<const State>(State{from, to});
}

QImage DisplayColour::screenImage(const Picture& picture) const {
    if (!state_ || !picture.isValid()) {
        return toQImage(picture);
    }
    // Premultiplied values go through the transform as they are: exact for
    // the opaque pixels of photos, close for the edges of transparent ones.
    cv::Mat pixels = picture.pixels().clone();
    if (!convertPixels(pixels, state_->photo, state_->screen).empty()) {
        return toQImage(picture);
    }
    return toQImage(Picture(std::move(pixels), picture.size()));
}

} // namespace lumivo
