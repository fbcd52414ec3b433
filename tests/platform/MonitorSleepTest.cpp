// When the monitor's power-saving levels are asked for while a show holds the server's own
// blanking off: a virtual idle clock against short times.
#include "platform/ui/MonitorSleep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ui::TMonitorPower;
using platform::ui::TMonitorSleep;
using platform::ui::TPowerLevel;
using platform::ui::TPowerTimeouts;

// A fake monitor whose timeouts and idle time the test sets by hand; every level the code forces
// is appended to Requests, so a test can see exactly what one Check asked for.
class TFakePower : public TMonitorPower {
public:
    // When Enabled is false the timeouts are left untouched and the failure tells the code power
    // saving is off.
    bool ReadTimeouts(TPowerTimeouts& t) override {
        if (Enabled)
            t = Timeouts;
        return Enabled;
    }
    uint64_t IdleMs() override { return Idle; }
    void ForceLevel(TPowerLevel level) override { Requests.push_back(level); }

    bool Enabled = true;
    TPowerTimeouts Timeouts{1000, 2000, 3000};
    uint64_t Idle = 0;
    std::vector<TPowerLevel> Requests;
};

using L = TPowerLevel;

// Each step sets the idle time, runs one Check and compares only the requests that Check made. It
// also bounds the milliseconds Check returns until the next look. For example, with 1000/2000/3000
// and idle 999, Standby is due in 1 ms, allowed 50 ms of slack; at idle 2500 Suspend is asked for
// and Off is due 500 ms later. Once Off is reached nothing deeper remains and the rows expect a
// look within 1000 ms.
TEST(MonitorSleep, EachLevelComesWhenTheIdleTimeReachesIt) {
    struct Step {
        uint64_t Idle;
        std::vector<TPowerLevel> NewRequests;
        uint32_t NextLookAtMost; // the look must come no later than the next level is due
    };
    struct Row {
        const char* Name;
        TPowerTimeouts Timeouts;
        std::vector<Step> Steps;
    };
    const Row rows[] = {
        {"three levels one after another",
         {1000, 2000, 3000},
         {{0, {}, 1000 + 50},
          {999, {}, 1 + 50},
          {1000, {L::Standby}, 1000 + 50},
          {2500, {L::Suspend}, 500 + 50},
          {3000, {L::Off}, 1000},
          {4000, {}, 1000}}},
        {"input wakes the monitor before the times start again",
         {1000, 2000, 3000},
         {{2100, {L::Suspend}, 900 + 50}, {10, {L::On}, 990 + 50}, {1200, {L::Standby}, 1000}}},
        {"a look late enough skips straight to the deepest level due",
         {1000, 2000, 3000},
         {{5000, {L::Off}, 1000}}},
        {"a level switched off never comes",
         {0, 0, 1500},
         {{1000, {}, 500 + 50}, {1600, {L::Off}, 1000}}},
        {"equal times ask only for the deepest",
         {600, 600, 600},
         {{599, {}, 1 + 50}, {600, {L::Off}, 1000}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TFakePower power;
        power.Timeouts = r.Timeouts;
        TMonitorSleep sleep(power);
        // Start succeeds here because every row has at least one nonzero timeout.
        ASSERT_TRUE(sleep.Start());
        for (const Step& s : r.Steps) {
            power.Idle = s.Idle;
            // Cleared each step so the comparison covers only this Check's requests.
            power.Requests.clear();
            uint32_t next = sleep.Check();
            EXPECT_EQ(power.Requests, s.NewRequests) << "idle " << s.Idle;
            // A zero result would mean no more looks, which this test never wants while the show
            // runs.
            EXPECT_GT(next, 0u) << "idle " << s.Idle;
            EXPECT_LE(next, s.NextLookAtMost) << "idle " << s.Idle;
        }
    }
}

// Input after Off asks for On once, and a further input while already on asks for nothing. Stop
// asks for On again even from Standby, and after Stop, Check returns 0, meaning nothing more to
// watch.
TEST(MonitorSleep, InputAndTheEndOfTheShowLeaveTheMonitorOn) {
    TFakePower power;
    TMonitorSleep sleep(power);
    ASSERT_TRUE(sleep.Start());
    power.Idle = 3500;
    sleep.Check();
    ASSERT_EQ(sleep.Level(), L::Off);
    sleep.InputSeen();
    EXPECT_EQ(power.Requests.back(), L::On);
    // Awake already: more input asks for nothing.
    power.Requests.clear();
    sleep.InputSeen();
    EXPECT_TRUE(power.Requests.empty());

    power.Idle = 1200;
    sleep.Check();
    ASSERT_EQ(power.Requests, (std::vector<TPowerLevel>{L::Standby}));
    sleep.Stop();
    EXPECT_EQ(power.Requests.back(), L::On);
    EXPECT_EQ(sleep.Check(), 0u);
}

// Start fails both when the timeouts can't be read and when every timeout is zero. In either case
// Check returns 0 and the monitor is never forced to any level, not even by Stop.
TEST(MonitorSleep, NoPowerSavingMeansNothingToDo) {
    TFakePower off;
    off.Enabled = false;
    TMonitorPower& p = off;
    TMonitorSleep disabled(p);
    EXPECT_FALSE(disabled.Start());
    off.Idle = 100000;
    EXPECT_EQ(disabled.Check(), 0u);

    TFakePower zero;
    zero.Timeouts = {0, 0, 0};
    TMonitorSleep never(zero);
    EXPECT_FALSE(never.Start());
    zero.Idle = 100000;
    EXPECT_EQ(never.Check(), 0u);
    never.Stop();
    EXPECT_TRUE(off.Requests.empty());
    EXPECT_TRUE(zero.Requests.empty());
}

} // namespace
