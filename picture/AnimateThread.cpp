#include "picture/AnimateThread.h"

#include "base/Trace.h"
#include "platform/MainThread.h"
#include "platform/ThreadPriority.h"
#include "platform/Tick.h"
#include "platform/VirtualClock.h"

#include <chrono>

namespace pic {

namespace {

// Best effort: raising a thread above normal needs privileges most users lack, and a pacing
// thread runs fine at any priority.
void ApplyPriority(TThreadPriority priority) {
    static_assert(int(platform::TThreadPriorityLevel::Idle) == tpIdle &&
                  int(platform::TThreadPriorityLevel::TimeCritical) == tpTimeCritical);
    if (priority == tpNormal || priority > tpTimeCritical)
        return;
    platform::SetCurrentThreadPriority(platform::TThreadPriorityLevel(priority));
}

} // namespace

TAnimateThread::TAnimateThread(TCustomSkivoscreen* owner) : FOwner(owner) {
    // Controls live on the main thread; make sure it is known before the thread hands it
    // frames, even in a program that never said which thread that is.
    platform::IsMainThread();
    TThreadPriority priority = owner->ThreadPriority;
    if (platform::TVirtualClock* clock = platform::VirtualClock())
        clock->ThreadStarted();
    FThread = std::thread([this, priority] {
        ApplyPriority(priority);
        ThreadProc();
    });
}

TAnimateThread::~TAnimateThread() {
    Terminate();
    if (FThread.joinable())
        FThread.join();
}

void TAnimateThread::Terminate() {
    {
        std::lock_guard lock(FSleepLock);
        FTerminated = true;
    }
    FSleepWake.notify_all();
    if (platform::TVirtualClock* clock = platform::VirtualClock())
        clock->WakeSleepers();
}

void TAnimateThread::ThreadProc() {
    try {
        Execute();
    } catch (...) {
        base::TraceSwallowed("transition frame");
        // A frame that failed ends the run; the end notification still tidies up.
    }
    Leave();
    // The last touch of this object from the thread: after this the main thread may join and
    // free it at any moment.
    platform::Queue([this] { EndNotification(); });
    if (platform::TVirtualClock* clock = platform::VirtualClock())
        clock->ThreadEnded();
}

void TAnimateThread::Execute() {
    TCustomSkivoscreen* owner = FOwner;
    while (Continue()) {
        uint32_t t0 = platform::GetTickCount();
        platform::Synchronize([this] { StepFrame(); });
        uint32_t dt = platform::GetTickCount() - t0;
        if (owner->TransitionDone()) {
            FTerminated = true;
            break;
        }
        uint32_t delay = owner->Delay;
        if (dt < delay)
            SleepMs(delay - dt);
    }
}

bool TAnimateThread::Continue() {
    std::lock_guard lock(FStateLock);
    if (FTerminated || FOwner->FManual || FOwner->FStopping)
        FLeaving = true;
    return !FLeaving;
}

void TAnimateThread::Leave() {
    std::lock_guard lock(FStateLock);
    FLeaving = true;
}

bool TAnimateThread::KeepsRunning() {
    std::lock_guard lock(FStateLock);
    return !FLeaving;
}

void TAnimateThread::SleepMs(uint32_t ms) {
    if (platform::TVirtualClock* clock = platform::VirtualClock()) {
        clock->Sleep(ms, [this] { return FTerminated.load(); });
        return;
    }
    std::unique_lock lock(FSleepLock);
    FSleepWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FTerminated.load(); });
}

void TAnimateThread::StepFrame() {
    // Manual may have been switched on while this call waited for the main thread; the host
    // owns the progress from then on.
    if (FOwner->FManual)
        return;
    FOwner->SetProgress(FOwner->NextProgress());
}

void TAnimateThread::EndNotification() {
    TCustomSkivoscreen* owner = FOwner;
    if (FSuperseded) {
        owner->FAnimateThread.reset(); // frees this
        return;
    }
    owner->TransitionFinished(); // frees this first thing
}

} // namespace pic
