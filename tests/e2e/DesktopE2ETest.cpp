// The real program on desktops as users have them: under a window manager with a panel, under
// the real xscreensaver daemon, and when the desktop is taken away under it (the process
// killed, the X server gone, the window destroyed).
#include "support/OnePictureShow.h"

#include <X11/Xatom.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sstream>

using namespace xtest;

namespace {

// The show of one picture with a home folder of its own, which the desktop's programs write to.
class TDesktopFixture : public TOnePictureShow {
protected:
    void SetUp() override {
        TOnePictureShow::SetUp();
        WriteSettings("");
        fs::create_directories(Saver.Dir() / "home");
    }

    std::map<std::string, std::string> Env() const override {
        auto env = Saver.Env(X);
        env["HOME"] = (Saver.Dir() / "home").string();
        env["NO_AT_BRIDGE"] = "1";
        return env;
    }
};

// --- Under a window manager with a panel ---------------------------------------------------

struct TWindowManager {
    const char* Name;
    std::vector<std::string> Command;
};

const TWindowManager Openbox{"openbox", {"openbox"}};
// xfwm4 reads its settings over the session bus.
const TWindowManager Xfwm4{"xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}};

// The top-level window whose WM_CLASS is the given one, and its place on the screen.
bool FindTopLevel(Display* d, const char* wmClass, gfx::Rect& rect) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        // The window manager may have put the client inside a frame: look one level down too.
        std::vector<Window> candidates{children[i]};
        Window r2, p2, *inner = nullptr;
        unsigned innerCount = 0;
        if (XQueryTree(d, children[i], &r2, &p2, &inner, &innerCount)) {
            candidates.insert(candidates.end(), inner, inner + innerCount);
            if (inner)
                XFree(inner);
        }
        for (Window w : candidates) {
            XClassHint hint{};
            if (!XGetClassHint(d, w, &hint))
                continue;
            found = hint.res_name && std::string(hint.res_name) == wmClass;
            XFree(hint.res_name);
            XFree(hint.res_class);
            XWindowAttributes a;
            if (found && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
                rect = {x, y, x + a.width, y + a.height};
                break;
            }
            found = false;
        }
    }
    if (children)
        XFree(children);
    return found;
}

bool WindowManagerRuns(Display* d) {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool runs = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success &&
                count == 1;
    if (data)
        XFree(data);
    return runs;
}

bool AnyLightPixel(const gfx::Bitmap& screen, const gfx::Rect& area) {
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (gfx::GetRValue(screen.Pixel(x, y)) > 128)
                return true;
    return false;
}

class TWmFixture : public TDesktopFixture {
protected:
    // Starts the window manager and the panel; false when the window manager cannot run here.
    bool StartDesktop(const TWindowManager& wm) {
        Wm = std::make_unique<TGroupProcess>(wm.Command, Env());
        if (!WaitFor([&] { return WindowManagerRuns(X.Dpy()); }, 10000))
            return false;
        Panel = std::make_unique<TGroupProcess>(std::vector<std::string>{"tint2"}, Env());
        EXPECT_TRUE(WaitFor([&] {
            return FindTopLevel(X.Dpy(), "tint2", PanelRect) &&
                   AnyLightPixel(X.Grab(), PanelRect.Intersect({0, 0, ScreenW, ScreenH}));
        })) << "the panel never showed";
        return true;
    }

    std::unique_ptr<TGroupProcess> Wm, Panel;
    gfx::Rect PanelRect;
};

struct TExitRow {
    const char* Name;
    const char* Settings;
    std::vector<const char*> Ignored;
    const char* Ends;
};

struct TWmExitCase {
    const TWindowManager* Wm;
    TExitRow Row;
};

void PrintTo(const TWmExitCase& c, std::ostream* os) {
    *os << c.Wm->Name << "_" << c.Row.Name;
}

class E2EWindowManagerExitTest : public TWmFixture,
                                 public ::testing::WithParamInterface<TWmExitCase> {};

TEST_P(E2EWindowManagerExitTest, KeysAndClicksEndTheShowAsTheirSettingsSay) {
    const TWmExitCase& c = GetParam();
    if (!StartDesktop(*c.Wm))
        GTEST_SKIP() << c.Wm->Name << " does not start on this machine's X server";
    WriteSettings(c.Row.Settings);
    auto show = StartShow();
    for (const char* input : c.Row.Ignored) {
        X.XDo(input);
        Settle();
        ASSERT_TRUE(show->Running()) << "ended on: " << input;
    }
    X.XDo(c.Row.Ends);
    EXPECT_EQ(show->WaitExit(), 0) << "did not end on: " << c.Row.Ends;
}

