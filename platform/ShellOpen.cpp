#include "platform/ShellOpen.h"

#include <cstdint>

namespace platform {

namespace {

// Only the text is lowered, so the prefix must be given in small letters.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::string OpenableLink(std::string_view link) {
    for (char c : link)
        if (uint8_t(c) < 0x20 || c == 0x7F)
            return {};
    for (std::string_view scheme : {"http://", "https://", "mailto:"})
        if (StartsWithNoCase(link, scheme))
            return link.size() > scheme.size() ? std::string(link) : std::string();
    if (StartsWithNoCase(link, "www.") && link.size() > 4)
        return "http://" + std::string(link);
    return {};
}

} // namespace platform
