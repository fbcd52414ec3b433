// Frames per second a full-screen cross-fade (118, Step 10, Delay 1 ms) puts on screen at
// 1920 x 1080 and 3840 x 2160, as a Wayland client of sway on its headless backend, beside
// the same figure under Xvfb in the same run. Each figure comes from a run of this program of
// its own (the window layer picks its side once per process), made with:
//
//   build/bench/bench_present_wayland            (as root: sway runs as the user
//                                                 imagesaver-wl, made if missing)
//
// sway paces a client by frame callbacks at its output's refresh (60 Hz here); Xvfb paces
// nothing, so the X figure is the show's own limit. Wall-clock figures of a shared machine:
// each is the median of several transitions. Beside each, this process's processor time (every
// thread) per frame put on screen over the same transitions: frames drawn but never sent, which
// a compositor's pacing can make, count against it.

#include "BenchSupport.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "platform/ui/Application.h"
#include "show/ShowForm.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Sizes[][2] = {{1920, 1080}, {3840, 2160}};
constexpr const char* SwayUser = "imagesaver-wl";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// In the child: a full-screen form cross-fading between two pictures of its size; prints the
// median frames per second.
int Measure() {
    platform::SetMainThread();
    if (!platform::ui::TApplication::Initialize())
        return 1;
    show::TShowForm form;
    form.BorderStyle = platform::ui::bsNone;
    form.WindowState = platform::ui::wsMaximized;
    form.Show();
    if (!form.Visible())
        return 1;
    const int w = form.ClientWidth(), h = form.ClientHeight();
    gfx::Bitmap pictures[2] = {bench::SyntheticPhoto(w, h, 1), bench::SyntheticPhoto(w, h, 2)};
    pic::TSkivoscreen viewer;
    viewer.Align = pic::alClient;
    viewer.SetAutoSize(false);
    viewer.Color = 0;
    viewer.Style = 118;
    viewer.SetStep(10);
    viewer.Delay = 1;
    form.InsertControl(&viewer);
    const auto settle = Clock::now();
    while (Seconds(settle) < 0.4)
        platform::WaitForMessages(1);
    std::vector<double> fps;
    double cpuMs = 0;
    uint64_t frames = 0;
    for (int i = 0; i < 16; ++i) {
        viewer.Picture().SetBitmap(pictures[i % 2]);
        const uint64_t before = form.PresentedFrames();
        const double cpu0 = ProcessCpuMs();
        const auto t0 = Clock::now();
        viewer.StartTransition();
        while (viewer.Running())
            platform::WaitForMessages(1);
        if (i > 0) { // the first makes the storage every later one reuses
            fps.push_back(double(form.PresentedFrames() - before) / Seconds(t0));
            cpuMs += ProcessCpuMs() - cpu0;
            frames += form.PresentedFrames() - before;
        }
    }
    form.RemoveControl(&viewer);
    std::printf("%d %d %.1f %.2f\n", w, h, bench::Median(fps),
                cpuMs / double(std::max<uint64_t>(frames, 1)));
    return 0;
}

std::string RunChild(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    return out;
}

std::string Figure(const std::string& childOutput, int w, int h) {
    int cw = 0, ch = 0;
    double fps = 0, cpuMs = 0;
    if (std::sscanf(childOutput.c_str(), "%d %d %lf %lf", &cw, &ch, &fps, &cpuMs) != 4)
        return "did not run";
    if (cw != w || ch != h)
        return "ran at " + std::to_string(cw) + " x " + std::to_string(ch) + ", not measured";
    char text[96];
    std::snprintf(text, sizeof text, "%.1f frames per second (%.2f ms processor time a frame)", fps,
                  cpuMs);
    return text;
}

std::string UnderXvfb(const std::string& self, int w, int h) {
    return RunChild("env -u WAYLAND_DISPLAY IMAGESAVER_BACKEND=x11 xvfb-run -a -s '-screen 0 " +
                    std::to_string(w) + "x" + std::to_string(h) + "x24 -nolisten tcp' " + self +
                    " --measure 2>/dev/null");
}

std::string UnderSway(const std::string& self, int w, int h, std::string& why) {
    if (getuid() != 0) {
        why = "needs root to run sway as the user " + std::string(SwayUser);
        return {};
    }
    if (!getpwnam(SwayUser))
        std::system((std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") +
                     SwayUser + " >/dev/null 2>&1")
                        .c_str());
    const passwd* user = getpwnam(SwayUser);
    if (!user) {
        why = "cannot create the user " + std::string(SwayUser);
        return {};
    }
    const fs::path dir = fs::temp_directory_path() / ("bench_sway_" + std::to_string(getpid()));
    fs::create_directories(dir / "run");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    chown((dir / "run").c_str(), user->pw_uid, user->pw_gid);
    fs::permissions(dir / "run", fs::perms::owner_all);
    std::ofstream(dir / "config") << "output * mode --custom " << w << "x" << h << "@60Hz\n";
    fs::permissions(dir / "config", fs::perms::owner_read | fs::perms::others_read);
    const std::string pid =
        RunChild("setpriv --reuid " + std::to_string(user->pw_uid) + " --regid " +
                 std::to_string(user->pw_gid) +
                 " --clear-groups env XDG_RUNTIME_DIR=" + (dir / "run").string() +
                 " WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "
                 "WLR_HEADLESS_OUTPUTS=1 HOME=" +
                 dir.string() + " sway -c " + (dir / "config").string() +
                 " >/dev/null 2>&1 </dev/null & echo $!");
    const std::string socket = (dir / "run" / "wayland-1").string();
    for (int i = 0; i < 100 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string out;
    if (fs::exists(socket))
        out = RunChild("env -u DISPLAY WAYLAND_DISPLAY=" + socket + " IMAGESAVER_BACKEND=wayland " +
                       self + " --measure 2>/dev/null");
    else
        why = "sway did not start on the headless backend";
    if (int p = std::atoi(pid.c_str()); p > 0)
        kill(p, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::error_code ec;
    fs::remove_all(dir, ec);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--measure")
        return Measure();
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::printf("cross-fade 118, Step 10, Delay 1: frames per second put on screen from each "
                "transition's start (median of 15 transitions; target 60), and this process's "
                "processor time per frame put on screen\n");
    for (const auto& size : Sizes) {
        const int w = size[0], h = size[1];
        std::string why;
        const std::string sway = UnderSway(self, w, h, why);
        std::printf("  %d x %d: Wayland (sway, headless, 60 Hz) %s; X11 (Xvfb) %s\n", w, h,
                    why.empty() ? Figure(sway, w, h).c_str() : ("skipped, " + why).c_str(),
                    Figure(UnderXvfb(self, w, h), w, h).c_str());
    }
    return 0;
}
