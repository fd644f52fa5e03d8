/*
 * Turns a libjpeg error or warning into a longjmp back to the function that called setjmp on the
 * trap, with the failure's code and text left inside it. install wires up the callbacks, which
 * find the trap through the library's err pointer, and failureText makes a sentence of it once the
 * jump has landed.
 */
#include "imagefiles/codecs/JpegErrorTrap.h"

#include <cstring>
#include <jerror.h>

namespace lumivo::codecs::jpeg {

namespace {

ErrorTrap& trapOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorTrap*>(info->err);
}

[[noreturn]] void failed(j_common_ptr info) {
    ErrorTrap& trap = trapOf(info);
    trap.code = info->err->msg_code;
    (*info->err->format_message)(info, trap.message);
    std::longjmp(trap.jump, 1);
}

// Level -1 is a warning (corrupt data, a premature end); higher levels are
// trace messages, ignored.
void onMessage(j_common_ptr info, int level) {
    if (level < 0) {
        failed(info);
    }
}

void printNothing(j_common_ptr) {}

} // namespace

jpeg_error_mgr* install(ErrorTrap& trap) {
    // jpeg_std_error fills in every handler, so our own must be set after it.
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = failed;
    manager->emit_message = onMessage;
    manager->output_message = printNothing;
    return manager;
}

void leave(j_common_ptr info, const char* text) {
    ErrorTrap& trap = trapOf(info);
    trap.code = -1;
    std::strncpy(trap.message, text, sizeof trap.message - 1);
    trap.message[sizeof trap.message - 1] = '\0';
    std::longjmp(trap.jump, 1);
}

std::string failureText(const ErrorTrap& trap, const std::string& prefix) {
    if (trap.code == JERR_OUT_OF_MEMORY) {
        return "not enough memory for this picture";
    }
    std::string message(trap.message);
    // Without a newline, find gives npos and substr keeps the whole text.
    message = message.substr(0, message.find('\n'));
    return prefix + " (" + (message.empty() ? "unknown error" : message) + ")";
}

} // namespace lumivo::codecs::jpeg
