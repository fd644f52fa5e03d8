#include "app/RatingPrompt.h"

#include "platform/qt/UserDefaults.h"

namespace lumivo {

namespace {
// Launches without a prompt before the one that asks.
constexpr std::int64_t kLaunchesBeforePrompt = 6;

const QString countKey = QString::fromLatin1(UserDefaults::kAppOpenedCount);
const QString versionKey = QString::fromLatin1(UserDefaults::kAppVersion);
} // namespace

bool checkForRateupPopup(UserDefaults& defaults, const QString& bundleVersion) {
    const std::int64_t launches = defaults.integerForKey(countKey);
    defaults.setInteger(countKey, launches + 1);
    defaults.synchronize();
    if (defaults.stringForKey(versionKey) == bundleVersion) {
        defaults.setInteger(countKey, 0);
        defaults.synchronize();
        return false;
    }
    if (launches < kLaunchesBeforePrompt) {
        return false;
    }
    defaults.setInteger(countKey, 0);
    defaults.synchronize();
    return true;
}

void alertDidEndClose(RateAnswer answer, UserDefaults& defaults, const QString& bundleVersion,
                      const std::function<bool()>& openStorePage) {
    if (answer == RateAnswer::Yes && !(openStorePage && openStorePage())) {
        return; // asked again seven launches later
    }
    defaults.setString(versionKey, bundleVersion);
    defaults.synchronize();
}

} // namespace lumivo
