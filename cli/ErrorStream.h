// The tool's error stream: its own messages, crash and sanitizer reports pass;
// the image libraries' own console messages (which the tool reports in its
// own words, one line per photo) do not.
//
// A small helper process sits between the tool and the real error stream and
// drops the library lines. Being a separate process, it still passes on
// whatever the tool writes while it crashes.
#pragma once

#include <string_view>

namespace lumivo::cli {

// True for a line an image library prints on its own (libpng, libtiff, ...).
bool isLibraryChatter(std::string_view line);

// Puts the filter between standard error and the real error stream. Call
// before any thread starts. Does nothing when the filter cannot be set up.
void filterLibraryChatter();

// Closes the tool's end of the filter and waits until it has passed on
// everything, so that nothing is printed after the tool has ended.
void finishErrorStream();

} // namespace lumivo::cli
