// The date text of a panel snapshot: "MMM-dd-yyyy hh:mm:s a", i.e. month
// abbreviation, two-digit day, four-digit year, one space, hour 01 to 12,
// two-digit minutes, seconds without a leading zero and the AM/PM marker,
// e.g. "Feb-03-2024 09:07:5 PM".
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace lumivo {

// Formats a broken-down local time. Month names and the AM/PM marker come
// from the named locale's LC_TIME ("" = the user's locale from the
// environment); a locale that is not installed, or one without an AM/PM
// marker, falls back to English month names or "AM"/"PM".
std::string formatSnapshotDate(const std::tm& localTime, const std::string& localeName = "");

// The current local time, in the user's locale.
std::string snapshotDateString();
std::string snapshotDateString(std::chrono::system_clock::time_point when);

} // namespace lumivo
