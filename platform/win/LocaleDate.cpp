#include "platform/LocaleDate.h"

namespace platform {

// Not taken from the user's regional settings yet: captions keep the fixed format, the same as
// the Linux build's without a locale.
std::string FormatLocaleDate(const std::tm&) {
    return {};
}

} // namespace platform
