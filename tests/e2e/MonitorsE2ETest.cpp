// The show on a screen of two monitors, side by side, each 1024 x 768.
// GoogleTest before the X headers, whose macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "support/XTestSupport.h"

#include <cstdlib>
#include <string>

using namespace xtest;

namespace {

constexpr int MonitorW = 1024, MonitorH = 768;
const gfx::TColor Red = gfx::RGB(200, 0, 0), Green = gfx::RGB(0, 200, 0);

class E2EMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two monitors of the test's own, and the server's own monitor (its one output) off.
        // Turning the output off also tries to shrink the screen, which Xvfb refuses: that
        // error is expected, the screen keeps its size.
        std::string xrandr = "DISPLAY=" + X.Name() + " xrandr ";
        ASSERT_EQ(std::system((xrandr + "--setmonitor Left 1024/271x768/203+0+0 none && " + xrandr +
                               "--setmonitor Right 1024/271x768/203+1024+0 none")
                                  .c_str()),
                  0);
        [[maybe_unused]] int off =
            std::system((xrandr + "--output screen --off >/dev/null 2>&1").c_str());
        ASSERT_EQ(std::system((xrandr + "--listmonitors | grep -q 'Monitors: 2'").c_str()), 0);
        // Twice as wide as high: fitted to one monitor it leaves bars above and below, fitted
        // to both it leaves bars left and right.
        gfx::SaveBmp(gfx::Bitmap(2000, 1000, Red), Saver.Path("red.bmp"));
        gfx::SaveBmp(gfx::Bitmap(2000, 1000, Green), Saver.Path("green.bmp"));
    }

    void WriteSettings(const std::string& extra) {
        Saver.WriteSettings("[Set]\nImageInterval=60\nEffectSpeed=1\nRandomImage=0\nPlayMusic=0\n"
                            "[Caption]\nPosition=0\n" +
                            OnlyEffects({}) + "[Pictures]\n" + Saver.Path("red.bmp") + "=1\n" +
                            Saver.Path("green.bmp") + "=1\n" + extra);
    }

    std::unique_ptr<TProcess> StartShow() {
        return std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "/s"},
                                          Saver.Env(X));
    }

    // The picture fills exactly the rectangle r, with black around it on its monitor.
    static void ExpectFills(const gfx::Bitmap& screen, gfx::TColor colour, const gfx::Rect& r,
                            const gfx::Rect& monitor) {
        for (auto [x, y] : {std::pair{r.Left, r.Top},
                            {r.Right - 1, r.Top},
                            {r.Left, r.Bottom - 1},
                            {r.Right - 1, r.Bottom - 1},
                            {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}})
            EXPECT_EQ(screen.Pixel(x, y), colour) << x << "," << y;
        auto black = [&](int x, int y) {
            if (monitor.Contains(x, y) && !r.Contains(x, y)) {
                EXPECT_EQ(screen.Pixel(x, y), 0u) << x << "," << y;
            }
        };
        black(r.Left - 1, r.Top + 1);
        black(r.Right, r.Bottom - 2);
        black(r.Left + 1, r.Top - 1);
        black(r.Right - 2, r.Bottom);
    }

    TXvfb X{2 * MonitorW, MonitorH};
    TSaverFolder Saver;
};

TEST_F(E2EMonitorsTest, EachMonitorShowsItsOwnPictureFittedToIt) {
    WriteSettings("");
    auto show = StartShow();
    // In list order the second monitor starts one picture further on.
    ASSERT_TRUE(WaitFor([&] {
        return X.PixelAt(MonitorW / 2, MonitorH / 2) == Red &&
               X.PixelAt(MonitorW + MonitorW / 2, MonitorH / 2) == Green;
    })) << "the two pictures never showed";
    gfx::Bitmap screen = X.Grab();
    // 2000 x 1000 fitted to 1024 x 768: 1024 x 512, centred on its monitor.
    ExpectFills(screen, Red, {0, 128, MonitorW, 640}, {0, 0, MonitorW, MonitorH});
    ExpectFills(screen, Green, {MonitorW, 128, 2 * MonitorW, 640},
                {MonitorW, 0, 2 * MonitorW, MonitorH});
    // One key ends the whole show, on every monitor.
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

// At random with more pictures than monitors, the two monitors never show the same picture.
TEST_F(E2EMonitorsTest, AtRandomNoTwoMonitorsShowOnePicture) {
    gfx::SaveBmp(gfx::Bitmap(2000, 1000, gfx::RGB(0, 0, 200)), Saver.Path("blue.bmp"));
    Saver.WriteSettings("[Set]\nImageInterval=1\nEffectSpeed=1\nRandomImage=1\nPlayMusic=0\n"
                        "[Caption]\nPosition=0\n" +
                        OnlyEffects({}) + "[Pictures]\n" + Saver.Path("red.bmp") + "=1\n" +
                        Saver.Path("green.bmp") + "=1\n" + Saver.Path("blue.bmp") + "=1\n");
    auto show = StartShow();
    // Watched over a dozen changes of the pictures, each look one grab of the whole screen.
    std::vector<std::pair<gfx::TColor, gfx::TColor>> seen;
    WaitFor([&] {
        gfx::Bitmap screen = X.Grab();
        std::pair now{screen.Pixel(MonitorW / 2, MonitorH / 2),
                      screen.Pixel(MonitorW + MonitorW / 2, MonitorH / 2)};
        if (now.first != 0 && now.second != 0 && (seen.empty() || seen.back() != now))
            seen.push_back(now);
        return seen.size() >= 12;
    });
    EXPECT_GE(seen.size(), 6u) << "the pictures hardly changed";
    for (auto [left, right] : seen)
        EXPECT_NE(left, right) << "one picture on both monitors";
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

TEST_F(E2EMonitorsTest, SpanningSettingShowsOnePictureAcrossBoth) {
    WriteSettings("[Extra]\nSpanMonitors=1\n");
    auto show = StartShow();
    ASSERT_TRUE(WaitFor([&] { return X.PixelAt(MonitorW, MonitorH / 2) == Red; }))
        << "the picture never showed";
    // 2000 x 1000 fitted to 2048 x 768: 1536 x 768 across the seam.
    ExpectFills(X.Grab(), Red, {256, 0, 1792, MonitorH}, {0, 0, 2 * MonitorW, MonitorH});
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0);
}

} // namespace
