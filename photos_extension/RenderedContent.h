// The JPEG the extension hands to its host.
#pragma once

#include "platform/Picture.h"

#include <string>

namespace lumivo::extension {

// Writes the whole picture, as it stands, as a JPEG at `path` with the image
// writer's default quality and no metadata. The file appears complete or not
// at all. Returns "" on success, otherwise why it could not be written.
std::string writeRenderedContent(const Picture& picture, const std::string& path);

} // namespace lumivo::extension
