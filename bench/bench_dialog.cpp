// From starting the program in its settings role to the settings dialog's first complete
// paint, under a private Xvfb server: the sample saver's settings and readme, the dialog
// found on the screen and polled until every pixel of it matches the finished dialog. Target:
// under 300 ms. Measured in the same run for comparison: the same program through the same
// start-up (instance lock, settings and media lists) in a role that opens no window ("/a" with
// no usable window id), the floor any start-up pays.

#include <benchmark/benchmark.h>

#include "support/XTestSupport.h"

#include <string>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace xtest;

namespace {

constexpr int DialogW = 442, DialogH = 342;

Window FindDialog(Display* d) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::string(name) == "Image Saver Setting" &&
                XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The dialog's pixels, or an empty bitmap while it is not on screen.
gfx::Bitmap GrabDialog(TXvfb& x) {
    Window w = FindDialog(x.Dpy());
    if (!w)
        return {};
    return x.Grab(w);
}

bool Same(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.Stride()) != 0)
            return false;
    return true;
}

struct TSetup {
    TXvfb X{1024, 768};
    TSaverFolder Saver;
    gfx::Bitmap Finished;

    TSetup() {
        fs::copy_file(std::string(IMAGESAVER_SOURCE_DIR) + "/data/Sample.002",
                      Saver.Path("imagesaver.002"));
        Saver.WriteRegistry(
            "[Software\\Tarnwick\\SkivoPro]\n@=" + std::string(IMAGESAVER_SOURCE_DIR) + "/data\n");
        // The finished dialog, once it has settled.
        TProcess p({Saver.Program(), "/c"}, Saver.Env(X));
        WaitFor([&] { return GrabDialog(X).Width() == DialogW; });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Finished = GrabDialog(X);
    }
};

TSetup& Setup() {
    static TSetup setup;
    return setup;
}

void BM_DialogFirstFullPaint(benchmark::State& state) {
    TSetup& s = Setup();
    if (s.Finished.Width() != DialogW || s.Finished.Height() != DialogH) {
        state.SkipWithError("the dialog never showed");
        return;
    }
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        TProcess p({s.Saver.Program(), "/c"}, s.Saver.Env(s.X));
        // Polled closely: each look at the screen takes a few milliseconds itself.
        bool shown = false;
        auto end = begin;
        while (!shown && end - begin < std::chrono::seconds(10)) {
            shown = Same(GrabDialog(s.X), s.Finished);
            end = std::chrono::steady_clock::now();
            if (!shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!shown) {
            state.SkipWithError("the dialog never matched its finished look");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        p.Signal(SIGKILL);
        p.WaitExit();
    }
}
BENCHMARK(BM_DialogFirstFullPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ProgramStartWithoutWindow(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        TProcess p({s.Saver.Program(), "/a", "none"}, s.Saver.Env(s.X));
        p.WaitExit();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}
BENCHMARK(BM_ProgramStartWithoutWindow)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
