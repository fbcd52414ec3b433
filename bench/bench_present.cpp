// Frames per second actually put on screen during a full-frame effect (the cross-fade, 118)
// at 1920 x 1080, with the show's fastest speed (Step 10, Delay 1 ms): the picture control in
// a real window, paced by its animation thread, presented through the window layer. Needs an
// X display at least that large, for instance:
//
//   xvfb-run -s "-screen 0 1920x1080x24" build/bench/bench_present
//
// Also measured in the same run: presenting one whole frame alone, and copying one frame's
// bytes (memcpy), which the present cost is given against.

#include "BenchSupport.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "platform/ui/Application.h"
#include "show/ShowForm.h"

#include <FL/Fl.H>
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;

gfx::Bitmap Photo(uint32_t seed) {
    return bench::SyntheticPhoto(W, H, seed);
}

// A borderless window covering the 1920 x 1080 area with one control in it, as in a show.
struct TScene {
    show::TShowForm Form;
    pic::TSkivoscreen Viewer;
    gfx::Bitmap Pictures[2] = {Photo(1), Photo(2)};
    int Next = 0;

    TScene() {
        Form.BorderStyle = platform::ui::bsNone;
        Form.Left = Form.Top = 0;
        Form.Width = W;
        Form.Height = H;
        Viewer.Align = pic::alClient;
        Viewer.SetAutoSize(false);
        Viewer.Color = 0;
        Viewer.Style = 118;
        Viewer.SetStep(10);
        Viewer.Delay = 1;
        Form.Show();
        Form.InsertControl(&Viewer);
        // Let the window be mapped and exposed before anything is measured.
        for (int i = 0; i < 20; ++i)
            Fl::wait(0.02);
    }
    ~TScene() { Form.RemoveControl(&Viewer); }

    // One whole transition to the next picture; the frames it put on screen.
    uint64_t Transition() {
        Viewer.Picture().SetBitmap(Pictures[Next]);
        Next ^= 1;
        uint64_t before = Form.PresentedFrames();
        Viewer.StartTransition();
        while (Viewer.Running())
            platform::WaitForMessages(1);
        return Form.PresentedFrames() - before;
    }
};

TScene* Scene = nullptr;
double CrossFadeFps = 0, PresentMs = 0, MemcpyMs = 0;

void BM_CrossFadePresented(benchmark::State& state) {
    uint64_t frames = 0;
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        frames += Scene->Transition();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    CrossFadeFps = double(frames) / seconds;
    state.counters["fps"] = CrossFadeFps;
    state.counters["frames_per_transition"] =
        double(frames) / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_PresentFullFrame(benchmark::State& state) {
    gfx::Bitmap frame = Scene->Pictures[0];
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        Scene->Form.PresentBitmap(frame, frame.Bounds(), 0, 0);
    PresentMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count() /
                double(state.iterations());
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(W) * H * 3, 1), b(a.size());
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    MemcpyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                   .count() /
               double(state.iterations());
}

BENCHMARK(BM_CrossFadePresented)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

bool ScreenLargeEnough() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    bool ok = DisplayWidth(d, DefaultScreen(d)) >= W && DisplayHeight(d, DefaultScreen(d)) >= H;
    XCloseDisplay(d);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !ScreenLargeEnough()) {
        std::printf("bench_present: skipped, it needs an X display of at least %d x %d; run "
                    "it as\n  xvfb-run -s \"-screen 0 %dx%dx24\" %s\n",
                    W, H, W, H, argv[0]);
        return 0;
    }
    platform::SetMainThread();
    if (!platform::ui::TApplication::Initialize()) {
        std::printf("bench_present: skipped, the display cannot be opened\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    TScene scene;
    Scene = &scene;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (CrossFadeFps > 0)
        std::printf("\ncross-fade at %dx%d, Step 10, Delay 1: %.0f frames per second put on "
                    "screen (target: 60)\n",
                    W, H, CrossFadeFps);
    if (PresentMs > 0 && MemcpyMs > 0)
        std::printf("presenting one whole frame: %.2f ms = %.1f x copying its bytes (%.2f ms)\n",
                    PresentMs, PresentMs / MemcpyMs, MemcpyMs);
    Scene = nullptr;
    return 0;
}
