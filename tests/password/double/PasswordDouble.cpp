// Stand-ins for the system's two password libraries, one export each (chosen when built). They
// answer from their arguments alone, so a test picks the answer through the window handle it
// passes and sees whether the arguments arrived as the system's libraries expect them.
#include "platform/DynamicLibrary.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#define DOUBLE_EXPORT extern "C" __declspec(dllexport)
#else
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifdef DOUBLE_VERIFY
// The answer is the owner window handle itself, so its low byte decides.
DOUBLE_EXPORT int32_t PLATFORM_STDCALL VerifyScreenSavePwd(void* ownerWindow) {
    return int32_t(uintptr_t(ownerWindow));
}
#endif

#ifdef DOUBLE_CHANGE
// The parent window handle when the provider and the reserved arguments are right, else -2.
DOUBLE_EXPORT int32_t PLATFORM_STDCALL PwdChangePasswordA(const char* provider, void* ownerWindow,
                                                          uint32_t reserved1, uint32_t reserved2) {
    if (!provider || std::strcmp(provider, "SCRSAVE") != 0 || reserved1 != 0 || reserved2 != 0)
        return -2;
    return int32_t(uintptr_t(ownerWindow));
}
#endif
