// Handing work to the main thread.
#include <gtest/gtest.h>

#include "platform/MainThread.h"

#include <memory>
#include <thread>

namespace {

// A worker may queue a call after the main loop's last round: it never runs, and it goes with
// the program (under the address sanitizer, a call left behind fails this test as a leak).
TEST(MainThread, ACallQueuedAfterTheLastRoundGoesWithTheProgram) {
    platform::SetMainThread();
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    std::thread worker([h = std::move(held)] { platform::Queue([h] {}); });
    worker.join();
    EXPECT_FALSE(watch.expired()) << "the queued call keeps what it captured until it runs";
}

} // namespace
