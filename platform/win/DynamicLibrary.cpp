#include "platform/DynamicLibrary.h"

#include "platform/ProgramPath.h"
#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

// Windows names its libraries as callers do.
std::string PlatformLibraryPath(const std::string& path) {
    return path;
}

std::vector<std::string> LibrarySearchFolders() {
    std::string exe = ProgramFileName();
    size_t slash = exe.find_last_of("/\\");
    if (slash == std::string::npos)
        return {};
    return {exe.substr(0, slash + 1)};
}

namespace {

HMODULE LoadOne(const std::string& path, bool hasFolder) {
    // A missing file fails here rather than with a message box, and a library's own folder
    // is searched for its dependencies.
    UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE h = ::LoadLibraryExW(win::Widen(path).c_str(), nullptr,
                                 hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    ::SetErrorMode(oldMode);
    return h;
}

} // namespace

TLibraryHandle LoadDynamicLibrary(const std::string& path) {
    if (path.find_first_of("/\\") != std::string::npos)
        return LoadOne(path, true);
    for (const std::string& folder : LibrarySearchFolders())
        if (HMODULE h = LoadOne(folder + path, true))
            return h;
    return LoadOne(path, false);
}

void* GetLibrarySymbol(TLibraryHandle library, const char* name) {
    if (!library)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeDynamicLibrary(TLibraryHandle library) {
    if (library)
        ::FreeLibrary(static_cast<HMODULE>(library));
}

std::string SystemLibraryFolder() {
    wchar_t buffer[MAX_PATH];
    UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // 0 is a failure; an answer that does not fit is the size the buffer would need.
    if (n == 0 || n >= MAX_PATH)
        return {};
    return win::Narrow(std::wstring(buffer, n));
}

} // namespace platform
