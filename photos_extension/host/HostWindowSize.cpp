#include "photos_extension/host/HostWindowSize.h"

#include <algorithm>

namespace lumivo::extension {

WindowSize hostWindowSize(WindowSize free, WindowSize least) {
    const auto fit = [](int preferred, int available, int needed) {
        return std::max(available > 0 ? std::min(preferred, available) : preferred, needed);
    };
    return {fit(kHostPreferredSize.width, free.width, least.width),
            fit(kHostPreferredSize.height, free.height, least.height)};
}

} // namespace lumivo::extension