const TExitRow WmRows[] = {
    {"AnyKey", "", {"click 2"}, "key a"},
    {"ShiftAlone", "", {}, "key Shift_L"},
    {"LeftClick", "", {}, "click 1"},
    {"RightClick", "", {}, "click 3"},
    {"EscapeOnly", "OnlyEscKeyExit=1", {"key a", "key Return", "click 1", "click 3"}, "key Escape"},
    {"AltEscape", "OnlyEscKeyExit=1", {"key alt+a", "key alt+Tab"}, "key alt+Escape"},
    {"KeysOffLeavesClicks", "KeyboardPress=0", {"key a", "key alt+Escape"}, "click 1"},
    {"ClicksOffLeavesKeys", "MousePress=0", {"click 1", "click 3"}, "key Control_L"},
};

std::vector<TWmExitCase> WmCases() {
    std::vector<TWmExitCase> cases;
    for (const TWindowManager* wm : {&Openbox, &Xfwm4})
        for (const TExitRow& row : WmRows)
            cases.push_back({wm, row});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, E2EWindowManagerExitTest, ::testing::ValuesIn(WmCases()),
                         [](const auto& test) {
                             return std::string(test.param.Wm->Name) + "_" + test.param.Row.Name;
                         });

class E2EWindowManagerTest : public TWmFixture,
                             public ::testing::WithParamInterface<const TWindowManager*> {};

// The show covers everything, the panel included; its keys never reach the window that had
// the focus, and that window has it again afterwards.
TEST_P(E2EWindowManagerTest, CoversThePanelAndKeepsKeysFromTheWindowBelow) {
    if (!StartDesktop(*GetParam()))
        GTEST_SKIP() << GetParam()->Name << " does not start on this machine's X server";
    Window below = XCreateSimpleWindow(X.Dpy(), X.Root(), 100, 100, 300, 200, 0, 0, 0xFFFFFF);
    XSelectInput(X.Dpy(), below, KeyPressMask | FocusChangeMask);
    XMapWindow(X.Dpy(), below);
    XSync(X.Dpy(), False);
    ASSERT_TRUE(WaitFor([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(X.Dpy(), below, &a) && a.map_state == IsViewable;
    }));
    ASSERT_TRUE(WaitFor([&] {
        Window focus;
        int revert;
        XGetInputFocus(X.Dpy(), &focus, &revert);
        if (focus != below)
            XSetInputFocus(X.Dpy(), below, RevertToParent, CurrentTime);
        return focus == below;
    }));

    auto show = StartShow();
    int left = (ScreenW - Picture.Width()) / 2, top = (ScreenH - Picture.Height()) / 2;
    gfx::Rect picture{left, top, left + Picture.Width(), top + Picture.Height()};
    gfx::Bitmap screen;
    int lit = 0;
    // The window manager restacks on its own time once the show is active.
    WaitFor(
        [&] {
            screen = X.Grab();
            lit = 0;
            for (int y = 0; y < ScreenH; ++y)
                for (int x = 0; x < ScreenW; ++x)
                    if (!picture.Contains(x, y) && screen.Pixel(x, y) != 0)
                        ++lit;
            return lit == 0;
        },
        5000);
    EXPECT_EQ(lit, 0) << "pixels outside the picture not covered (panel at " << PanelRect.Left
                      << "," << PanelRect.Top << ")";
    if (lit != 0 && std::getenv("IMAGESAVER_TEST_SHOTS"))
        gfx::SaveBmp(screen, std::string(std::getenv("IMAGESAVER_TEST_SHOTS")) + "/" +
                                 GetParam()->Name + ".bmp");

    X.XDo("key a");
    ASSERT_EQ(show->WaitExit(), 0);
    XSync(X.Dpy(), False);
    bool keyBelow = false;
    while (XPending(X.Dpy())) {
        XEvent e;
        XNextEvent(X.Dpy(), &e);
        keyBelow = keyBelow || (e.type == KeyPress && e.xkey.window == below);
    }
    EXPECT_FALSE(keyBelow) << "the key that ended the show reached the window below";
}

