// Window handles cross the program as 32-bit ids; the Windows side widens and narrows them as
// the system does, and never cuts a handle short.
#include "platform/ui/win/WinWindow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::ui::HwndFromId;
using platform::ui::IdFromHwnd;

TEST(WindowId, HandlesRoundTripThroughTheirSignExtendedIds) {
    struct Case {
        uint32_t Id;
        intptr_t Handle;
    };
    const Case cases[] = {
        {0x00010064u, 0x00010064},            // a usual handle
        {0x7FFFFFFFu, 0x7FFFFFFF},            // the largest positive one
        {0x80000010u, intptr_t(-0x7FFFFFF0)}, // high bit set: widened with the sign
        {0xFFFFFFFFu, intptr_t(-1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reinterpret_cast<intptr_t>(HwndFromId(c.Id)), c.Handle) << std::hex << c.Id;
        EXPECT_EQ(IdFromHwnd(reinterpret_cast<HWND>(c.Handle)), c.Id) << std::hex << c.Id;
    }
}

TEST(WindowId, AHandleBeyondThirtyTwoBitsIsNoWindowRatherThanAnother) {
    EXPECT_EQ(IdFromHwnd(reinterpret_cast<HWND>(intptr_t(0x100000064LL))), 0u);
    EXPECT_EQ(IdFromHwnd(reinterpret_cast<HWND>(intptr_t(0x80000000LL))), 0u);
    EXPECT_EQ(IdFromHwnd(nullptr), 0u);
}

} // namespace
