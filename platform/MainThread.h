#pragma once
// The main-thread hand-off. Everything that draws or raises events runs on the main thread; a
// worker hands it work with Synchronize and blocks until it has run. The main thread serves the
// queue in ProcessMessages (headless) or from the window loop (which installs a wake hook).

#include <functional>

namespace platform {

// Marks the calling thread as the main thread (done once at start-up; otherwise the first
// thread that asks IsMainThread or serves the queue becomes it, never one that hands work over).
void SetMainThread();
bool IsMainThread();

// Runs fn on the main thread and returns after it has run; on the main thread itself it runs
// fn at once. An exception thrown by fn is re-thrown to the caller.
void Synchronize(const std::function<void()>& fn);

// Hands fn to the main thread without waiting for it; it runs in a later ProcessMessages (on
// the main thread itself too), and an exception it throws comes out of that call.
void Queue(std::function<void()> fn);

// Serves pending synchronous calls, then lets the window loop (if installed) handle its
// pending events without blocking.
void ProcessMessages();

// Blocks the main thread until a synchronous call or a wake-up arrives, or the timeout (ms)
// passes, serving what came. Used by waits that must keep serving the queue.
void WaitForMessages(int timeoutMs);

// Hooks for the window loop: Wake is called (from any thread) when a call was queued, Pump
// handles pending window events without blocking. Both may be empty (headless).
void SetWindowLoopHooks(std::function<void()> wake, std::function<void()> pump);

} // namespace platform
