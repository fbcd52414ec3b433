/*
 * Turns a JPEG's EXIF DateTimeOriginal into caption text: the raw string is parsed into a std::tm
 * and handed to the locale formatter, with an ISO date as fallback, and the result is appended
 * after any caption text already built.
 */
#include "show/CaptionDate.h"

#include "gfx/Exif.h"
#include "platform/LocaleDate.h"
#include "settings/FileHelpers.h"

#include <cstdio>
#include <ctime>

namespace show {

std::string FormatExifDate(const std::string& exifDate) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // At least year, month and day must parse; %c takes any character after the seconds, so
    // "2019:05:03 12:00:00x" sets tail and is rejected.
    if (std::sscanf(exifDate.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s,
                    &tail) < 3 ||
        tail != 0)
        return {};
    // Only plain ranges are checked: day 31 passes for any month.
    if (y < 1800 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return {};
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    std::string local = platform::FormatLocaleDate(tm);
    // An empty result means no usable locale format, so the fixed YYYY-MM-DD form follows.
    if (!local.empty())
        return local;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, mo, d);
    return buffer;
}

std::string PictureDate(const std::string& fileName) {
    return FormatExifDate(gfx::ReadJpegExif(settings::ToNativePath(fileName)).DateTimeOriginal);
}

void AppendPictureDate(std::string& text, const std::string& fileName) {
    std::string date = PictureDate(fileName);
    if (date.empty())
        return;
    if (!text.empty())
        text += ' ';
    text += date;
}

} // namespace show
