// The cursor display count, kept here for both systems; each side only moves the system's own.
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

#include <utility>

namespace platform::ui {

namespace {

int CursorCount = 0;
std::function<void(bool)> CursorListener;

} // namespace

int ShowCursor(bool show) {
    bool wasVisible = CursorCount >= 0;
    CursorCount = SystemShowCursor(show, CursorCount);
    if (CursorListener && wasVisible != (CursorCount >= 0))
        CursorListener(CursorCount >= 0);
    return CursorCount;
}

int CursorDisplayCount() {
    return CursorCount;
}

bool CursorVisible() {
    return CursorCount >= 0;
}

void SetCursorVisibilityListener(std::function<void(bool)> listener) {
    CursorListener = std::move(listener);
}

} // namespace platform::ui
