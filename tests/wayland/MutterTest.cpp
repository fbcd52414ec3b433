// The show and the watcher under GNOME's compositor (mutter, headless): no layer shell, so the
// show is a full-screen toplevel; no idle protocol for clients, so the watcher asks mutter's
// idle monitor on the session bus.
#include "support/SwaySupport.h"

#include "support/TempFolder.h"
#include "support/TestPictures.h"

#include <X11/keysym.h>

#include <atomic>
#include <sstream>
#include <thread>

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

// GNOME's session manager as far as inhibitors go: it owns its name on the session's bus,
// answers IsInhibited, and signals when the inhibitor of idleness comes or goes, as when a
// video player starts and stops. A thread of its own serves the bus.
class TSessionManager {
public:
    explicit TSessionManager(const std::string& address) {
        if (sd_bus_new(&FBus) < 0 || sd_bus_set_address(FBus, address.c_str()) < 0 ||
            sd_bus_set_bus_client(FBus, 1) < 0 || sd_bus_start(FBus) < 0 ||
            sd_bus_add_object_vtable(FBus, nullptr, Path, Name, Table, this) < 0 ||
            sd_bus_request_name(FBus, Name, 0) < 0)
            return;
        FServing = true;
        FThread = std::thread([this] {
            while (!FStop) {
                if (FChanged.exchange(false))
                    sd_bus_emit_signal(FBus, Path, Name,
                                       FInhibited ? "InhibitorAdded" : "InhibitorRemoved", "o",
                                       "/org/gnome/SessionManager/Inhibitor1");
                while (sd_bus_process(FBus, nullptr) > 0) {
                }
                sd_bus_wait(FBus, 50000);
            }
        });
    }
    ~TSessionManager() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        sd_bus_flush_close_unref(FBus);
    }
    TSessionManager(const TSessionManager&) = delete;
    TSessionManager& operator=(const TSessionManager&) = delete;

    bool Serving() const { return FServing; }
    void InhibitIdle(bool on) {
        FInhibited = on;
        FChanged = true;
    }

private:
    static constexpr const char* Name = "org.gnome.SessionManager";
    static constexpr const char* Path = "/org/gnome/SessionManager";
    static constexpr uint32_t IdleFlag = 8;

    static int IsInhibited(sd_bus_message* m, void* self, sd_bus_error*) {
        uint32_t flags = 0;
        if (sd_bus_message_read(m, "u", &flags) < 0)
            return -EINVAL;
        bool inhibited = (flags & IdleFlag) && static_cast<TSessionManager*>(self)->FInhibited;
        return sd_bus_reply_method_return(m, "b", int(inhibited));
    }
    static inline const sd_bus_vtable Table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("IsInhibited", "u", "b", IsInhibited, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("InhibitorAdded", "o", 0), SD_BUS_SIGNAL("InhibitorRemoved", "o", 0),
        SD_BUS_VTABLE_END};

    sd_bus* FBus = nullptr;
    bool FServing = false;
    std::atomic<bool> FInhibited{false}, FChanged{false}, FStop{false};
    std::thread FThread;
};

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

class MutterWatchTest : public MutterTest {
protected:
    void SetUp() override {
        MutterTest::SetUp();
        if (IsSkipped())
            return;
        WriteSettings("");
        fs::create_directories(Saver.Dir() / "config" / "imagesaver");
        std::ofstream(Saver.Dir() / "config" / "imagesaver" / "watch.ini")
            << "[Watch]\nSaver=" << Saver.Program() << "\nIdleSeconds=1\nLock=0\n";
    }

    std::unique_ptr<TProcess> StartWatcher() {
        auto env = Mutter.Env(Saver);
        // The watcher's own choice, not the test's.
        env.erase("IMAGESAVER_BACKEND");
        env["IMAGESAVER_TRACE"] = Saver.Path("trace");
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + Saver.Path("no-system-bus");
        return std::make_unique<TProcess>(std::vector<std::string>{Saver.Program(), "--watch"},
                                          env);
    }

    std::string Trace() const { return testsupport::ReadFile(Saver.Path("trace")); }
};

TEST_F(MutterWatchTest, IdleMonitorStartsTheShowAndAKeyEndsItUntilTheNextIdleSpell) {
    auto watcher = StartWatcher();
    ASSERT_TRUE(WaitFor([&] { return ShowsDrawn() == 1 && KeyboardEntered() == 1; }))
        << "no show after the idle time\n"
        << Trace();
    EXPECT_NE(Trace().find("idleness through org.gnome.Mutter.IdleMonitor"), std::string::npos)
        << Trace();
    ASSERT_TRUE(Mutter.Key({XK_a}));
    ASSERT_TRUE(WaitFor([&] { return Count(Trace(), "ended with code 0") == 1; })) << Trace();
    // The key was the user's input: mutter counts idleness afresh and the show comes again.
    EXPECT_TRUE(WaitFor([&] { return ShowsDrawn() == 2 && KeyboardEntered() == 2; }))
        << "no show after the next idle spell\n"
        << Trace();
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->WaitExit(), 0);
}

// In GNOME a video player holds idleness off through the session manager, which mutter's idle
// time knows nothing of.
TEST_F(MutterWatchTest, SessionManagersIdleInhibitorKeepsTheShowOff) {
    TSessionManager session(Mutter.BusAddress());
    ASSERT_TRUE(session.Serving());
    session.InhibitIdle(true);
    auto watcher = StartWatcher();
    // Several idle spells pass without a show.
    for (int i = 0; i < 8; ++i) {
        Settle();
        ASSERT_EQ(ShowsDrawn(), 0u) << "a show came while idleness is inhibited\n" << Trace();
    }
    EXPECT_NE(Trace().find("idle, but"), std::string::npos) << Trace();
    session.InhibitIdle(false);
    EXPECT_TRUE(WaitFor([&] { return ShowsDrawn() == 1; })) << "no show once the inhibitor went\n"
                                                            << Trace();
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->WaitExit(), 0);
}

} // namespace
