#include "show/CaptionDate.h"

#include "gfx/Exif.h"
#include "settings/FileHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#ifndef _WIN32
#include <locale.h>
#endif

namespace show {

namespace {

// The locale the environment names for dates, or empty for none or the plain C one.
std::string UserTimeLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            bool plain = std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0 ||
                         std::strncmp(v, "C.", 2) == 0;
            return plain ? std::string() : v;
        }
    }
    return {};
}

} // namespace

std::string FormatExifDate(const std::string& exifDate) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (std::sscanf(exifDate.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s,
                    &tail) < 3 ||
        tail != 0)
        return {};
    if (y < 1800 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return {};
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    char buffer[128];
#ifndef _WIN32
    std::string name = UserTimeLocale();
    if (!name.empty()) {
        locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), locale_t(0));
        if (loc != locale_t(0)) {
            size_t n = strftime_l(buffer, sizeof buffer, "%x", &tm, loc);
            freelocale(loc);
            if (n > 0)
                return std::string(buffer, n);
        }
    }
#endif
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
