// The show's hold on the server's blanking and the monitor's power saving, in this process on
// a private server: the level requests through the power seam on the real window loop, and a
// server without power saving taken quietly.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/Fl.H>

#include <chrono>
#include <vector>

// Last: the X headers' macros (None, Bool, ...) clash with names above.
#include "support/XTestSupport.h"

#include <FL/x.H>

namespace {

using namespace platform::ui;
using Clock = std::chrono::steady_clock;

// Idle since the last (pretended) input, on the real clock.
class TTimedPower : public TMonitorPower {
public:
    bool ReadTimeouts(TPowerTimeouts& t) override {
        t = {150, 300, 450};
        return true;
    }
    uint64_t IdleMs() override { return uint64_t(Since(LastInput)); }
    void ForceLevel(TPowerLevel level) override { Requests.push_back({level, Since(Started)}); }
    static int64_t Since(Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    }

    Clock::time_point Started = Clock::now(), LastInput = Started;
    std::vector<std::pair<TPowerLevel, int64_t>> Requests;
};

void PumpUntil(const std::function<bool()>& done) {
    auto end = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < end)
        Fl::wait(0.01);
}

TEST(MonitorPowerTest, LevelsComeOnTheWindowLoopAtTheirTimesAndInputWakes) {
    xtest::SharedServer();
    ASSERT_TRUE(TApplication::Initialize());
    TTimedPower power;
    SetMonitorPowerForTesting(&power);
    SetScreenSaverRunning(true);
    PumpUntil([&] { return power.Requests.size() >= 3; });
    ASSERT_EQ(power.Requests.size(), 3u);
    const TPowerLevel levels[] = {TPowerLevel::Standby, TPowerLevel::Suspend, TPowerLevel::Off};
    const int64_t due[] = {150, 300, 450};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(power.Requests[size_t(i)].first, levels[i]);
        // Never early; lateness only depends on how busy the machine is.
        EXPECT_GE(power.Requests[size_t(i)].second, due[i]) << "level " << i;
    }
    power.LastInput = Clock::now();
    NoteUserInput();
    ASSERT_EQ(power.Requests.size(), 4u);
    EXPECT_EQ(power.Requests.back().first, TPowerLevel::On);
    // After the show nothing more is asked.
    SetScreenSaverRunning(false);
    size_t count = power.Requests.size();
    auto end = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < end)
        Fl::wait(0.01);
    EXPECT_EQ(power.Requests.size(), count);
    SetMonitorPowerForTesting(nullptr);
}

TEST(MonitorPowerTest, AServerWithoutPowerSavingIsTakenQuietly) {
    xtest::TXvfb& x = xtest::SharedServer();
    ASSERT_TRUE(TApplication::Initialize());
    int opcode = 0, eventBase = 0, errorBase = 0;
    // The test servers have none; the point is the show's start and end without it.
    ASSERT_FALSE(XQueryExtension(x.Dpy(), "DPMS", &opcode, &eventBase, &errorBase));
    unsigned long errors = XErrorCount();
    SetScreenSaverRunning(true);
    auto end = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < end)
        Fl::wait(0.01);
    NoteUserInput();
    SetScreenSaverRunning(false);
    XSync(fl_display, False);
    EXPECT_EQ(XErrorCount(), errors);
}

} // namespace
