#pragma once
// A main-thread timer in the manner of the component library's: Interval in milliseconds,
// Enabled, OnTimer. It fires from the window loop; an interval of 0 never fires. Changing the
// interval of a running timer starts its period again. A new timer is disabled: its handler is
// assigned after construction, so it is enabled once there is something to call.

#include <cstdint>
#include <functional>

namespace platform::ui {

class TTimer {
public:
    TTimer() = default;
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    std::function<void(TTimer* Sender)> OnTimer;

private:
    static void Fire(void* data);
    void Arm();
    void Disarm();

    uint32_t FInterval = 1000;
    bool FEnabled = false;
    bool FArmed = false;
};

} // namespace platform::ui
