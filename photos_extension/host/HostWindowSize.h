// The stand-in host's window size: its preferred size where the screen has
// room for it, never more than the screen's free area (the desktop's panels
// left out), and never less than the least size its contents need.
#pragma once

namespace lumivo::extension {

struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The preferred size of the host's window.
inline constexpr WindowSize kHostPreferredSize{1300, 860};

// The size for a screen whose free area is `free`, with contents that need at
// least `least`.
WindowSize hostWindowSize(WindowSize free, WindowSize least);

} // namespace lumivo::extension
