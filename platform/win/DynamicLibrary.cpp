#include "platform/DynamicLibrary.h"

#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

TDynamicLibrary::~TDynamicLibrary() {
    Unload();
}

bool TDynamicLibrary::Load(const std::string& path) {
    Unload();
    // The library's own folder is searched for its dependencies, not the program's, and a
    // missing file fails here rather than with a message box.
    UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    bool hasFolder = path.find_first_of("\\/") != std::string::npos;
    HMODULE h = ::LoadLibraryExW(win::Widen(path).c_str(), nullptr,
                                 hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    DWORD err = ::GetLastError();
    ::SetErrorMode(oldMode);
    if (!h) {
        FError = path + ": " + win::ErrorText(err);
        return false;
    }
    FHandle = h;
    FError.clear();
    return true;
}

void TDynamicLibrary::Unload() {
    if (FHandle)
        ::FreeLibrary(static_cast<HMODULE>(FHandle));
    FHandle = nullptr;
}

void* TDynamicLibrary::Symbol(const char* name) const {
    if (!FHandle)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(FHandle), name));
}

} // namespace platform
