#include "platform/ShellOpen.h"

#include "platform/win/WinText.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {

// The shell's open action, given only an address that OpenableLink lets through: never a
// path or a program.
bool ShellOpen(std::string_view link) {
    std::string address = OpenableLink(link);
    if (address.empty())
        return false;
    HINSTANCE rc = ::ShellExecuteW(nullptr, L"open", win::Widen(address).c_str(), nullptr, nullptr,
                                   SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(rc) > 32;
}

} // namespace platform
