/*
 * Gives dialogs the shared X connection, the keyboard focus and a task bar entry.
 * OpenDialogDisplay hands SharedDisplay to the toolkit; the other two work only on a shown toolkit
 * window. Where WindowManagerRuns finds an EWMH manager, they ask it through a client message to
 * the root window. A failed request is noticed by comparing XErrorCount before and after it, since
 * the quiet handler only counts errors.
 */
#include "platform/ui/DialogSupport.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace platform::ui {

namespace {

// An EWMH window manager names its check window on the root window.
bool WindowManagerRuns(Display* d) {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    // With only_if_exists set, the atom is None when no client ever interned the name, so no
    // manager can have set the property.
    if (check == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool runs = false;
    unsigned long errors = XErrorCount();
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1) {
        Window w = *reinterpret_cast<Window*>(data);
        XWindowAttributes a;
        // XGetWindowAttributes waits for its reply, so an error about a check window left behind
        // by a manager that has ended is counted before the comparison, and that case reads as no
        // manager.
        runs = XGetWindowAttributes(d, w, &a) && XErrorCount() == errors;
    }
    if (data)
        XFree(data);
    return runs;
}

} // namespace

bool OpenDialogDisplay() {
    Display* display = SharedDisplay();
    if (!display)
        return false;
    fl_open_display(display);
    InstallQuietErrorHandler();
    return true;
}

void TakeKeyboardFocus(Fl_Window& win) {
    Display* d = fl_display;
    if (!d || !win.shown())
        return;
    Window window = fl_xid(&win);
    XWindowAttributes a;
    unsigned long errors = XErrorCount();
    // Focus is asked only for a window that is viewable, with errors for a window already gone
    // counted and skipped.
    if (!XGetWindowAttributes(d, window, &a) || XErrorCount() != errors ||
        a.map_state != IsViewable)
        return;
    if (WindowManagerRuns(d)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // asked for by the application itself
        e.xclient.data.l[1] = long(fl_event_time);
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        // With no manager to ask, the focus is set directly; it falls back to the pointer's root
        // window when this window goes away.
        XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    }
    XFlush(d);
}

void ListAsOrdinaryWindow(Fl_Window& win) {
    Display* d = fl_display;
    if (!d || !win.shown())
        return;
    Window window = fl_xid(&win);
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom skipTaskbar = XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom normal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    // The window type becomes the single NORMAL atom, replacing any type set before.
    XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&normal), 1);
    // The window was just mapped: a window manager that has not taken it on yet reads the
    // property, one that has already taken it on follows the request.
    std::vector<Atom> kept;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 64 state atoms are read back and all but skip-taskbar are kept, so a state of ABOVE
    // and SKIP_TASKBAR is written back as ABOVE alone.
    if (XGetWindowProperty(d, window, state, 0, 64, False, XA_ATOM, &actual, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (atoms[i] != skipTaskbar)
                kept.push_back(atoms[i]);
    }
    if (data)
        XFree(data);
    XChangeProperty(d, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(kept.data()), int(kept.size()));
    if (WindowManagerRuns(d)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 0; // remove
        // The third slot stays 0 because no second state changes along with skip-taskbar.
        e.xclient.data.l[1] = long(skipTaskbar);
        e.xclient.data.l[3] = 1; // asked for by the application itself
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XFlush(d);
}

} // namespace platform::ui
