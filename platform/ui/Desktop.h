#pragma once
// What a screen saver asks of the desktop: the cursor display count, the screen-saver state
// while a show runs, the foreground window, and facts about foreign windows (ids handed on
// the command line). The X side is in x11/, the Windows side in win/.

#include "gfx/Geometry.h"
#include "platform/ui/MonitorSleep.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform::ui {

// A window of this program or a foreign one (an id handed on the command line): an X window id,
// or a Windows window handle, which the system keeps within 32 bits so that 32- and 64-bit
// programs can share it.
using TWindowId = uint32_t;

// The cursor display count, counting like the Windows call: each show adds one, each hide
// takes one away, and the cursor is visible while the count is 0 or more. Returns the new
// count. The forms of this program follow it.
int ShowCursor(bool show);
int CursorDisplayCount();
bool CursorVisible();
// Called with the new visibility whenever it changes (the forms register here).
void SetCursorVisibilityListener(std::function<void(bool visible)> listener);

// While a show runs the system's own saver must not start again over it.
// X: the X server's own blanking is held off without changing any of its settings (a
// suspension the server lifts when our connection closes), so a show that is killed leaves
// the desktop as it was; the monitor's power saving still comes after the user's standby,
// suspend and off times without input (TMonitorSleep). Needs the window layer's display
// (does nothing without one).
// Windows: the system is told a screen saver runs (SPI_SETSCREENSAVERRUNNING); Windows powers
// the monitor down by itself.
void SetScreenSaverRunning(bool running);
// Keyboard or mouse input reached the program: a sleeping monitor wakes.
void NoteUserInput();
// Replaces the display's power saving for tests; null gives the display's own back. Takes
// effect at the next SetScreenSaverRunning(true).
void SetMonitorPowerForTesting(TMonitorPower* power);

// A full-screen window takes the keyboard and the pointer (X: an active grab, so neither the
// window manager nor the window below sees any input; Windows: the foreground and the focus);
// false while another client holds a grab or the window is not viewable yet.
// ReleaseKeyboardAndPointer gives both back.
bool GrabKeyboardAndPointer(TWindowId window);
void ReleaseKeyboardAndPointer();
// Asks the window manager to activate and focus one of our own top-level windows.
void RequestActivation(TWindowId window);

// The window in the foreground (X: _NET_ACTIVE_WINDOW of the desktop); 0 when there is none,
// no window manager tells, or there is no display.
TWindowId GetForegroundWindow();
// Asks the window manager to activate the window; nothing when it is 0 or gone.
void SetForegroundWindow(TWindowId window);

// Empty when the window layer can reach its display; otherwise what the user is told, naming
// the display it tried (X: "cannot open display \":5\"", or that DISPLAY is not set; Wayland:
// the compositor it could not reach).
std::string UnreachableDisplay();

// The root window of the default screen (the desktop window on Windows); 0 without a display.
TWindowId RootWindowId();

// A foreign window's rectangle on the screen (root coordinates; on Windows its client area,
// where a child of it lives); false when the id is no window.
bool GetForeignWindowRect(TWindowId window, gfx::Rect& rect);

} // namespace platform::ui
