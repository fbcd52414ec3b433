#include "app/PasswordServices.h"

#include "base/Trace.h"
#include "platform/DynamicLibrary.h"
#include "platform/Registry.h"

#include <cstdint>

namespace app {

namespace {

const char* const VerifyLibrary = "PASSWORD.CPL";
const char* const VerifyExport = "VerifyScreenSavePwd";
const char* const ChangeLibrary = "MPR.DLL";
const char* const ChangeExport = "PwdChangePasswordA";
const char* const Provider = "SCRSAVE";

using TVerifyScreenSavePwd = int32_t(PLATFORM_STDCALL*)(void* ownerWindow);
using TPwdChangePassword = int32_t(PLATFORM_STDCALL*)(const char* provider, void* ownerWindow,
                                                      uint32_t reserved1, uint32_t reserved2);

// Window handles travel as 32 bits; a 64-bit Windows handle is the sign extension of those.
void* AsWindowHandle(uint32_t window) {
    return reinterpret_cast<void*>(intptr_t(int32_t(window)));
}

// A password library loaded for one call and unloaded when the call is done, whatever happens.
class TLoadedLibrary {
public:
    TLoadedLibrary(const std::string& folder, const char* fileName) {
        std::string path = PasswordLibraryPath(folder, fileName);
        if (!path.empty())
            FHandle = platform::LoadDynamicLibrary(path);
    }
    ~TLoadedLibrary() { platform::FreeDynamicLibrary(FHandle); }
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

    template <typename TFunction> TFunction Export(const char* name) const {
        return FHandle ? reinterpret_cast<TFunction>(platform::GetLibrarySymbol(FHandle, name))
                       : nullptr;
    }

private:
    platform::TLibraryHandle FHandle = nullptr;
};

bool PasswordInUse() {
    platform::TRegistry registry;
    if (!registry.OpenKey("Control Panel\\desktop"))
        return false;
    // Absent, or stored as anything but a 32-bit integer, reads as no password.
    int32_t usePassword = 0;
    return registry.ReadInteger("ScreenSaveUsePassword", usePassword) && usePassword != 0;
}

} // namespace

std::string PasswordLibraryPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty())
        return {};
    char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + fileName;
}

bool VerifyPasswordWith(const TPasswordSystem& system, uint32_t ownerWindow, bool toggleCursor) {
    bool mayClose = true;
    bool cursorShown = false;
    try {
        if (!PasswordInUse())
            return true;
        if (toggleCursor && system.ShowCursor) {
            system.ShowCursor(true);
            cursorShown = true;
        }
        TLoadedLibrary library(system.LibraryFolder, VerifyLibrary);
        if (auto verify = library.Export<TVerifyScreenSavePwd>(VerifyExport))
            // The library's boolean is tested in its low byte only.
            mayClose = (verify(AsWindowHandle(ownerWindow)) & 0xFF) != 0;
    } catch (...) {
        base::TraceSwallowed("password check");
        mayClose = true;
    }
    // The cursor goes back as it was whether or not the library loaded or answered.
    if (cursorShown) {
        try {
            system.ShowCursor(false);
        } catch (...) {
            base::TraceSwallowed("cursor after the password check");
        }
    }
    return mayClose;
}

int ChangePasswordWith(const TPasswordSystem& system, uint32_t parentWindow) {
    int result = -1;
    try {
        TLoadedLibrary library(system.LibraryFolder, ChangeLibrary);
        if (auto change = library.Export<TPwdChangePassword>(ChangeExport))
            result = change(Provider, AsWindowHandle(parentWindow), 0, 0);
    } catch (...) {
        base::TraceSwallowed("password change");
        // Nothing is reported; the result stays as it stood.
    }
    return result;
}

} // namespace app
