// The show and the watcher under GNOME's compositor (mutter, headless): no layer shell, so the
// show is a full-screen toplevel; no idle protocol for clients, so the watcher asks mutter's
// idle monitor on the session bus.
#include "support/SwaySupport.h"

#include "support/TempFolder.h"
#include "support/TestPictures.h"

#include <X11/keysym.h>

#include <sstream>

using namespace xtest;
using namespace waylandtest;

namespace {

// How often a piece of text occurs in the log.
size_t Count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

class MutterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Mutter.Problem().empty())
            GTEST_SKIP() << Mutter.Problem();
        gfx::SaveBmp(testpics::Pattern(200, 150, 7), Saver.Path("first.bmp"));
    }

    void WriteSettings(const std::string& set) {
        Saver.WriteSettings("[Set]\n" + set + "\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n" +
                            "[Caption]\nPosition=0\n" + OnlyEffects({}) + "[Pictures]\n" +
                            Saver.Path("first.bmp") + "=1\n");
    }

    // Shows drawn so far: each asked for full screen, took the monitor's size, sent a frame of
    // the whole monitor, then one of the picture's area in its middle.
    size_t ShowsDrawn() const {
        std::string log = Mutter.ProtocolLog();
        size_t drawn = 0;
        for (size_t at = log.find("set_fullscreen("); at != std::string::npos;
             at = log.find("set_fullscreen(", at + 1)) {
            size_t sized = log.find(
                "configure(" + std::to_string(OutputW) + ", " + std::to_string(OutputH) + ",", at);
            size_t whole = log.find("damage_buffer(0, 0, " + std::to_string(OutputW) + ", " +
                                        std::to_string(OutputH) + ")",
                                    sized == std::string::npos ? log.size() : sized);
            if (whole != std::string::npos &&
                log.find("damage_buffer(" + std::to_string((OutputW - 200) / 2) + ", " +
                             std::to_string((OutputH - 150) / 2) + ", 200, 150)",
                         whole) != std::string::npos)
                ++drawn;
        }
        return drawn;
    }

    // Times mutter gave a show the keyboard: keys sent before then are lost.
    size_t KeyboardEntered() const {
        std::istringstream log(Mutter.ProtocolLog());
        size_t n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.find("wl_keyboard@") != std::string::npos &&
                 line.find(".enter(") != std::string::npos;
        return n;
    }

    TMutter Mutter;
    TSaverFolder Saver;
};

TEST_F(MutterTest, FullScreenToplevelDrawsAndAKeyEndsTheShow) {
    WriteSettings("");
    TProcess show({Saver.Program(), "/s"}, Mutter.Env(Saver));
    ASSERT_TRUE(WaitFor([&] { return ShowsDrawn() == 1; })) << Mutter.ProtocolLog();
    EXPECT_EQ(Mutter.ProtocolLog().find("zwlr_layer"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return KeyboardEntered() == 1; })) << Mutter.ProtocolLog();
    ASSERT_TRUE(Mutter.Key({XK_a}));
    EXPECT_EQ(show.WaitExit(), 0);
}

TEST_F(MutterTest, EscapeOnlyShowIgnoresOtherKeys) {
    WriteSettings("OnlyEscKeyExit=1");
    TProcess show({Saver.Program(), "/s"}, Mutter.Env(Saver));
    ASSERT_TRUE(WaitFor([&] { return ShowsDrawn() == 1 && KeyboardEntered() == 1; }))
        << Mutter.ProtocolLog();
    for (const std::vector<uint32_t>& keys :
         {std::vector<uint32_t>{XK_a}, {XK_Return}, {XK_Alt_L, XK_a}}) {
        ASSERT_TRUE(Mutter.Key(keys));
        Settle();
        ASSERT_TRUE(show.Running()) << "ended on keysym " << keys.back();
    }
    ASSERT_TRUE(Mutter.Key({XK_Escape}));
    EXPECT_EQ(show.WaitExit(), 0);
}

TEST_F(MutterTest, WatcherLearnsIdlenessFromTheIdleMonitorAndStartsTheShowAgain) {
    WriteSettings("");
    fs::create_directories(Saver.Dir() / "config" / "imagesaver");
    std::ofstream(Saver.Dir() / "config" / "imagesaver" / "watch.ini")
        << "[Watch]\nSaver=" << Saver.Program() << "\nIdleSeconds=1\nLock=0\n";
    auto env = Mutter.Env(Saver);
    // The watcher's own choice, not the test's.
    env.erase("IMAGESAVER_BACKEND");
    env["IMAGESAVER_TRACE"] = Saver.Path("trace");
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + Saver.Path("no-system-bus");
    TProcess watcher({Saver.Program(), "--watch"}, env);
    auto trace = [&] { return testsupport::ReadFile(Saver.Path("trace")); };

    ASSERT_TRUE(WaitFor([&] { return ShowsDrawn() == 1 && KeyboardEntered() == 1; }))
        << "no show after the idle time\n"
        << trace();
    EXPECT_NE(trace().find("idleness through org.gnome.Mutter.IdleMonitor"), std::string::npos)
        << trace();
    ASSERT_TRUE(Mutter.Key({XK_a}));
    ASSERT_TRUE(WaitFor([&] { return Count(trace(), "ended with code 0") == 1; })) << trace();
    // The key was the user's input: mutter counts idleness afresh and the show comes again.
    EXPECT_TRUE(WaitFor([&] { return ShowsDrawn() == 2 && KeyboardEntered() == 2; }))
        << "no show after the next idle spell\n"
        << trace();
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.WaitExit(), 0);
}

} // namespace
