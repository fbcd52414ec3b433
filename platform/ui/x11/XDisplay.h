#pragma once
// The X side's one display connection and its error accounting, shared by the X11 files of
// the window layer (and by tests that talk to the X server themselves).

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

} // namespace platform::ui
