#pragma once
// What the window tests need around the real program: a private Xvfb server, the program
// started as a child process with its own settings folder, screen reads and input through
// xdotool. Header only, shared by the show and end-to-end tests.

#include "gfx/Bitmap.h"
#include "gfx/Codecs.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

namespace fs = std::filesystem;

// Waits for a condition that the program under test brings about on its own time. The cap
// only keeps a broken run from hanging the suite; it is generous and never the point of a
// test.
inline bool WaitFor(const std::function<bool()>& done, int capMs = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Time for the program to take in input it was sent, before a test checks that the input
// did NOT end it. Only makes a slow machine pass such a check more easily, never fail it.
inline void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// A child process; killed when the object goes while it still runs.
class TProcess {
public:
    TProcess() = default;
    TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& workDir = {}) {
        Start(argv, env, workDir);
    }
    ~TProcess() {
        if (Running()) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    void Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& workDir = {}) {
        FPid = fork();
        if (FPid < 0)
            throw std::runtime_error("fork failed");
        if (FPid == 0) {
            // A test that dies takes its program along.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (const auto& [k, v] : env)
                setenv(k.c_str(), v.c_str(), 1);
            if (!workDir.empty() && chdir(workDir.c_str()) != 0)
                _exit(126);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }

    pid_t Pid() const { return FPid; }

    bool Running() {
        if (FPid <= 0 || FExit)
            return false;
        int status = 0;
        pid_t r = waitpid(FPid, &status, WNOHANG);
        if (r == FPid) {
            FExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return r == 0;
    }

    // The exit code (128 + signal when killed); none while it still runs after the cap.
    std::optional<int> WaitExit(int capMs = 15000) {
        WaitFor([&] { return !Running(); }, capMs);
        return FExit;
    }

    void Signal(int sig) {
        if (Running())
            kill(FPid, sig);
    }

private:
    pid_t FPid = -1;
    std::optional<int> FExit;
};

// A private X server: Xvfb picks a free display number itself and says which.
class TXvfb {
public:
    explicit TXvfb(int width = 1024, int height = 768) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
        FPid = fork();
        if (FPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives its test program
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not start");
        FName = ":" + number;
        FDisplay = XOpenDisplay(FName.c_str());
        if (!FDisplay)
            throw std::runtime_error("cannot open " + FName);
    }
    ~TXvfb() {
        if (FDisplay)
            XCloseDisplay(FDisplay);
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // Takes the server away as a crash would, under whatever runs on it. The test's own
    // connection is closed first: nothing of the test may touch the server afterwards.
    void Kill() {
        if (FDisplay)
            XCloseDisplay(FDisplay);
        FDisplay = nullptr;
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

    const std::string& Name() const { return FName; }
    Display* Dpy() const { return FDisplay; }
    Window Root() const { return DefaultRootWindow(FDisplay); }

    // The pixels of a window (the root: the whole screen) as a 24-bit bitmap.
    gfx::Bitmap Grab(Window w = 0) const {
        if (w == 0)
            w = Root();
        XWindowAttributes a;
        if (!XGetWindowAttributes(FDisplay, w, &a))
            return {};
        XImage* img =
            XGetImage(FDisplay, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!img)
            return {};
        gfx::Bitmap b(a.width, a.height);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                unsigned long p = XGetPixel(img, x, y);
                b.SetPixel(x, y, gfx::RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)));
            }
        XDestroyImage(img);
        return b;
    }

    // One pixel of the screen.
    gfx::TColor PixelAt(int x, int y) const {
        XImage* img = XGetImage(FDisplay, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 0;
        unsigned long p = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        return gfx::RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
    }

    // True when the pointer shows a cursor with any visible pixel.
    bool CursorShows() const {
        XFixesCursorImage* c = XFixesGetCursorImage(FDisplay);
        if (!c)
            return false;
        bool visible = false;
        for (int i = 0; i < c->width * c->height; ++i)
            visible = visible || (c->pixels[i] >> 24) != 0;
        XFree(c);
        return visible;
    }

    // Runs xdotool against this server (key, mousemove, click, ...).
    void XDo(const std::string& args) const {
        std::string cmd = "DISPLAY=" + FName + " xdotool " + args + " >/dev/null 2>&1";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }

    // A plain mapped top-level window of the test's own, black.
    Window MakeWindow(int x, int y, int w, int h) const {
        Window win = XCreateSimpleWindow(FDisplay, Root(), x, y, unsigned(w), unsigned(h), 0, 0, 0);
        XMapWindow(FDisplay, win);
        XSync(FDisplay, False);
        return win;
    }

private:
    pid_t FPid = -1;
    std::string FName;
    Display* FDisplay = nullptr;
};

// A helper program of the desktop (window manager, panel, daemon) in a process group of its
// own, so that whatever it starts goes with it; run as the given user when uid is not 0 (the
// xscreensaver daemon refuses root).
class TGroupProcess {
public:
    TGroupProcess(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& env, uid_t uid = 0, gid_t gid = 0) {
        FPid = fork();
        if (FPid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (const auto& [k, v] : env)
                setenv(k.c_str(), v.c_str(), 1);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(126);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (FPid > 0)
            setpgid(FPid, FPid);
    }
    ~TGroupProcess() {
        if (FPid > 0) {
            kill(-FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    TGroupProcess(const TGroupProcess&) = delete;
    TGroupProcess& operator=(const TGroupProcess&) = delete;

    bool Running() { return FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == 0; }
    // Waits for a short-lived command to end.
    void Wait() {
        WaitFor([&] { return !Running(); }, 5000);
    }

private:
    pid_t FPid = -1;
};

// One server for a whole test program that shows windows itself: the window layer opens its
// display once per process, so every test of the program must use this one.
inline TXvfb& SharedServer() {
    static TXvfb server(320, 240);
    setenv("DISPLAY", server.Name().c_str(), 1);
    return server;
}

// The first window below w (w included) with the given name; 0 when there is none.
inline Window FindNamedWindow(Display* d, Window w, const std::string& name) {
    char* n = nullptr;
    if (XFetchName(d, w, &n) && n) {
        bool same = name == n;
        XFree(n);
        if (same)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = FindNamedWindow(d, children[i], name);
    if (children)
        XFree(children);
    return found;
}

// True when the area of the screen shows the picture pixel for pixel.
inline bool Shows(const gfx::Bitmap& screen, const gfx::Bitmap& picture, int left, int top) {
    if (screen.Width() < left + picture.Width() || screen.Height() < top + picture.Height())
        return false;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (screen.Pixel(left + x, top + y) != picture.Pixel(x, y))
                return false;
    return true;
}

// True when the picture shows pixel for pixel somewhere inside the area of the screen (where
// exactly depends on margins the picture control adds).
inline bool ShowsWithin(const gfx::Bitmap& screen, const gfx::Bitmap& picture,
                        const gfx::Rect& area) {
    for (int y = area.Top; y + picture.Height() <= area.Bottom; ++y)
        for (int x = area.Left; x + picture.Width() <= area.Right; ++x)
            if (screen.Pixel(x, y) == picture.Pixel(0, 0) && Shows(screen, picture, x, y))
                return true;
    return false;
}

// A saver of its own for one test: the program copied into a fresh folder (the settings file
// lies beside the program), with private lock and configuration folders.
class TSaverFolder {
public:
    TSaverFolder() {
        std::random_device rd;
        FDir = fs::temp_directory_path() /
               ("imagesaver-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(FDir / "run");
        fs::create_directories(FDir / "config");
        fs::copy_file(IMAGESAVER_BINARY, Program());
    }
    ~TSaverFolder() {
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }
    TSaverFolder(const TSaverFolder&) = delete;
    TSaverFolder& operator=(const TSaverFolder&) = delete;

    fs::path Dir() const { return FDir; }
    std::string Program() const { return (FDir / "imagesaver").string(); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // Writes the settings file: the given sections' lines verbatim.
    void WriteSettings(const std::string& text) const {
        std::ofstream(FDir / "imagesaver.002") << text;
    }
    void WriteRegistry(const std::string& text) const {
        fs::create_directories(FDir / "config" / "imagesaver");
        std::ofstream(FDir / "config" / "imagesaver" / "registry.ini") << text;
    }

    std::map<std::string, std::string> Env(const TXvfb& x) const {
        return {{"DISPLAY", x.Name()},
                {"XDG_RUNTIME_DIR", (FDir / "run").string()},
                {"XDG_CONFIG_HOME", (FDir / "config").string()}};
    }

private:
    fs::path FDir;
};

// The lines of a "Transitions" section that leave only the given effects enabled.
inline std::string OnlyEffects(const std::vector<int>& keep) {
    std::string s = "[Transitions]\n";
    for (int e = 1; e < 128; ++e)
        if (std::find(keep.begin(), keep.end(), e) == keep.end())
            s += std::to_string(e * 3) + "=0\n";
    return s;
}

} // namespace xtest
