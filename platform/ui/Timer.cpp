#include "platform/ui/Timer.h"

#include "platform/VirtualClock.h"

#include <FL/Fl.H>

namespace platform::ui {

TTimer::~TTimer() {
    Disarm();
}

void TTimer::SetInterval(uint32_t ms) {
    if (ms == FInterval)
        return;
    FInterval = ms;
    Disarm();
    Arm();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    if (enabled)
        Arm();
    else
        Disarm();
}

void TTimer::Arm() {
    if (FArmed || !FEnabled || FInterval == 0)
        return;
    if (TVirtualClock* clock = VirtualClock()) {
        clock->SetTimer(this, FInterval, [this] {
            if (OnTimer)
                OnTimer(this);
        });
        FArmed = true;
        return;
    }
    Fl::add_timeout(FInterval / 1000.0, Fire, this);
    FArmed = true;
}

void TTimer::Disarm() {
    if (!FArmed)
        return;
    if (TVirtualClock* clock = VirtualClock())
        clock->KillTimer(this);
    Fl::remove_timeout(Fire, this);
    FArmed = false;
}

void TTimer::Fire(void* data) {
    auto* timer = static_cast<TTimer*>(data);
    // Re-arming from inside the callback keeps the period free of drift; the handler may
    // disable the timer or change its interval, which removes this again.
    Fl::repeat_timeout(timer->FInterval / 1000.0, Fire, timer);
    if (timer->OnTimer)
        timer->OnTimer(timer);
}

} // namespace platform::ui
