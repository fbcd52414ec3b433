#pragma once
// File names are UTF-8 text throughout this program. The standard streams and file-system
// calls take them through Utf8Path, so a name in any script opens on every system: a plain
// narrow string would be read in the user's code page on Windows.

#include <filesystem>
#include <string>
#include <string_view>

namespace gfx {

inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace gfx
