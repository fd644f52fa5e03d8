// The colour profile of the screen, as the desktop's colour daemon publishes it.
#pragma once

#include <cstdint>
#include <vector>

namespace lumivo {

// The ICC profile X11 colour daemons put on the root window (the
// _ICC_PROFILE atom of the first screen); empty when there is none or the
// window system is not X11 (the screen is then taken to be sRGB).
std::vector<std::uint8_t> screenIccProfile();

} // namespace lumivo
