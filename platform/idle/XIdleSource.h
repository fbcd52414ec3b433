#pragma once
// The X server's side of idleness for the idle watcher: the screen-saver extension's idle
// counter (every client's input resets it) and whether some client holds the server's screen
// saver off with XScreenSaverSuspend, as video players and browsers do while they play. The
// server answers the first on request but never tells the second, so the RECORD extension
// reports the suspend requests as clients make them and the end of every client.

#include "platform/idle/IdleSource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::idle {

class TXIdleSource : public TIdleSource {
public:
    // Opens two connections to the display named by $DISPLAY. Throws std::runtime_error with a
    // one-line reason when there is no display or it lacks the screen-saver extension. Returns
    // only when the server records suspensions for it (or cannot).
    TXIdleSource();
    ~TXIdleSource() override;
    TXIdleSource(const TXIdleSource&) = delete;
    TXIdleSource& operator=(const TXIdleSource&) = delete;

    // The display as "host:number", without the screen.
    const std::string& DisplayName() const override { return FDisplayName; }

    // True when xscreensaver runs on this display (it keeps a property on the root window).
    bool XscreensaverRuns() const override;

    // Milliseconds since the last input of any client.
    uint64_t IdleMs() const override;

    // False when the server has no RECORD extension: suspensions cannot be seen then.
    bool SeesSuspensions() const { return FRecording; }
    // True while some client holds XScreenSaverSuspend.
    bool Suspended() const override { return !FSuspenders.empty(); }

    // True while some client holds the keyboard grabbed, as every screen locker does while it
    // is up. Found by trying to grab it, which is let go at once.
    bool KeyboardGrabbed() const override;

    // Descriptors to wait on for reading; call Process when one is ready.
    std::vector<int> Fds() const override;
    // Takes in what the server sent. When the server has gone the process ends with code 0:
    // the desktop session it served is over.
    void Process() override;

    struct TDisplays;

private:
    void Record(void* interceptData);

    TDisplays* FX = nullptr;
    std::string FDisplayName;
    bool FRecording = false;
    // Client resource base -> how many suspensions it holds.
    std::map<unsigned long, int> FSuspenders;
};

// "host:number" of an X display name, without the screen (":0.0" -> ":0"); the name unchanged
// when it has no ":".
std::string DisplayWithoutScreen(const std::string& name);

} // namespace platform::idle
