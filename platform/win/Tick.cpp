/*
 * Millisecond tick count and sleep, passed straight to Windows.
 */
#include "platform/Tick.h"

#include <windows.h>

namespace platform {

uint32_t GetTickCount() {
    return ::GetTickCount();
}

void SleepMs(uint32_t ms) {
    ::Sleep(ms);
}

} // namespace platform
