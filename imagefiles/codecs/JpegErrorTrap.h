// libjpeg's error handling for the JPEG reader and writer: every error and
// every warning ends the library call through longjmp with the library's
// message, and nothing is printed.
//
// A function that calls setjmp on a trap must own only plain C state: the
// longjmp skips every frame between the failing library call and it.
#pragma once

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without including stdio.h
#include <jpeglib.h>
#include <string>

namespace lumivo::codecs::jpeg {

struct ErrorTrap {
    jpeg_error_mgr manager; // first: libjpeg's error pointer is cast back to the trap
    std::jmp_buf jump;
    int code = 0; // libjpeg's message code of the failure; -1 for our own
    char message[JMSG_LENGTH_MAX] = {};
};

// Sets up `trap` and returns the pointer to store in a libjpeg object's `err`.
jpeg_error_mgr* install(ErrorTrap& trap);

// Ends the current library call with `text` as its message (for checks of our
// own made inside libjpeg callbacks).
[[noreturn]] void leave(j_common_ptr info, const char* text);

// What a caught failure means for the user: "not enough memory for this
// picture" or `prefix` with the library's message in parentheses.
std::string failureText(const ErrorTrap& trap, const std::string& prefix);

} // namespace lumivo::codecs::jpeg
