// The idle watcher under a Wayland compositor (sway, headless): the compositor tells of
// idleness, and the show the watcher starts is a client of it.
#include "support/SwaySupport.h"

#include "support/TempFolder.h"
#include "support/TestPictures.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <cstring>
#include <sys/mman.h>
#include <wayland-client.h>

using namespace xtest;
using namespace waylandtest;

namespace {

// A client as a video player is: a window on the screen that holds an idle inhibitor. In a
// process of its own, so the test can take it away at once; -1 when it could not be started.
class TInhibitingClient {
public:
    // Forks a child that connects to the compositor and holds the inhibitor, then waits on a pipe
    // for the child's one-byte verdict. If pipe fails, FPid stays -1 and Holding() is false.
    explicit TInhibitingClient(const std::string& socket) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            // The child dies with the test process, so no stray client keeps inhibiting idleness
            // after a crash.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            // Hold connects with a null name, which makes libwayland read WAYLAND_DISPLAY, so this
            // picks the test's compositor.
            setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
            char ok = Hold() ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
            close(ready[1]);
            // On success the child keeps dispatching until it is killed, answering pings and
            // configures so the window and inhibitor stay alive.
            if (ok)
                while (wl_display_dispatch(FDisplay) >= 0) {
                }
            _exit(0);
        }
        // The parent drops its write end so that read returns 0 instead of blocking if the child
        // dies before writing.
        close(ready[1]);
        char ok = 0;
        // Short-circuit: a failed fork (-1) never reads. A child that exited without writing gives
        // 0 bytes read, so FHolding is false.
        FHolding = FPid > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    ~TInhibitingClient() { Stop(); }
    TInhibitingClient(const TInhibitingClient&) = delete;
    TInhibitingClient& operator=(const TInhibitingClient&) = delete;

    bool Holding() const { return FHolding; }
    // SIGKILL drops the child's connection, so the compositor removes its window and inhibitor.
    // Setting FPid to -1 makes later calls, including the destructor's, do nothing.
    void Stop() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

private:
    // Static because Hold is static and runs only in the forked child; the dispatch loop in the
    // constructor reuses it.
    static inline wl_display* FDisplay = nullptr;
    struct TGlobals {
        wl_compositor* Compositor = nullptr;
        wl_shm* Shm = nullptr;
        xdg_wm_base* WmBase = nullptr;
        zwp_idle_inhibit_manager_v1* Inhibit = nullptr;
    };

    // Binds four globals, maps a 64x64 toplevel and puts an inhibitor on its surface; false if any
    // global is absent or the buffer file cannot be made.
    static bool Hold() {
        FDisplay = wl_display_connect(nullptr);
        if (!FDisplay)
            return false;
        // Static so the captureless lambdas, which must convert to plain function pointers for the
        // listener, can reach it.
        static TGlobals g;
        static const wl_registry_listener registryListener = {
            [](void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
                if (std::strcmp(iface, wl_compositor_interface.name) == 0)
                    g.Compositor = static_cast<wl_compositor*>(
                        wl_registry_bind(r, name, &wl_compositor_interface, 1));
                else if (std::strcmp(iface, wl_shm_interface.name) == 0)
                    g.Shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
                else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0)
                    g.WmBase = static_cast<xdg_wm_base*>(
                        wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
                else if (std::strcmp(iface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
                    g.Inhibit = static_cast<zwp_idle_inhibit_manager_v1*>(
                        wl_registry_bind(r, name, &zwp_idle_inhibit_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(wl_display_get_registry(FDisplay), &registryListener, nullptr);
        // One roundtrip delivers every global announcement, so the check below sees them all.
        wl_display_roundtrip(FDisplay);
        if (!g.Compositor || !g.Shm || !g.WmBase || !g.Inhibit)
            return false;
        // Answering pings keeps the compositor from judging the client unresponsive.
        static const xdg_wm_base_listener pong = {
            [](void*, xdg_wm_base* b, uint32_t serial) { xdg_wm_base_pong(b, serial); }};
        xdg_wm_base_add_listener(g.WmBase, &pong, nullptr);
        wl_surface* surface = wl_compositor_create_surface(g.Compositor);
        xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(g.WmBase, surface);
        // xdg-shell requires each configure to be acked before a buffer may be attached.
        static const xdg_surface_listener ack = {
            [](void*, xdg_surface* s, uint32_t serial) { xdg_surface_ack_configure(s, serial); }};
        xdg_surface_add_listener(xdgSurface, &ack, nullptr);
        xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
        xdg_toplevel_set_title(toplevel, "player");
        // The first commit carries no buffer; it asks for the initial configure, which the
        // roundtrip receives and acks.
        wl_surface_commit(surface);
        wl_display_roundtrip(FDisplay);
        // A window with something in it, so it is mapped and visible.
        constexpr int W = 64, H = 64;
        int fd = memfd_create("player", MFD_CLOEXEC);
        // 64*64*4 = 16384 bytes: four bytes per XRGB8888 pixel. ftruncate zero-fills, so the
        // window is black.
        if (fd < 0 || ftruncate(fd, W * H * 4) != 0)
            return false;
        wl_shm_pool* pool = wl_shm_create_pool(g.Shm, fd, W * H * 4);
        wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, W, H, W * 4, WL_SHM_FORMAT_XRGB8888);
        // The inhibitor is tied to the surface before the commit that maps it, so it counts from
        // the moment the window is visible.
        zwp_idle_inhibit_manager_v1_create_inhibitor(g.Inhibit, surface);
        wl_surface_attach(surface, buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, W, H);
        wl_surface_commit(surface);
        // The roundtrip makes sure the compositor has processed the buffer and the inhibitor
        // before the parent is told it holds.
        return wl_display_roundtrip(FDisplay) >= 0;
    }

    pid_t FPid = -1;
    bool FHolding = false;
};

class WaylandWatchTest : public ::testing::Test {
protected:
    // IdleSeconds=1 makes an idle spell pass in about a second, while the 60-second interval keeps
    // the one picture on screen.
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

    // For the 200x150 picture the expected top-left is ((OutputW-200)/2, (OutputH-150)/2), centred
    // on the output.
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
    // Input ends idleness, so the watcher must end the show, then start it again after the next
    // idle second.
    ASSERT_TRUE(Sway.Key("a"));
    ASSERT_TRUE(WaitFor([&] { return !ShowOn(); })) << "the show did not end on a key";
    EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show after the next idle spell\n"
                                                   << Trace();
    // SIGTERM must end the watcher cleanly with exit code 0.
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->WaitExit(), 0);
}

// sway honours an inhibitor of a visible window in its idle protocols.
TEST_F(WaylandWatchTest, IdleInhibitorOfAVisibleWindowKeepsTheShowOff) {
    // Started before the watcher, so the inhibitor is in place before any idle spell begins.
    TInhibitingClient player(Sway.Socket());
    ASSERT_TRUE(player.Holding()) << "the compositor took no idle inhibitor";
    auto watcher = StartWatcher();
    // Several idle spells pass without a show.
    for (int i = 0; i < 10; ++i) {
        Settle();
        ASSERT_FALSE(ShowOn()) << "a show came while a window inhibits idleness\n" << Trace();
    }
    // Killing the player removes the inhibitor, so the show must follow once the next idle spell
    // passes.
    player.Stop();
    EXPECT_TRUE(WaitFor([&] { return ShowOn(); })) << "no show once the inhibitor went\n"
                                                   << Trace();
    watcher->Signal(SIGTERM);
    EXPECT_EQ(watcher->WaitExit(), 0);
}

} // namespace
