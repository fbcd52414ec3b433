#pragma once
// Paces a transition: every frame runs on the main thread through Synchronize, the thread
// only sleeps between them. Its end notification is queued to the main thread after the loop
// has ended, so by the time the control hears of it the thread has nothing left to do but
// return, and the control can join it there.

#include "picture/Skivoscreen.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pic {

class TAnimateThread {
public:
    // Starts at once with the owner's ThreadPriority.
    explicit TAnimateThread(TCustomSkivoscreen* owner);
    // Joins the thread; only call it once the end notification has run (or never will).
    ~TAnimateThread();
    TAnimateThread(const TAnimateThread&) = delete;
    TAnimateThread& operator=(const TAnimateThread&) = delete;

    // Asks the loop to end after the frame in progress; a sleep between frames ends at once.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // Manual was switched off again (main thread): true when the loop is still pacing and
    // simply carries on; false when it has already decided to leave.
    bool KeepsRunning();
    // The automatic run goes on in a new thread: this one ends without finishing the
    // transition (main thread only).
    void Supersede() {
        FSuperseded = true;
        Terminate();
    }

private:
    void ThreadProc();
    // The loop's condition, decided under FStateLock so that KeepsRunning sees it settled.
    bool Continue();
    void Leave();
    void Execute();
    void StepFrame();
    void EndNotification();
    void SleepMs(uint32_t ms);

    TCustomSkivoscreen* FOwner;
    std::atomic<bool> FTerminated{false};
    bool FSuperseded = false; // main thread only
    std::mutex FStateLock;
    bool FLeaving = false;
    std::mutex FSleepLock;
    std::condition_variable FSleepWake;
    std::thread FThread;
};

} // namespace pic
