#pragma once
// The monitor's power saving while a show runs. The show holds the X server's own blanking off
// (which also stops the server's power-saving timers), so it brings the monitor's standby,
// suspend and off levels itself, after as long without input as the user's settings say, and
// wakes the monitor at the next input. The display is reached through TMonitorPower, which
// tests replace.

#include <cstdint>

namespace platform::ui {

enum class TPowerLevel { On = 0, Standby = 1, Suspend = 2, Off = 3 };

// Idle times after which each level comes, in milliseconds; 0 leaves that level out.
struct TPowerTimeouts {
    uint64_t StandbyMs = 0, SuspendMs = 0, OffMs = 0;
};

// What the power saving needs from the display.
class TMonitorPower {
public:
    virtual ~TMonitorPower() = default;
    // False when the display has no power saving or the user switched it off.
    virtual bool ReadTimeouts(TPowerTimeouts& timeouts) = 0;
    // Milliseconds since the last input of any kind.
    virtual uint64_t IdleMs() = 0;
    virtual void ForceLevel(TPowerLevel level) = 0;
};

class TMonitorSleep {
public:
    explicit TMonitorSleep(TMonitorPower& power) : FPower(power) {}

    // Reads the user's times; false when no level will ever come (nothing to schedule).
    bool Start();
    // Requests the level the idle time has reached (the monitor back on after input) and
    // returns the milliseconds until the next look; 0 once stopped or never started.
    uint32_t Check();
    // Input was seen: the monitor comes back on at once if a level was requested.
    void InputSeen();
    // Leaves the monitor on.
    void Stop();

    TPowerLevel Level() const { return FLevel; }
    bool Running() const { return FRunning; }

private:
    void Request(TPowerLevel level);

    TMonitorPower& FPower;
    TPowerTimeouts FTimeouts;
    TPowerLevel FLevel = TPowerLevel::On;
    bool FRunning = false;
};

} // namespace platform::ui
