#include "platform/InstanceLock.h"

#include "platform/win/WinText.h"

#include <map>
#include <windows.h>

namespace platform {

// A named mutex lives in the session's object namespace, not in a folder.
std::string InstanceLockFolder() {
    return {};
}

TInstanceLockResult AcquireInstanceLock(const std::string& name) {
    // The handles stay open on purpose: the system drops the mutex when the last one closes,
    // which is when the process ends, however it ends.
    static std::map<std::string, HANDLE> held;
    if (held.count(name))
        return TInstanceLockResult::Acquired;
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win::Widen(name).c_str());
    DWORD err = ::GetLastError();
    if (!mutex)
        return err == ERROR_ACCESS_DENIED ? TInstanceLockResult::AlreadyRunning
                                          : TInstanceLockResult::Failed;
    if (err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return TInstanceLockResult::AlreadyRunning;
    }
    held[name] = mutex;
    return TInstanceLockResult::Acquired;
}

} // namespace platform
