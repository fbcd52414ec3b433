#include "platform/MainThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// A call waiting for the main thread. Synchronous calls live on the caller's stack and are
// completed through Done; queued ones own their function and nobody waits for them.
struct TCall {
    const std::function<void()>* Fn = nullptr;
    std::function<void()> Owned;
    bool Done = false;
    std::exception_ptr Error;
    bool Waited = false;
};

struct TState {
    std::mutex Lock;
    std::condition_variable Served;  // a synchronous call has run
    std::condition_variable Arrived; // a call was queued or a wake-up came
    std::deque<TCall*> Calls;
    uint64_t Wakeups = 0;
    std::function<void()> Wake;
    std::function<void()> Pump;
    // Calls still queued when the program ends never run: a worker may hand one over after
    // the main loop's last round. Those nobody waits for are ours to free.
    ~TState() {
        for (TCall* call : Calls)
            if (!call->Waited)
                delete call;
    }
};

TState& State() {
    static TState state;
    return state;
}

std::atomic<std::thread::id> MainId{};

void Enqueue(TCall* call) {
    TState& s = State();
    std::function<void()> wake;
    {
        std::lock_guard lock(s.Lock);
        s.Calls.push_back(call);
        ++s.Wakeups;
        wake = s.Wake;
    }
    s.Arrived.notify_all();
    if (wake)
        wake();
}

// Runs queued calls one at a time, so a call that throws leaves the rest queued for the next
// round. Returns after the queue was found empty.
void ServeCalls() {
    TState& s = State();
    for (;;) {
        TCall* call;
        {
            std::lock_guard lock(s.Lock);
            if (s.Calls.empty())
                return;
            call = s.Calls.front();
            s.Calls.pop_front();
        }
        if (!call->Waited) {
            // Nobody waits: the call is ours to free, and its error reaches the main loop.
            std::unique_ptr<TCall> owned(call);
            owned->Owned();
            continue;
        }
        std::exception_ptr error;
        try {
            (*call->Fn)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(s.Lock);
            call->Error = error;
            call->Done = true;
        }
        s.Served.notify_all();
    }
}

} // namespace

void SetMainThread() {
    MainId.store(std::this_thread::get_id());
}

bool IsMainThread() {
    std::thread::id none{};
    std::thread::id self = std::this_thread::get_id();
    // The first thread that asks becomes the main thread unless start-up named one.
    if (MainId.compare_exchange_strong(none, self))
        return true;
    return none == self;
}

// Workers only hand work over: if one of them asked first it would become the main thread,
// and the real one would never serve it.
bool IsKnownMainThread() {
    return MainId.load() == std::this_thread::get_id();
}

void Synchronize(const std::function<void()>& fn) {
    if (IsKnownMainThread()) {
        fn();
        return;
    }
    TCall call;
    call.Fn = &fn;
    call.Waited = true;
    Enqueue(&call);
    TState& s = State();
    std::unique_lock lock(s.Lock);
    s.Served.wait(lock, [&] { return call.Done; });
    if (call.Error)
        std::rethrow_exception(call.Error);
}

void Queue(std::function<void()> fn) {
    auto call = std::make_unique<TCall>();
    call->Owned = std::move(fn);
    Enqueue(call.release());
}

void ProcessMessages() {
    if (!IsMainThread())
        return;
    ServeCalls();
    std::function<void()> pump;
    {
        TState& s = State();
        std::lock_guard lock(s.Lock);
        pump = s.Pump;
    }
    if (pump)
        pump();
}

void WaitForMessages(int timeoutMs) {
    if (!IsMainThread())
        return;
    TState& s = State();
    {
        std::unique_lock lock(s.Lock);
        uint64_t seen = s.Wakeups;
        s.Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                           [&] { return !s.Calls.empty() || s.Wakeups != seen; });
    }
    ProcessMessages();
}

void SetWindowLoopHooks(std::function<void()> wake, std::function<void()> pump) {
    TState& s = State();
    std::lock_guard lock(s.Lock);
    s.Wake = std::move(wake);
    s.Pump = std::move(pump);
}

} // namespace platform
