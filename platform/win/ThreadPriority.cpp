/*
 * Sets the calling thread's priority from a level.
 */
#include "platform/ThreadPriority.h"

#include <windows.h>

namespace platform {

bool SetCurrentThreadPriority(TThreadPriorityLevel level) {
    static const int Priority[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                   THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                   THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                   THREAD_PRIORITY_TIME_CRITICAL};
    // Levels index the table in order from idle to time-critical; one past its end is refused
    // without any change.
    size_t index = size_t(level);
    if (index >= sizeof Priority / sizeof Priority[0])
        return false;
    return ::SetThreadPriority(::GetCurrentThread(), Priority[index]) != 0;
}

} // namespace platform
