/*
 * Turns a moment or a broken-down time into the snapshot's date text. The time_point overloads
 * reduce to one call of formatSnapshotDate, which opens the named locale for that call, asks
 * strftime for the month and the marker, fills in whichever comes back empty, and joins them
 * around digits from snprintf. The process's own locale is not changed.
 */
#include "model/SnapshotDate.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace lumivo {
namespace {

// strftime of one conversion in the given locale; "" when it yields nothing.
std::string timeText(const char* conversion, const std::tm& time, locale_t locale) {
    char text[128];
    // The return value is the length. At 0 the buffer's contents are unspecified, so the string is
    // built from n and not from a terminator.
    const std::size_t n = locale ? ::strftime_l(text, sizeof text, conversion, &time, locale)
                                 : std::strftime(text, sizeof text, conversion, &time);
    return std::string(text, n);
}

// The LC_TIME part of a locale, owned for one call.
class TimeLocale {
public:
    explicit TimeLocale(const std::string& name)
        : locale_(::newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(0))) {
        // If even "C" cannot be made, the handle stays null and timeText uses the process's
        // current locale.
        if (!locale_)
            locale_ = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }
    ~TimeLocale() {
        if (locale_)
            ::freelocale(locale_);
    }
    // A copy would free the same handle twice.
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;

    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

} // namespace

std::string formatSnapshotDate(const std::tm& localTime, const std::string& localeName) {
    const TimeLocale locale(localeName);

    std::string month = timeText("%b", localTime, locale.get());
    if (month.empty()) {
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // The double modulo keeps the index within 0 to 11 for a month out of range: -1 gives -1,
        // then 11, "Dec".
        month = kMonths[((localTime.tm_mon % 12) + 12) % 12];
    }
    std::string marker = timeText("%p", localTime, locale.get());
    if (marker.empty())
        marker = localTime.tm_hour < 12 ? "AM" : "PM";

    // Hours 0 and 12 both show as 12; 21 shows as 09.
    const int hour12 = localTime.tm_hour % 12 == 0 ? 12 : localTime.tm_hour % 12;
    char rest[96];
    std::snprintf(rest, sizeof rest, "-%02d-%04d %02d:%02d:%d ", localTime.tm_mday,
                  localTime.tm_year + 1900, hour12, localTime.tm_min, localTime.tm_sec);
    return month + rest + marker;
}

std::string snapshotDateString(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    return formatSnapshotDate(local);
}

std::string snapshotDateString() {
    return snapshotDateString(std::chrono::system_clock::now());
}

} // namespace lumivo
