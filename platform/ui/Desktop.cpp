/*
 * The X11 side of the desktop calls. A quiet error handler counts X errors instead of ending the
 * process. WindowExists and GetForeignWindowRect compare that count before and after their
 * requests. WithDisplay lends the toolkit's display, or a connection opened once, to each query.
 * SetScreenSaverRunning(true) saves the server's saver and DPMS state, and
 * SetScreenSaverRunning(false) puts them back.
 */
#include "platform/ui/Desktop.h"

#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <atomic>
#include <utility>

namespace platform::ui {

namespace {

// Callers take this count before a request and compare it afterwards, since the handler swallows
// the error itself.
std::atomic<unsigned long> ErrorCount{0};

// Returning after counting keeps a bad or vanished window id from ending the process, which Xlib's
// default handler would do.
int QuietErrorHandler(Display*, XErrorEvent*) {
    ++ErrorCount;
    return 0;
}

// Runs fn with the window layer's display when it is open, else with a connection of its own
// for just this call (the foreground window is read before any window exists).
template <class Fn> auto WithDisplay(Fn fn) -> decltype(fn(static_cast<Display*>(nullptr))) {
    Display* d = fl_display ? fl_display : SharedDisplay();
    // Without any display the result is value-initialised: 0 for a window id, false for a
    // rectangle query.
    if (!d)
        return decltype(fn(d))();
    return fn(d);
}

bool WindowExists(Display* d, Window w) {
    if (w == 0)
        return false;
    unsigned long before = ErrorCount;
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(d, w, &attributes);
    // XGetWindowAttributes waits for its reply, so an error for a gone window has already been
    // counted when it returns.
    return ok != 0 && ErrorCount == before;
}

// The count starts at 0, so the cursor starts visible.
int CursorCount = 0;
std::function<void(bool)> CursorListener;

// Saved pairs each start with one restore, so nested starts do not overwrite the first saved
// settings.
struct TSavedSaverState {
    bool Saved = false;
    int Timeout = 0, Interval = 0, Blanking = 0, Exposures = 0;
    bool DpmsWasOn = false;
};
TSavedSaverState SavedSaver;

} // namespace

void InstallQuietErrorHandler() {
    XSetErrorHandler(QuietErrorHandler);
}

Display* SharedDisplay() {
    // Opened on the first call only; a failed open is kept as null and is not retried.
    static Display* display = [] {
        Display* d = XOpenDisplay(nullptr);
        if (d)
            InstallQuietErrorHandler();
        return d;
    }();
    return display;
}

unsigned long XErrorCount() {
    return ErrorCount;
}

int ShowCursor(bool show) {
    bool wasVisible = CursorCount >= 0;
    // From 0, a hide gives -1 and tells the listener false; a second hide gives -2 with no call; a
    // show back to -1 gives no call either.
    CursorCount += show ? 1 : -1;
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

void SetScreenSaverRunning(bool running) {
    Display* d = fl_display;
    if (!d)
        return;
    int eventBase = 0, errorBase = 0;
    // DPMS is touched only when the server has the extension and the monitor supports it.
    bool dpms = DPMSQueryExtension(d, &eventBase, &errorBase) && DPMSCapable(d);
    if (running) {
        if (SavedSaver.Saved)
            return;
        SavedSaver.Saved = true;
        XGetScreenSaver(d, &SavedSaver.Timeout, &SavedSaver.Interval, &SavedSaver.Blanking,
                        &SavedSaver.Exposures);
        // A timeout of 0 turns the server's saver off; the other three settings are kept.
        XSetScreenSaver(d, 0, SavedSaver.Interval, SavedSaver.Blanking, SavedSaver.Exposures);
        XResetScreenSaver(d);
        SavedSaver.DpmsWasOn = false;
        if (dpms) {
            CARD16 level = 0;
            BOOL on = False;
            // DPMS is disabled only if it was on, so a restore re-enables only what this turned
            // off.
            if (DPMSInfo(d, &level, &on) && on) {
                SavedSaver.DpmsWasOn = true;
                DPMSDisable(d);
            }
        }
    } else {
        if (!SavedSaver.Saved)
            return;
        SavedSaver.Saved = false;
        XSetScreenSaver(d, SavedSaver.Timeout, SavedSaver.Interval, SavedSaver.Blanking,
                        SavedSaver.Exposures);
        if (dpms && SavedSaver.DpmsWasOn)
            DPMSEnable(d);
    }
    XFlush(d);
}

uint32_t GetForegroundWindow() {
    return WithDisplay([](Display* d) -> uint32_t {
        // The atom is only looked up, not created: without it no window manager publishes an
        // active window, so 0 is returned.
        Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", True);
        if (active == None)
            return 0;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        uint32_t window = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), active, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (type == XA_WINDOW && format == 32 && count == 1)
                window = uint32_t(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return window;
    });
}

void SetForegroundWindow(uint32_t window) {
    if (window == 0)
        return;
    WithDisplay([window](Display* d) -> int {
        // A gone window gets no activation request.
        if (!WindowExists(d, window))
            return 0;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // the request comes from an application
        e.xclient.data.l[1] = CurrentTime;
        // Sent to the root with these masks so that the window manager receives the request.
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XRaiseWindow(d, window);
        // Waits for the server, so any error from the raise is counted before returning.
        XSync(d, False);
        return 0;
    });
}

uint32_t RootWindowId() {
    return WithDisplay([](Display* d) -> uint32_t { return uint32_t(DefaultRootWindow(d)); });
}

bool GetForeignWindowRect(uint32_t window, gfx::Rect& rect) {
    return WithDisplay([window, &rect](Display* d) -> bool {
        if (window == 0)
            return false;
        unsigned long before = ErrorCount;
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, window, &a) || ErrorCount != before)
            return false;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, so the window's origin is
        // translated to root coordinates.
        XTranslateCoordinates(d, window, a.root, 0, 0, &x, &y, &child);
        // Right and bottom are exclusive: a 100x50 window at 10,20 gives {10, 20, 110, 70}.
        rect = {x, y, x + a.width, y + a.height};
        // Catches a window that disappeared between the two requests.
        return ErrorCount == before;
    });
}

} // namespace platform::ui