// Another client holds the keyboard and the pointer as the show starts (a menu held open): the
// show takes them as soon as they are free.
TEST_P(E2EWindowManagerTest, TakesTheInputOnceAnotherClientLetsGo) {
    if (!StartDesktop(*GetParam()))
        GTEST_SKIP() << GetParam()->Name << " does not start on this machine's X server";
    ASSERT_EQ(XGrabKeyboard(X.Dpy(), X.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    ASSERT_EQ(XGrabPointer(X.Dpy(), X.Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XSync(X.Dpy(), False);
    auto show = StartShow();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XUngrabKeyboard(X.Dpy(), CurrentTime);
    XUngrabPointer(X.Dpy(), CurrentTime);
    XSync(X.Dpy(), False);
    Settle();
    ASSERT_TRUE(show->Running());
    X.XDo("key a");
    EXPECT_EQ(show->WaitExit(), 0) << "the key after the other grab ended did not end the show";
}

INSTANTIATE_TEST_SUITE_P(Desktops, E2EWindowManagerTest, ::testing::Values(&Openbox, &Xfwm4),
                         [](const auto& test) { return std::string(test.param->Name); });

// --- Leaving the desktop as it was ------------------------------------------------------------

using E2ELeavesNothingTest = TDesktopFixture;

int SaverTimeout(Display* d) {
    int timeout = -1, interval, blanking, exposures;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    return timeout;
}

bool ServerBlanked(Display* d) {
    XScreenSaverInfo info{};
    return XScreenSaverQueryInfo(d, DefaultRootWindow(d), &info) && info.state == ScreenSaverOn;
}

// The server's own saver never blanks a running show, no setting of the user's is touched to
// get there, and a show killed outright leaves the server blanking as before.
// The power-saving state as the user set it; empty where the server has none (Xvfb).
std::string PowerSettings(Display* d) {
    int eventBase = 0, errorBase = 0;
    if (!DPMSQueryExtension(d, &eventBase, &errorBase) || !DPMSCapable(d))
        return "";
    CARD16 level = 0, standby = 0, suspend = 0, off = 0;
    BOOL on = False;
    DPMSInfo(d, &level, &on);
    DPMSGetTimeouts(d, &standby, &suspend, &off);
    return std::to_string(on) + " " + std::to_string(standby) + " " + std::to_string(suspend) +
           " " + std::to_string(off);
}

TEST_F(E2ELeavesNothingTest, KilledShowLeavesTheServersSaverAsItWas) {
    XSetScreenSaver(X.Dpy(), 1, 30, PreferBlanking, AllowExposures);
    XSync(X.Dpy(), False);
    const std::string power = PowerSettings(X.Dpy());
    auto show = StartShow();
    EXPECT_EQ(SaverTimeout(X.Dpy()), 1);
    // Three times the timeout without input: still the show.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_FALSE(ServerBlanked(X.Dpy()));
    EXPECT_TRUE(PictureCentred());
    EXPECT_EQ(PowerSettings(X.Dpy()), power);
    show->Signal(SIGKILL);
    ASSERT_EQ(show->WaitExit(), 128 + SIGKILL);
    EXPECT_EQ(SaverTimeout(X.Dpy()), 1);
    EXPECT_EQ(PowerSettings(X.Dpy()), power);
    EXPECT_TRUE(WaitFor([&] { return ServerBlanked(X.Dpy()); }, 5000))
        << "the server's saver stays off after the show was killed";
    XForceScreenSaver(X.Dpy(), ScreenSaverReset);
    XSync(X.Dpy(), False);
}

// SIGTERM and SIGINT end a show like a key: cursor back, no password asked, code 0.
TEST_F(E2ELeavesNothingTest, TerminationSignalsEndTheShowCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        ASSERT_TRUE(X.CursorShows());
        auto show = StartShow();
        ASSERT_TRUE(WaitFor([&] { return !X.CursorShows(); }));
        show->Signal(sig);
        EXPECT_EQ(show->WaitExit(), 0) << strsignal(sig);
        EXPECT_TRUE(X.CursorShows()) << strsignal(sig);
    }
}

// The process ends on its own, quickly and with code 0, when the desktop goes away under it.
TEST_F(E2ELeavesNothingTest, ShowPreviewAndHackEndWhenTheirWindowOrServerGoes) {
    auto timed = [](TProcess& p) {
        auto begin = std::chrono::steady_clock::now();
        auto code = p.WaitExit(5000);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - begin)
                      .count();
        std::printf("ended %lld ms after its desktop went\n", static_cast<long long>(ms));
        return code;
    };
    // The show's own window destroyed by another client.
    {
        auto show = StartShow();
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(X.Dpy(), X.Root(), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(X.Dpy(), children[i], &a) && a.map_state == IsViewable &&
                a.width == ScreenW && a.height == ScreenH)
                XDestroyWindow(X.Dpy(), children[i]);
        }
        if (children)
            XFree(children);
        XSync(X.Dpy(), False);
        EXPECT_EQ(timed(*show), 0) << "show, window destroyed";
        EXPECT_TRUE(X.CursorShows());
    }
    // The server killed under a preview and a hack (both at once: the hack is not held off by
    // the single-instance guard), and under a show on a server of its own.
    Window parent = X.MakeWindow(0, 0, 320, 240);
    std::ostringstream hex;
    hex << "0x" << std::hex << parent;
    auto preview = Start({"/p", std::to_string(parent)});
    auto hack = Start({"--window-id", hex.str()});
    ASSERT_TRUE(WaitFor([&] { return preview->Running() && hack->Running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(preview->Running() && hack->Running());
    X.Kill();
    EXPECT_EQ(timed(*preview), 0) << "preview, server gone";
    EXPECT_EQ(timed(*hack), 0) << "hack, server gone";

    TXvfb other(ScreenW, ScreenH);
    TProcess show({Saver.Program(), "/s"}, Saver.Env(other));
    ASSERT_TRUE(WaitFor([&] {
        return Shows(other.Grab(), Picture, (ScreenW - Picture.Width()) / 2,
                     (ScreenH - Picture.Height()) / 2);
    }));
    other.Kill();
    EXPECT_EQ(timed(show), 0) << "show, server gone";
}

// --- Under the real xscreensaver ----------------------------------------------------------------

// The daemon refuses to run as root: it runs as the unprivileged "nobody" with a home folder
// of its own in the saver's folder.
TEST_F(E2ELeavesNothingTest, XscreensaverRunsTheHackAndEndsIt) {
    if (access("/usr/bin/xscreensaver", X_OK) != 0)
        GTEST_SKIP() << "xscreensaver is not installed";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || getuid() != 0)
        GTEST_SKIP() << "needs root to run the daemon as the unprivileged user nobody";
    fs::path home = Saver.Dir() / "xss-home";
    fs::create_directories(home);
    std::ofstream(home / ".xscreensaver")
        << "mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
           "timeout: 0:30:00\ndpmsEnabled: False\n"
           "programs: " +
               Saver.Program() + " --root \\n\n";
    for (const auto& entry : fs::recursive_directory_iterator(Saver.Dir()))
        chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    chown(Saver.Dir().c_str(), nobody->pw_uid, nobody->pw_gid);
    auto env = Env();
    env["HOME"] = home.string();
    env["USER"] = env["LOGNAME"] = "nobody";
    TGroupProcess daemon({"xscreensaver", "-no-splash"}, env, nobody->pw_uid, nobody->pw_gid);
    auto command = [&](const char* what) {
        TGroupProcess c({"xscreensaver-command", what}, env, nobody->pw_uid, nobody->pw_gid);
        c.Wait();
    };
    // The daemon is ready once it answers.
    ASSERT_TRUE(WaitFor([&] {
        std::string cmd = "DISPLAY=" + X.Name() + " xscreensaver-command -time >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    })) << "the xscreensaver daemon did not start";

    auto hackPids = [&] {
        std::vector<pid_t> pids;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code ec;
            fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
            if (!ec && exe == Saver.Program()) {
                std::ifstream stat(entry.path() / "stat");
                std::string pid, name, state;
                stat >> pid >> name >> state;
                if (state != "Z")
                    pids.push_back(pid_t(std::stoi(pid)));
            }
        }
        return pids;
    };
    command("-activate");
    ASSERT_TRUE(WaitFor([&] { return hackPids().size() == 1; })) << "the hack never started";
    // Started by the daemon, with the two-dash spelling of its option.
    std::ifstream cmdline("/proc/" + std::to_string(hackPids().front()) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), {});
    EXPECT_NE(args.find(std::string("--root\0", 7)), std::string::npos) << args;
    std::ifstream status("/proc/" + std::to_string(hackPids().front()) + "/status");
    std::string statusText((std::istreambuf_iterator<char>(status)), {});
    EXPECT_NE(statusText.find("Uid:\t" + std::to_string(nobody->pw_uid)), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return PictureCentred(); })) << "the hack did not draw the picture";
    command("-deactivate");
    EXPECT_TRUE(WaitFor([&] { return hackPids().empty(); })) << "deactivating left the hack";
}

} // namespace
