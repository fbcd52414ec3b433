/*
 * Keeps simulated time for the installed clock, with one mutex guarding it. FAwake counts the
 * pacing threads now running. Sleep and ThreadEnded lower it and post an empty task, so that a
 * main thread in Settle wakes; AdvanceTo raises it for each sleeper it wakes. AdvanceTo settles,
 * then handles the earliest due sleeper or timer one at a time, running timer handlers outside the
 * lock. Timers with interval 0 never fire.
 */
#include "platform/VirtualClock.h"

#include "platform/MainThread.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
std::atomic<TVirtualClock*> Installed{nullptr};
} // namespace

TVirtualClock* VirtualClock() {
    return Installed.load();
}

TVirtualClock::TVirtualClock() {
    Installed.store(this);
}

TVirtualClock::~TVirtualClock() {
    TVirtualClock* self = this;
    // Clears the slot only if it still points here, so destroying a clock that a newer one has
    // replaced leaves the newer one installed.
    Installed.compare_exchange_strong(self, nullptr);
}

uint32_t TVirtualClock::Now() const {
    std::lock_guard lock(FLock);
    return uint32_t(FNow);
}

uint64_t TVirtualClock::Now64() const {
    std::lock_guard lock(FLock);
    return FNow;
}

uint64_t TVirtualClock::Events() const {
    std::lock_guard lock(FLock);
    return FEvents;
}

void TVirtualClock::SetTimer(const void* key, uint32_t interval, std::function<void()> fire) {
    std::lock_guard lock(FLock);
    std::erase_if(FTimers, [&](const TTimerEntry& t) { return t.Key == key; });
    // Order breaks ties between timers due at the same moment: the one set earlier fires first.
    FTimers.push_back({key, interval, FNow + interval, FOrder++, std::move(fire)});
}

void TVirtualClock::KillTimer(const void* key) {
    std::lock_guard lock(FLock);
    std::erase_if(FTimers, [&](const TTimerEntry& t) { return t.Key == key; });
}

void TVirtualClock::ThreadStarted() {
    std::lock_guard lock(FLock);
    ++FAwake;
}

void TVirtualClock::ThreadEnded() {
    bool idle;
    {
        std::lock_guard lock(FLock);
        idle = --FAwake == 0;
    }
    // Wakes a main thread waiting in Settle.
    if (idle)
        Queue([] {});
}

void TVirtualClock::Sleep(uint32_t ms, const std::function<bool()>& cancelled) {
    std::unique_lock lock(FLock);
    // The sleeper lives on this stack. AdvanceTo erases it from FSleepers when it sets Woken, and
    // a cancelled sleeper erases itself, so no pointer to it outlives the call.
    TSleeper me{FNow + ms};
    FSleepers.push_back(&me);
    bool idle = --FAwake == 0;
    lock.unlock();
    if (idle)
        Queue([] {});
    lock.lock();
    FWake.wait(lock, [&] { return me.Woken || cancelled(); });
    if (!me.Woken) {
        // Cancelled: the clock did not count this thread awake again, so it does so itself.
        std::erase(FSleepers, &me);
        ++FAwake;
    }
}

void TVirtualClock::WakeSleepers() {
    { std::lock_guard lock(FLock); }
    FWake.notify_all();
}

void TVirtualClock::Settle() {
    for (;;) {
        ProcessMessages();
        {
            std::lock_guard lock(FLock);
            if (FAwake == 0)
                break;
        }
        // Waits up to 50 ms for work a thread posts, then checks the count again.
        WaitForMessages(50);
    }
    // What a thread queued just before it went to sleep or ended.
    ProcessMessages();
}

std::optional<uint64_t> TVirtualClock::NextDue() {
    std::lock_guard lock(FLock);
    std::optional<uint64_t> due;
    for (const TTimerEntry& t : FTimers)
        if (t.Interval != 0 && (!due || t.Due < *due))
            due = t.Due;
    for (const TSleeper* s : FSleepers)
        if (!due || s->Due < *due)
            due = s->Due;
    return due;
}

void TVirtualClock::AdvanceTo(uint64_t t) {
    for (;;) {
        Settle();
        std::function<void()> fire;
        {
            std::lock_guard lock(FLock);
            // Sleepers first: a pacing thread due now steps before a timer due at the same time.
            auto sleeper = std::min_element(FSleepers.begin(), FSleepers.end(),
                                            [](auto* a, auto* b) { return a->Due < b->Due; });
            auto timer = FTimers.end();
            for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
                if (it->Interval != 0 && (timer == FTimers.end() || it->Due < timer->Due ||
                                          (it->Due == timer->Due && it->Order < timer->Order)))
                    timer = it;
            // Only events due by t count. With a sleeper and a timer both due at 100 and t = 100,
            // the sleeper wakes on this pass and the timer fires on the next.
            bool haveSleeper = sleeper != FSleepers.end() && (*sleeper)->Due <= t;
            bool haveTimer = timer != FTimers.end() && timer->Due <= t;
            if (!haveSleeper && !haveTimer)
                break;
            ++FEvents;
            if (haveSleeper && (!haveTimer || (*sleeper)->Due <= timer->Due)) {
                // max keeps time from moving backwards when an overdue entry is handled.
                FNow = std::max(FNow, (*sleeper)->Due);
                (*sleeper)->Woken = true;
                ++FAwake;
                FSleepers.erase(sleeper);
            } else {
                FNow = std::max(FNow, timer->Due);
                // Re-armed before it runs, from its due time, so the period does not drift;
                // the handler may kill or change it.
                timer->Due += timer->Interval;
                timer->Order = FOrder++;
                fire = timer->Fire;
            }
        }
        if (fire)
            fire();
        else
            FWake.notify_all();
    }
    std::lock_guard lock(FLock);
    // After the last due event, time still moves on to t, even when nothing was due there.
    FNow = std::max(FNow, t);
}

} // namespace platform
