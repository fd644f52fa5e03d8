// The host window's Cancel and Done speak the user's language.
#include "photos_extension/host/HostCaptions.h"

#include <gtest/gtest.h>

namespace lumivo::extension {
namespace {

TEST(HostCaptions, FollowTheLanguageAndFallBackToEnglish) {
    struct Case {
        const char* strings;
        const char* language;
        const char* cancel;
        const char* done;
    };
    for (const Case& c : {
             Case{LUMIVO_EXTENSION_STRINGS, "de_DE.UTF-8", "Abbrechen", "Fertig"},
             Case{LUMIVO_EXTENSION_STRINGS, "fr", "Annuler", "Terminé"},
             Case{LUMIVO_EXTENSION_STRINGS, "pt_BR", "Cancelar", "Concluído"},
             Case{LUMIVO_EXTENSION_STRINGS, "C", "Cancel", "Done"},
             Case{"/nonexistent/strings", "de_DE.UTF-8", "Cancel", "Done"},
         }) {
        SCOPED_TRACE(std::string(c.strings) + " " + c.language);
        const HostCaptions captions = hostCaptions(c.strings, c.language);
        EXPECT_EQ(captions.cancel, c.cancel);
        EXPECT_EQ(captions.done, c.done);
    }
}

} // namespace
} // namespace lumivo::extension
