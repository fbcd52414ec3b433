#include "platform/DataFolder.h"

#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

namespace {

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// The builder installs its shipped files under Program Files: the professional edition's
// folder when it is there, else the standard edition's, which is taken on trust (a missing
// folder only means no sample pictures, backgrounds or readme).
std::string DefaultDataFolder() {
    const std::string professional = "C:/Program Files/2skivo/Screensaver Pro/";
    if (IsFolder(professional))
        return professional;
    return "C:/Program Files/2skivo/Screensaver/";
}

} // namespace platform
