#pragma once
// Window handles at the edge of the Windows side. The rest of the program carries window ids
// as 32-bit numbers (TWindowId): Windows keeps its window handles within 32 bits so that 32-
// and 64-bit programs can hand them to each other, and widens them by sign extension. A
// handle that does not fit is reported as no window rather than cut short.

#include "platform/ui/Desktop.h"

#include <windows.h>

#include <cstdint>

namespace platform::ui {

inline HWND HwndFromId(TWindowId id) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(id)));
}

inline TWindowId IdFromHwnd(HWND window) {
    auto value = reinterpret_cast<intptr_t>(window);
    if (value != static_cast<intptr_t>(static_cast<int32_t>(value)))
        return 0;
    return static_cast<TWindowId>(static_cast<uint32_t>(value));
}

} // namespace platform::ui
