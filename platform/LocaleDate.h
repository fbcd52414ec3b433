#pragma once
// Dates in the user's own format.

#include <ctime>
#include <string>

namespace platform {

// The date part of date in the short date format of the user's locale: on Linux the locale the
// environment names (LC_ALL, LC_TIME, LANG), on Windows the user's regional settings. Empty
// when there is none beyond the plain C one or the date cannot be formatted.
std::string FormatLocaleDate(const std::tm& date);

} // namespace platform
