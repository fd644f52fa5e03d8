/*
 * Turns the exception being handled into one line of text, the form in which the reader and writer
 * guards report a failure.
 */
#include "imagefiles/codecs/CodecGuard.h"

#include <exception>
#include <new>
#include <opencv2/core.hpp>

namespace lumivo::codecs {

std::string firstLine(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

std::string reasonForCurrentException(std::string_view prefix) {
    try {
        // Rethrows the current exception so the handlers below can sort it by type; with none
        // active, this ends the program.
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const cv::Exception& error) {
        if (error.code == cv::Error::StsNoMem) {
            return kOutOfMemory;
        }
        return std::string(prefix) + " (" + firstLine(error.err) + ")";
    } catch (const std::exception& error) {
        return std::string(prefix) + " (" + firstLine(error.what()) + ")";
    } catch (...) {
        return std::string(prefix);
    }
}

} // namespace lumivo::codecs
