#pragma once
// Dates in the user's own format.

#include <ctime>
#include <string>

namespace platform {

// The date part of date in the short date format of the user's locale: on Linux the locale the
// environment names (LC_ALL, LC_TIME, LANG). Empty when there is none beyond the plain C one,
// it cannot be formatted, or (for now) on Windows, where callers keep a fixed format.
std::string FormatLocaleDate(const std::tm& date);

} // namespace platform
