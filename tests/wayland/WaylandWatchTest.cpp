// The idle watcher under a Wayland compositor (sway, headless): the compositor tells of
// idleness, and the show the watcher starts is a client of it.
#include "SwaySupport.h"

#include "picture/TestPictures.h"
#include "support/TempFolder.h"

using namespace xtest;
using namespace waylandtest;

namespace {

class WaylandWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sway.Problem().empty())
            GTEST_SKIP() << Sway.Problem();
        Picture = testpics::Pattern(200, 150, 7);
        gfx::SaveBmp(Picture, Saver.Path("first.bmp"));
        Saver.WriteSettings("[Set]\nImageInterval=60\nEffectSpeed=1\nPlayMusic=0\n[Caption]\n"
                            "Position=0\n" +
                            OnlyEffects({}) + "[Pictures]\n" + Saver.Path("first.bmp") + "=1\n");
        fs::create_directories(Saver.Dir() / "config" / "imagesaver");
        std::ofstream(Saver.Dir() / "config" / "imagesaver" / "watch.ini")
            << "[Watch]\nSaver=" << Saver.Program() << "\nIdleSeconds=1\nLock=0\n";
    }

    std::unique_ptr<TProcess> StartWatcher() {
        auto env = Sway.Env(Saver);
        // The watcher's own choice, not the test's.
        env.erase("IMAGESAVER_BACKEND");
        env["IMAGESAVER_TRACE"] = Saver.Path("trace");
        // Neither the machine's session bus nor its logind.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + Saver.Path("no-session-bus");
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + Saver.Path("no-system-bus");
        return std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "--watch"},
                                          env);
    }

    bool ShowOn() const {
        return Shows(Sway.Grab(), Picture, (OutputW - Picture.Width()) / 2,
                     (OutputH - Picture.Height()) / 2);
    }

    std::string Trace() const { return testsupport::ReadFile(Saver.Path("trace")); }

    TSway Sway;
    TSaverFolder Saver;
    gfx::Bitmap Picture;
};

TEST_F(WaylandWatchTest, ShowComesWhenIdleEndsOnAKeyAndComesAgain) {
    auto watcher = StartWatcher();
    ASSERT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the idle time\n" << Trace();
    EXPECT_NE(Trace().find("the compositor tells of idleness through"), std::string::npos)
        << Trace();
    ASSERT_TRUE(Sway.Key("a"));
    ASSERT_TRUE(WaitFor([&] { return !ShowOn(); })) << "the show did not end on a key";
    EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the next idle spell\n"
                                                   << Trace();
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->WaitExit(), 0);
}

} // namespace
