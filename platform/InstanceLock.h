#pragma once
// The single-instance guard: an exclusive lock on a file of the given name in
// $XDG_RUNTIME_DIR (else the temporary folder). The lock lives as long as the process; the
// system drops it when the process ends, however it ends.

#include <string>

namespace platform {

enum class TInstanceLockResult {
    Acquired,
    AlreadyRunning, // another process holds the lock
    Failed,         // the lock file could not be opened or locked; the run goes on
};

// The folder the lock file lies in.
std::string InstanceLockFolder();
// Takes the lock and keeps it until the process ends. Calling it again in a process that
// holds it answers Acquired.
TInstanceLockResult AcquireInstanceLock(const std::string& name);

} // namespace platform
