#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using platform::TThreadPriorityLevel;

namespace {

// The calling thread's priority as the system reports it.
int SystemPriority() {
#ifdef _WIN32
    return ::GetThreadPriority(::GetCurrentThread());
#else
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
#endif
}

} // namespace

// Lowering needs no privileges; each level lands on its own system priority, and only the
// thread that asked is changed.
TEST(ThreadPriority, LowersTheCallingThreadOnly) {
    struct TRow {
        TThreadPriorityLevel Level;
        int Expected;
    };
#ifdef _WIN32
    const TRow rows[] = {{TThreadPriorityLevel::Idle, THREAD_PRIORITY_IDLE},
                         {TThreadPriorityLevel::Lowest, THREAD_PRIORITY_LOWEST},
                         {TThreadPriorityLevel::Lower, THREAD_PRIORITY_BELOW_NORMAL}};
#else
    const TRow rows[] = {{TThreadPriorityLevel::Idle, 19},
                         {TThreadPriorityLevel::Lowest, 10},
                         {TThreadPriorityLevel::Lower, 5}};
#endif
    const int before = SystemPriority();
    for (const TRow& r : rows) {
        int seen = -1000;
        bool ok = false;
        std::thread([&] {
            ok = platform::SetCurrentThreadPriority(r.Level);
            seen = SystemPriority();
        }).join();
        EXPECT_TRUE(ok) << int(r.Level);
        EXPECT_EQ(seen, r.Expected) << int(r.Level);
    }
    EXPECT_EQ(SystemPriority(), before);
    EXPECT_FALSE(platform::SetCurrentThreadPriority(TThreadPriorityLevel(7)));
}
