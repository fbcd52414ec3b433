#pragma once
// A private sway compositor on the headless backend for the Wayland tests: run as a user of
// the test's own (sway refuses root), screenshots with grim, keys with wtype. The program
// under test runs as root and reaches sway by the socket's full path.
// GoogleTest before the X headers, whose macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "gfx/PngRead.h"
#include "support/TempFolder.h"
#include "support/XTestSupport.h"

#include <pwd.h>

namespace waylandtest {

namespace fs = std::filesystem;

inline constexpr const char* TestUser = "imagesaver-wl";
// sway's headless outputs, side by side in the order they were made.
inline constexpr int OutputW = 1280, OutputH = 720;

class TSway {
public:
    explicit TSway(int outputs = 1) {
        if (getuid() != 0) {
            FProblem = "needs root to run sway as a user of its own";
            return;
        }
        if (std::system("command -v sway grim wtype >/dev/null 2>&1") != 0) {
            FProblem = "sway, grim or wtype is not installed";
            return;
        }
        if (!getpwnam(TestUser) &&
            std::system(
                (std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                 TestUser + " >/dev/null 2>&1")
                    .c_str()) != 0) {
            FProblem = std::string("cannot create the user ") + TestUser + " to run sway as";
            return;
        }
        const passwd* user = getpwnam(TestUser);
        std::random_device rd;
        FDir = fs::temp_directory_path() /
               ("imagesaver-sway-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(FDir / "run");
        fs::permissions(FDir,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        chown((FDir / "run").c_str(), user->pw_uid, user->pw_gid);
        fs::permissions(FDir / "run", fs::perms::owner_all);
        // No background, bar or idle daemons: only what the test starts draws.
        std::ofstream(FDir / "config") << "# nothing\n";
        fs::permissions(FDir / "config",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        FSway = std::make_unique<xtest::TGroupProcess>(
            std::vector<std::string>{"sway", "-c", (FDir / "config").string()},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (FDir / "run").string()},
                                               {"WLR_BACKENDS", "headless"},
                                               {"WLR_RENDERER", "pixman"},
                                               {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                               {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)},
                                               {"HOME", FDir.string()}},
            user->pw_uid, user->pw_gid);
        if (!xtest::WaitFor([&] { return fs::exists(Socket()) && Run("grim - >/dev/null"); }))
            FProblem = "sway did not start on the headless backend";
    }
    ~TSway() {
        FSway.reset();
        std::error_code ec;
        if (!FDir.empty())
            fs::remove_all(FDir, ec);
    }
    TSway(const TSway&) = delete;
    TSway& operator=(const TSway&) = delete;

    // Why sway cannot run here; empty when it runs.
    const std::string& Problem() const { return FProblem; }
    std::string Socket() const { return (FDir / "run" / "wayland-1").string(); }

    // Runs a client of the compositor as root; true when it ended with 0.
    bool Run(const std::string& command) const {
        return std::system(("WAYLAND_DISPLAY=" + Socket() + " " + command).c_str()) == 0;
    }

    // The whole layout as the compositor shows it.
    gfx::Bitmap Grab() const {
        std::string png = (FDir / "grab.png").string();
        if (!Run("grim " + png))
            return {};
        return gfx::LoadPng(png, 0);
    }

    // Types with a virtual keyboard; the pause lets the client see the new keyboard before
    // the key comes (a key sent with the keyboard itself can go before the client binds it).
    bool Key(const std::string& wtypeArgs) const { return Run("wtype -s 300 " + wtypeArgs); }

    // The environment that makes the program a client of this compositor.
    std::map<std::string, std::string> Env(const xtest::TSaverFolder& saver) const {
        return {{"WAYLAND_DISPLAY", Socket()},
                {"IMAGESAVER_BACKEND", "wayland"},
                {"XDG_RUNTIME_DIR", (saver.Dir() / "run").string()},
                {"XDG_CONFIG_HOME", (saver.Dir() / "config").string()}};
    }

private:
    fs::path FDir;
    std::string FProblem;
    std::unique_ptr<xtest::TGroupProcess> FSway;
};

// A private weston on its headless backend, with its desktop shell (no layer shell there), run
// as the test's own user as well. Its debug protocol log shows what a client asks of it: weston
// has no way to inject keys into a headless seat, nor a screenshot of client content there.
class TWeston {
public:
    TWeston() {
        if (getuid() != 0) {
            FProblem = "needs root to run weston as a user of its own";
            return;
        }
        if (std::system("command -v weston weston-debug >/dev/null 2>&1") != 0) {
            FProblem = "weston is not installed";
            return;
        }
        const passwd* user = getpwnam(TestUser);
        if (!user &&
            std::system(
                (std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                 TestUser + " >/dev/null 2>&1")
                    .c_str()) == 0)
            user = getpwnam(TestUser);
        if (!user) {
            FProblem = std::string("cannot create the user ") + TestUser + " to run weston as";
            return;
        }
        std::random_device rd;
        FDir = fs::temp_directory_path() /
               ("imagesaver-weston-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(FDir / "run");
        fs::permissions(FDir,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        chown((FDir / "run").c_str(), user->pw_uid, user->pw_gid);
        fs::permissions(FDir / "run", fs::perms::owner_all);
        FWeston = std::make_unique<xtest::TGroupProcess>(
            std::vector<std::string>{"weston", "--backend=headless-backend.so", "--use-pixman",
                                     "--socket=wayland-1", "--width=1024", "--height=768",
                                     "--idle-time=0", "--debug"},
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (FDir / "run").string()},
                                               {"HOME", FDir.string()}},
            user->pw_uid, user->pw_gid);
        if (!xtest::WaitFor([&] { return fs::exists(Socket()); })) {
            FProblem = "weston did not start on the headless backend";
            return;
        }
        FLog = std::make_unique<xtest::TProcess>(
            std::vector<std::string>{"sh", "-c", "exec weston-debug proto >\"$0\" 2>&1",
                                     (FDir / "proto.log").string()},
            std::map<std::string, std::string>{{"WAYLAND_DISPLAY", Socket()}});
    }
    ~TWeston() {
        FLog.reset();
        FWeston.reset();
        std::error_code ec;
        if (!FDir.empty())
            fs::remove_all(FDir, ec);
    }
    TWeston(const TWeston&) = delete;
    TWeston& operator=(const TWeston&) = delete;

    const std::string& Problem() const { return FProblem; }
    std::string Socket() const { return (FDir / "run" / "wayland-1").string(); }
    // The compositor's log of every client's requests and events so far.
    std::string ProtocolLog() const { return testsupport::ReadFile((FDir / "proto.log").string()); }
    void Kill() { FWeston.reset(); }

private:
    fs::path FDir;
    std::string FProblem;
    std::unique_ptr<xtest::TGroupProcess> FWeston;
    std::unique_ptr<xtest::TProcess> FLog;
};

} // namespace waylandtest
