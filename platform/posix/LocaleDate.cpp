#include "platform/LocaleDate.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace platform {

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

std::string FormatLocaleDate(const std::tm& date) {
    std::string name = UserTimeLocale();
    if (name.empty())
        return {};
    locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), locale_t(0));
    if (loc == locale_t(0))
        return {};
    char buffer[128];
    size_t n = strftime_l(buffer, sizeof buffer, "%x", &date, loc);
    freelocale(loc);
    return std::string(buffer, n);
}

} // namespace platform
