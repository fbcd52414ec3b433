// The folder mask matcher: the input is a mask, a zero byte, then a file name.
#include "platform/DirSearch.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t split = all.find('\0');
    const std::string_view mask = all.substr(0, split);
    const std::string_view name = split == std::string_view::npos ? mask : all.substr(split + 1);
    const bool matches = platform::MatchesMask(name, mask);
    // A lone star takes every name; a mask without wildcards takes itself.
    if (mask == "*" && !matches)
        std::abort();
    if (mask.find_first_of("*?") == std::string_view::npos && !platform::MatchesMask(mask, mask))
        std::abort();
    return 0;
}
