#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping like the Windows tick count; compare with
// unsigned differences.
uint32_t GetTickCount();
void SleepMs(uint32_t ms);

} // namespace platform
