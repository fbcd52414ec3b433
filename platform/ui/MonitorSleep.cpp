#include "platform/ui/MonitorSleep.h"

#include <algorithm>

namespace platform::ui {

namespace {

// A look a little after a level is due, so the idle time has surely reached it.
constexpr uint32_t Slack = 20;
// While the monitor sleeps, input that never reaches the show (the server's own wake-up)
// must still be noticed.
constexpr uint32_t SleepingLook = 1000;

} // namespace

bool TMonitorSleep::Start() {
    FLevel = TPowerLevel::On;
    FTimeouts = {};
    FRunning = FPower.ReadTimeouts(FTimeouts) &&
               (FTimeouts.StandbyMs || FTimeouts.SuspendMs || FTimeouts.OffMs);
    return FRunning;
}

uint32_t TMonitorSleep::Check() {
    if (!FRunning)
        return 0;
    const uint64_t idle = FPower.IdleMs();
    const std::pair<uint64_t, TPowerLevel> levels[] = {{FTimeouts.StandbyMs, TPowerLevel::Standby},
                                                       {FTimeouts.SuspendMs, TPowerLevel::Suspend},
                                                       {FTimeouts.OffMs, TPowerLevel::Off}};
    TPowerLevel due = TPowerLevel::On;
    uint64_t next = UINT64_MAX;
    for (auto [timeout, level] : levels) {
        if (timeout == 0)
            continue;
        if (idle >= timeout)
            due = std::max(due, level);
        else
            next = std::min(next, timeout - idle);
    }
    // Input came since the last request: the monitor wakes before anything deeper is asked.
    if (due < FLevel)
        Request(TPowerLevel::On);
    if (due > FLevel)
        Request(due);
    if (next == UINT64_MAX)
        return SleepingLook;
    uint64_t wait = next + Slack;
    if (FLevel != TPowerLevel::On)
        wait = std::min<uint64_t>(wait, SleepingLook);
    return uint32_t(std::min<uint64_t>(wait, UINT32_MAX));
}

void TMonitorSleep::InputSeen() {
    if (FRunning && FLevel != TPowerLevel::On)
        Request(TPowerLevel::On);
}

void TMonitorSleep::Stop() {
    if (FRunning && FLevel != TPowerLevel::On)
        Request(TPowerLevel::On);
    FRunning = false;
}

void TMonitorSleep::Request(TPowerLevel level) {
    FLevel = level;
    FPower.ForceLevel(level);
}

} // namespace platform::ui
