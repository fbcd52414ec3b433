#pragma once
// A clock that only moves when told to. While one exists, the tick count, the main-thread
// timers and the pacing sleeps of animation threads all follow it instead of the wall clock, so
// a show can run headless frame by frame, as fast as the machine allows and the same way every
// time. Time stands still while a pacing thread is awake: it only moves once every such thread
// sleeps or has ended and the main thread has served what they handed it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

class TVirtualClock {
public:
    // Becomes the process's clock until destroyed (one at a time); it starts at 0 ms.
    TVirtualClock();
    ~TVirtualClock();
    TVirtualClock(const TVirtualClock&) = delete;
    TVirtualClock& operator=(const TVirtualClock&) = delete;

    uint32_t Now() const;

    // Main thread: a periodic timer that first fires interval ms from now. Setting a key again
    // replaces its timer.
    void SetTimer(const void* key, uint32_t interval, std::function<void()> fire);
    void KillTimer(const void* key);

    // Pacing threads: counted from before they start until they end, so time never moves
    // while one of them is working.
    void ThreadStarted();
    void ThreadEnded();
    // Blocks a pacing thread until the clock has moved ms on, or until cancelled() holds when
    // WakeSleepers is called.
    void Sleep(uint32_t ms, const std::function<bool()>& cancelled);
    void WakeSleepers();

    // Main thread: serves the main-thread queue until no pacing thread is awake.
    void Settle();
    // The next moment a timer or a sleeper is due, if any.
    std::optional<uint64_t> NextDue();
    // Moves to t, firing the timers and waking the sleepers due on the way in time order.
    void AdvanceTo(uint64_t t);
    uint64_t Now64() const;
    // How many timers have fired and sleepers woken so far: while it stands still, nothing
    // that draws has run.
    uint64_t Events() const;

private:
    struct TTimerEntry {
        const void* Key;
        uint32_t Interval;
        uint64_t Due;
        uint64_t Order;
        std::function<void()> Fire;
    };
    struct TSleeper {
        uint64_t Due;
        bool Woken = false;
    };

    mutable std::mutex FLock;
    std::condition_variable FWake;
    uint64_t FNow = 0;
    uint64_t FOrder = 0;
    int FAwake = 0;
    uint64_t FEvents = 0;
    std::vector<TTimerEntry> FTimers;
    std::vector<TSleeper*> FSleepers;
};

// The clock in force, or null when the wall clock rules.
TVirtualClock* VirtualClock();

} // namespace platform
