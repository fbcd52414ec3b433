#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/wayland/WaylandDisplay.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <FL/Fl.H>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>

namespace platform::ui {

namespace {

std::atomic<unsigned long> ErrorCount{0};

int QuietErrorHandler(Display*, XErrorEvent*) {
    ++ErrorCount;
    return 0;
}

// Runs fn with the window layer's display when it is open, else with a connection of its own
// for just this call (the foreground window is read before any window exists).
template <class Fn> auto WithDisplay(Fn fn) -> decltype(fn(static_cast<Display*>(nullptr))) {
    Display* d = fl_display ? fl_display : SharedDisplay();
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
    return ok != 0 && ErrorCount == before;
}

// The server is gone (killed, or our connection cut): nothing is left to draw on or to give
// back, and the server dropped our grabs and our hold on its blanking with the connection.
// Ending at once, without running destructors, keeps a thread or a half-torn-down window
// from touching the dead connection again.
int ServerGone(Display*) {
    _exit(0);
}

uint64_t SteadyMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The display's power saving: DPMS for the levels, the screen-saver extension's idle time.
class TXMonitorPower : public TMonitorPower {
public:
    bool ReadTimeouts(TPowerTimeouts& timeouts) override {
        Display* d = fl_display;
        int eventBase = 0, errorBase = 0;
        if (!d || !DPMSQueryExtension(d, &eventBase, &errorBase) || !DPMSCapable(d))
            return false;
        CARD16 level = 0;
        BOOL enabled = False;
        if (!DPMSInfo(d, &level, &enabled) || !enabled)
            return false;
        CARD16 standby = 0, suspend = 0, off = 0;
        if (!DPMSGetTimeouts(d, &standby, &suspend, &off))
            return false;
        timeouts = {uint64_t(standby) * 1000, uint64_t(suspend) * 1000, uint64_t(off) * 1000};
        return true;
    }

    uint64_t IdleMs() override {
        Display* d = fl_display;
        int eventBase = 0, errorBase = 0;
        if (d && XScreenSaverQueryExtension(d, &eventBase, &errorBase)) {
            XScreenSaverInfo info{};
            if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), &info))
                return info.idle;
        }
        return SteadyMs() - LastInputMs;
    }

    void ForceLevel(TPowerLevel level) override {
        static constexpr CARD16 Modes[] = {DPMSModeOn, DPMSModeStandby, DPMSModeSuspend,
                                           DPMSModeOff};
        if (Display* d = fl_display) {
            DPMSForceLevel(d, Modes[int(level)]);
            XFlush(d);
        }
    }

    uint64_t LastInputMs = SteadyMs();
};

TXMonitorPower XPower;
TMonitorPower* TestPower = nullptr;
std::unique_ptr<TMonitorSleep> Sleep;

void LookAtIdleTime(void*);

void ScheduleLook(uint32_t ms) {
    Fl::remove_timeout(LookAtIdleTime);
    if (ms != 0)
        Fl::add_timeout(ms / 1000.0, LookAtIdleTime);
}

void LookAtIdleTime(void*) {
    if (Sleep)
        ScheduleLook(Sleep->Check());
}

// Without the screen-saver extension the server's blanking is held off the old way: its
// timer is reset now and then, which changes no setting either.
bool SuspendHeld = false;
bool ResettingHeld = false;

void ResetServerSaver(void*) {
    if (Display* d = fl_display) {
        XResetScreenSaver(d);
        XFlush(d);
    }
    Fl::repeat_timeout(10.0, ResetServerSaver);
}

} // namespace

void InstallQuietErrorHandler() {
    XSetErrorHandler(QuietErrorHandler);
    XSetIOErrorHandler(ServerGone);
}

Display* SharedDisplay() {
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

int SystemShowCursor(bool show, int count) {
    return count + (show ? 1 : -1);
}

void SetScreenSaverRunning(bool running) {
    Display* d = fl_display;
    if (!d)
        return;
    if (running) {
        if (SuspendHeld || ResettingHeld)
            return;
        // A suspension belongs to our connection: the server lifts it by itself when the
        // process ends in any way, so a killed show leaves the user's settings as they were.
        int eventBase = 0, errorBase = 0;
        if (XScreenSaverQueryExtension(d, &eventBase, &errorBase)) {
            XScreenSaverSuspend(d, True);
            SuspendHeld = true;
        } else {
            ResettingHeld = true;
            Fl::add_timeout(0.0, ResetServerSaver);
        }
        XResetScreenSaver(d);
        Sleep = std::make_unique<TMonitorSleep>(TestPower ? *TestPower : XPower);
        ScheduleLook(Sleep->Start() ? Sleep->Check() : 0);
    } else {
        if (!SuspendHeld && !ResettingHeld)
            return;
        ScheduleLook(0);
        if (Sleep)
            Sleep->Stop();
        Sleep.reset();
        if (SuspendHeld)
            XScreenSaverSuspend(d, False);
        if (ResettingHeld)
            Fl::remove_timeout(ResetServerSaver);
        SuspendHeld = ResettingHeld = false;
    }
    XFlush(d);
}

void NoteUserInput() {
    XPower.LastInputMs = SteadyMs();
    if (Sleep && Sleep->Level() != TPowerLevel::On) {
        Sleep->InputSeen();
        ScheduleLook(Sleep->Check());
    }
}

void SetMonitorPowerForTesting(TMonitorPower* power) {
    TestPower = power;
}

uint32_t GetForegroundWindow() {
    return WithDisplay([](Display* d) -> uint32_t {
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
        if (!WindowExists(d, window))
            return 0;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // the request comes from an application
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XRaiseWindow(d, window);
        XSync(d, False);
        return 0;
    });
}

bool GrabKeyboardAndPointer(uint32_t window) {
    Display* d = fl_display;
    if (!d || window == 0)
        return false;
    // Focus first: under XWayland a grab holds only while the window has the focus. (An
    // error here, the window not viewable yet, is quiet; the next try comes later.)
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    // Input for other windows of this program (a dialog over the show) still reaches them;
    // everything else comes to the show's window.
    int keyboard = XGrabKeyboard(d, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    int pointer =
        XGrabPointer(d, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // Half a grab is no grab: try both again later.
    if (keyboard != GrabSuccess || pointer != GrabSuccess) {
        if (keyboard == GrabSuccess)
            XUngrabKeyboard(d, CurrentTime);
        if (pointer == GrabSuccess)
            XUngrabPointer(d, CurrentTime);
        XFlush(d);
        return false;
    }
    XFlush(d);
    return true;
}

void ReleaseKeyboardAndPointer() {
    if (Display* d = fl_display) {
        XUngrabKeyboard(d, CurrentTime);
        XUngrabPointer(d, CurrentTime);
        XFlush(d);
    }
}

void RequestActivation(uint32_t window) {
    Display* d = fl_display;
    if (!d || window == 0)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    // Asked as the user's own tools ask (source 2): window managers that prevent focus
    // stealing refuse an application's request for a window the user has not touched yet, and
    // a window of ours opens because the user asked for it.
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = long(fl_event_time ? fl_event_time : CurrentTime);
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(d);
}

std::string UnreachableDisplay() {
    if (wayland::Chosen())
        return wayland::Unreachable();
    if (SharedDisplay())
        return {};
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "cannot open display (DISPLAY is not set)";
    return std::string("cannot open display \"") + name + "\"";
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
        XTranslateCoordinates(d, window, a.root, 0, 0, &x, &y, &child);
        rect = {x, y, x + a.width, y + a.height};
        return ErrorCount == before;
    });
}

} // namespace platform::ui
