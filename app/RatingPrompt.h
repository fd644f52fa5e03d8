// The launch counter behind the automatic rating prompt, and what the prompt's
// answer records. Widget-free: the delegate shows the prompt.
//
// The prompt asks once every seventh launch until the user has answered it for
// the running version: "appOpenedCount" counts launches since the last prompt,
// "appVersion" holds the version for which the user answered (or rated).
#pragma once

#include <QString>
#include <functional>

namespace lumivo {

class UserDefaults;

// Counts this launch; true when the prompt is due (the 7th launch, the 14th, ...,
// as long as "appVersion" is not the running version). Writes the defaults to disk.
bool checkForRateupPopup(UserDefaults& defaults, const QString& bundleVersion);

enum class RateAnswer { Yes, No };

// Yes opens the store page (`openStorePage` returns whether the desktop opened
// it) and records the version only when it did; No records the version at once.
void alertDidEndClose(RateAnswer answer, UserDefaults& defaults, const QString& bundleVersion,
                      const std::function<bool()>& openStorePage);

} // namespace lumivo
