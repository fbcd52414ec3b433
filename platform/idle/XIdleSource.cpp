#include "platform/idle/XIdleSource.h"

#include "base/Trace.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/extensions/saverproto.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace platform::idle {

struct TXIdleSource::TDisplays {
    Display* Control = nullptr;
    // RECORD sends what it records as replies on a connection of its own.
    Display* Data = nullptr;
    XRecordContext Context = 0;
    int SaverOpcode = 0;
};

namespace {

int QuietErrors(Display*, XErrorEvent*) {
    return 0;
}

// Xlib cannot go on without its server; the session the watcher served is over.
int ServerGone(Display*) {
    base::Trace("watch", "the X server has gone");
    std::_Exit(0);
}

} // namespace

std::string DisplayWithoutScreen(const std::string& name) {
    size_t colon = name.rfind(':');
    if (colon == std::string::npos)
        return name;
    size_t dot = name.find('.', colon);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

TXIdleSource::TXIdleSource() : FX(new TDisplays) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        delete FX;
        throw std::runtime_error("no X display (DISPLAY is not set)");
    }
    FX->Control = XOpenDisplay(name);
    if (!FX->Control) {
        delete FX;
        throw std::runtime_error(std::string("cannot open the X display ") + name);
    }
    XSetErrorHandler(QuietErrors);
    XSetIOErrorHandler(ServerGone);
    FDisplayName = DisplayWithoutScreen(DisplayString(FX->Control));
    int eventBase = 0, errorBase = 0, firstEvent = 0;
    if (!XScreenSaverQueryExtension(FX->Control, &eventBase, &errorBase)) {
        XCloseDisplay(FX->Control);
        delete FX;
        throw std::runtime_error("the X display " + FDisplayName +
                                 " has no screen-saver extension to tell idle time");
    }
    int major = 0, minor = 0;
    if (!XQueryExtension(FX->Control, "MIT-SCREEN-SAVER", &FX->SaverOpcode, &firstEvent,
                         &errorBase) ||
        !XRecordQueryVersion(FX->Control, &major, &minor)) {
        base::Trace("watch", "no RECORD extension: clients that suspend the screen saver "
                             "cannot be seen");
        return;
    }
    FX->Data = XOpenDisplay(name);
    XRecordRange* range = XRecordAllocRange();
    if (!FX->Data || !range) {
        if (range)
            XFree(range);
        return;
    }
    range->ext_requests.ext_major = {uint8_t(FX->SaverOpcode), uint8_t(FX->SaverOpcode)};
    range->ext_requests.ext_minor = {X_ScreenSaverSuspend, X_ScreenSaverSuspend};
    range->client_died = True;
    XRecordClientSpec clients = XRecordAllClients;
    FX->Context = XRecordCreateContext(FX->Control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(FX->Control, False);
    auto onRecorded = [](XPointer self, XRecordInterceptData* data) {
        reinterpret_cast<TXIdleSource*>(self)->Record(data);
    };
    if (!FX->Context ||
        !XRecordEnableContextAsync(FX->Data, FX->Context, onRecorded, XPointer(this))) {
        base::Trace("watch", "the server refused to record screen-saver suspensions");
        return;
    }
    // Suspensions made after this are seen: wait for the server to say it records, so that
    // whoever starts a player after the watcher is ready can count on it.
    pollfd p{ConnectionNumber(FX->Data), POLLIN, 0};
    for (int waited = 0; !FRecording && waited < 100; ++waited) {
        XRecordProcessReplies(FX->Data);
        if (!FRecording)
            poll(&p, 1, 100);
    }
}

TXIdleSource::~TXIdleSource() {
    // The connections stay open: the recording one sits in an endless reply that a close
    // would wait for, and only the end of the process ends a watcher, when the server drops
    // both connections and the context.
    delete FX;
}

void TXIdleSource::Record(void* interceptData) {
    auto* data = static_cast<XRecordInterceptData*>(interceptData);
    switch (data->category) {
    case XRecordStartOfData:
        FRecording = true;
        break;
    case XRecordFromClient:
        if (data->data_len * 4 >= sz_xScreenSaverSuspendReq && data->data[0] == FX->SaverOpcode &&
            data->data[1] == X_ScreenSaverSuspend) {
            // The Boolean is 0 or not in either byte order.
            auto* req = reinterpret_cast<const xScreenSaverSuspendReq*>(data->data);
            if (req->suspend != 0) {
                ++FSuspenders[data->id_base];
            } else if (auto it = FSuspenders.find(data->id_base); it != FSuspenders.end()) {
                // As the server does: a release without a suspension counts for nothing.
                if (--it->second == 0)
                    FSuspenders.erase(it);
            }
        }
        break;
    case XRecordClientDied:
        FSuspenders.erase(data->id_base);
        break;
    default:
        break;
    }
    XRecordFreeData(data);
}

bool TXIdleSource::XscreensaverRuns() const {
    Atom version = XInternAtom(FX->Control, "_SCREENSAVER_VERSION", True);
    if (version == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    bool present =
        XGetWindowProperty(FX->Control, DefaultRootWindow(FX->Control), version, 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &value) == Success &&
        type != None;
    if (value)
        XFree(value);
    return present;
}

bool TXIdleSource::KeyboardGrabbed() const {
    Display* d = FX->Control;
    int r =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess) {
        XUngrabKeyboard(d, CurrentTime);
        XFlush(d);
    }
    return r == AlreadyGrabbed || r == GrabFrozen;
}

uint64_t TXIdleSource::IdleMs() const {
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(FX->Control, DefaultRootWindow(FX->Control), &info))
        return 0;
    return info.idle;
}

std::vector<int> TXIdleSource::Fds() const {
    std::vector<int> fds{ConnectionNumber(FX->Control)};
    if (FX->Data)
        fds.push_back(ConnectionNumber(FX->Data));
    return fds;
}

void TXIdleSource::Process() {
    // Nothing is asked of the control connection's events, but reading it is how a server
    // that has gone shows itself.
    while (XPending(FX->Control)) {
        XEvent e;
        XNextEvent(FX->Control, &e);
    }
    if (FX->Data)
        XRecordProcessReplies(FX->Data);
}

} // namespace platform::idle
