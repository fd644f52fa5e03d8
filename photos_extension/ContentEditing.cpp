/*
 * Starts an output holding the input's destination path; its adjustment data stays empty until
 * filled in.
 */
#include "photos_extension/ContentEditing.h"

namespace lumivo::extension {

ContentEditingOutput ContentEditingOutput::forInput(const ContentEditingInput& input) {
    ContentEditingOutput output;
    output.renderedContentPath = input.renderedContentPath;
    return output;
}

} // namespace lumivo::extension
