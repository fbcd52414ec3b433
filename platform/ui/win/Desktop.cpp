// Windows side of the desktop: the system's own cursor count, screen-saver state and
// foreground window.
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

#include "platform/ui/win/WinWindow.h"

#include <utility>

namespace platform::ui {

namespace {

bool SaverRunning = false;

} // namespace

int SystemShowCursor(bool show, int) {
    // The system keeps the count (per thread, starting at 0 where a mouse is installed); ours
    // follows it so the forms know.
    return ::ShowCursor(show ? TRUE : FALSE);
}

void SetScreenSaverRunning(bool running) {
    if (running == SaverRunning)
        return;
    BOOL old = FALSE;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &old, 0);
    SaverRunning = running;
}

// Windows wakes and sleeps the monitor itself while a screen saver runs.
void NoteUserInput() {}

void SetMonitorPowerForTesting(TMonitorPower*) {}

bool GrabKeyboardAndPointer(TWindowId window) {
    HWND h = HwndFromId(window);
    if (window == 0 || !IsWindow(h) || !IsWindowVisible(h))
        return false;
    ::SetForegroundWindow(h);
    ::SetFocus(h);
    return ::GetForegroundWindow() == h;
}

void ReleaseKeyboardAndPointer() {}

void RequestActivation(TWindowId window) {
    HWND h = HwndFromId(window);
    if (window != 0 && IsWindow(h))
        ::SetForegroundWindow(h);
}

TWindowId GetForegroundWindow() {
    return IdFromHwnd(::GetForegroundWindow());
}

void SetForegroundWindow(TWindowId window) {
    HWND h = HwndFromId(window);
    if (window != 0 && IsWindow(h))
        ::SetForegroundWindow(h);
}

std::string UnreachableDisplay() {
    return {}; // a Windows desktop is always there
}

TWindowId RootWindowId() {
    return IdFromHwnd(GetDesktopWindow());
}

bool GetForeignWindowRect(TWindowId window, gfx::Rect& rect) {
    HWND h = HwndFromId(window);
    if (window == 0 || !IsWindow(h))
        return false;
    RECT r{};
    if (!GetClientRect(h, &r))
        return false;
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(h, HWND_DESKTOP, corners, 2);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

} // namespace platform::ui
