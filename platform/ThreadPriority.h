#pragma once
// The priority of the calling thread, in the seven levels of the component library's threads.

#include <cstdint>

namespace platform {

// Lowest first; Normal is the level a thread starts with.
enum class TThreadPriorityLevel : uint8_t {
    Idle,
    Lowest,
    Lower,
    Normal,
    Higher,
    Highest,
    TimeCritical
};

// Sets the calling thread's priority. Best effort: raising a thread above normal needs
// privileges most users lack. False when the system refused.
bool SetCurrentThreadPriority(TThreadPriorityLevel level);

} // namespace platform
