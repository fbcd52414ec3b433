#pragma once
// What the idle watcher asks of a desktop about the user's idleness: the X server's
// (XIdleSource.h) or a Wayland compositor's (WaylandIdleSource.h).

#include <cstdint>
#include <string>
#include <vector>

namespace platform::idle {

class TIdleSource {
public:
    virtual ~TIdleSource() = default;

    // The desktop the source watches, for messages and the one-watcher lock.
    virtual const std::string& DisplayName() const = 0;
    // Milliseconds since the last input; a source that is only told when a threshold passes
    // answers 0 before it and at least the threshold after it.
    virtual uint64_t IdleMs() const = 0;
    // The threshold the watcher waits for (a source that is told of idleness asks the
    // compositor for this one); sources that measure idle time themselves ignore it.
    virtual void WantIdleAfter(uint64_t) {}
    // True while some client holds the screen saver off by the source's own means.
    virtual bool Suspended() const { return false; }
    // True while some client holds the keyboard grabbed (a screen locker that is up).
    virtual bool KeyboardGrabbed() const { return false; }
    // True when xscreensaver runs on this desktop.
    virtual bool XscreensaverRuns() const { return false; }

    // Descriptors to wait on for reading; call Process when one is ready.
    virtual std::vector<int> Fds() const = 0;
    // Takes in what the desktop sent. When it has gone the process ends with code 0: the
    // session it served is over.
    virtual void Process() = 0;
};

} // namespace platform::idle
