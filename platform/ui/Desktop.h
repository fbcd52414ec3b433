#pragma once
// What a screen saver asks of the desktop: the cursor display count, the screen-saver state
// while a show runs, the foreground window, and facts about foreign windows (ids handed on
// the command line).

#include "gfx/Geometry.h"
#include "platform/ui/MonitorSleep.h"

#include <cstdint>
#include <functional>

// Xlib's own spelling, so this header does not pull Xlib into everything that includes it.
typedef struct _XDisplay Display;

namespace platform::ui {

// X errors about windows that are gone (a preview's parent destroyed, a stale foreground id)
// are expected here; they are ignored instead of printed. Installed by the display users,
// together with the end of the process (exit code 0) when the X server goes away.
void InstallQuietErrorHandler();
// The process's one connection to the X server (null without a display), opened on first use
// and kept until the process ends: a server whose last client leaves resets itself, which a
// connection opened just then does not survive.
Display* SharedDisplay();
// Counts the X errors seen so far, so a caller can tell whether a request failed.
unsigned long XErrorCount();

// The cursor display count, counting like the Windows call: each show adds one, each hide
// takes one away, and the cursor is visible while the count is 0 or more. Returns the new
// count. The forms of this program follow it.
int ShowCursor(bool show);
int CursorDisplayCount();
bool CursorVisible();
// Called with the new visibility whenever it changes (the forms register here).
void SetCursorVisibilityListener(std::function<void(bool visible)> listener);

// While a show runs the X server's own saver must not blank the screen. No setting of the
// server is changed for that (a suspension the server lifts when our connection closes), so a
// show that is killed leaves the desktop as it was. The monitor's power saving still comes
// after the user's standby, suspend and off times without input (TMonitorSleep). Needs the
// window layer's display (does nothing without one).
void SetScreenSaverRunning(bool running);
// Keyboard or mouse input reached the program: a sleeping monitor wakes.
void NoteUserInput();
// Replaces the display's power saving for tests; null gives the display's own back. Takes
// effect at the next SetScreenSaverRunning(true).
void SetMonitorPowerForTesting(TMonitorPower* power);

// A full-screen window takes the keyboard and the pointer (an active grab, so neither the
// window manager nor the window below sees any input); false while another client holds a
// grab or the window is not viewable yet. ReleaseKeyboardAndPointer gives both back.
bool GrabKeyboardAndPointer(uint32_t window);
void ReleaseKeyboardAndPointer();
// Asks the window manager to activate and focus one of our own top-level windows.
void RequestActivation(uint32_t window);

// The window in the foreground (_NET_ACTIVE_WINDOW of the desktop); 0 when there is none, no
// window manager tells, or there is no display.
uint32_t GetForegroundWindow();
// Asks the window manager to activate the window; nothing when it is 0 or gone.
void SetForegroundWindow(uint32_t window);

// The root window of the default screen; 0 without a display.
uint32_t RootWindowId();

// A foreign window's rectangle on the screen (root coordinates); false when the id is no
// window.
bool GetForeignWindowRect(uint32_t window, gfx::Rect& rect);

} // namespace platform::ui
