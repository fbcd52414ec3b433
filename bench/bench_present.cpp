// Frames per second actually put on screen, in a real window under a real X server, at
// 1920 x 1080 and at 3840 x 2160 (each size the display can hold):
//
// - during a full-frame effect (the cross-fade, 118) at the show's fastest speed (Step 10,
//   Delay 1 ms): the picture control paced by its animation thread, presented through the
//   window layer;
// - while a picture stands with the slow pan and zoom on: the show's own driver with its
//   motion timer, from the settings file's point of view a show like any other.
//
// Run it under a display at least as large as the sizes wanted, for instance:
//
//   xvfb-run -s "-screen 0 3840x2160x24" build/bench/bench_present
//
// Also measured in the same run, as the yardstick: presenting one whole frame alone, and
// copying one frame's bytes (memcpy, this thread's processor time).
//
// Frame rates are wall-clock figures that include the X server's work, so on a machine shared
// with other work they vary from run to run: each is the median of several rounds.

#include "BenchSupport.h"
#include "gfx/Codecs.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/x11/XDisplay.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "show/ShowForm.h"

#include <FL/Fl.H>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Pump(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
        platform::WaitForMessages(1);
}

// A borderless window covering w x h at the top left, as a show's window does.
void PlaceForm(show::TShowForm& form, int w, int h) {
    form.BorderStyle = platform::ui::bsNone;
    form.Left = form.Top = 0;
    form.Width = w;
    form.Height = h;
}

// One control in the window, cross-fading between two pictures as fast as the show can.
struct TFadeScene {
    show::TShowForm Form;
    pic::TSkivoscreen Viewer;
    gfx::Bitmap Pictures[2];
    int Next = 0;

    TFadeScene(int w, int h)
        : Pictures{bench::SyntheticPhoto(w, h, 1), bench::SyntheticPhoto(w, h, 2)} {
        PlaceForm(Form, w, h);
        Viewer.Align = pic::alClient;
        Viewer.SetAutoSize(false);
        Viewer.Color = 0;
        Viewer.Style = 118;
        Viewer.SetStep(10);
        Viewer.Delay = 1;
        Form.Show();
        Form.InsertControl(&Viewer);
        Pump(0.4); // mapped and exposed before anything is measured
    }
    ~TFadeScene() { Form.RemoveControl(&Viewer); }

    struct TRun {
        double Fps = 0;        // from the start of the transition to its last frame
        double BetweenFps = 0; // from its first frame to its last
    };
    // Frames and processor time of this process (every thread) from the first frame of each
    // transition to its last: the frames themselves, without the start.
    uint64_t Intervals = 0;
    double ProcessMs = 0;

    // One whole transition to the next picture, with the frames it put on screen per second.
    TRun Transition() {
        Viewer.Picture().SetBitmap(Pictures[Next]);
        Next ^= 1;
        Clock::time_point first{}, last{};
        double cpuFirst = 0, cpuLast = 0;
        uint64_t firstCount = 0, lastCount = 0;
        Viewer.OnProgress = [&](pic::TCustomSkivoscreen*) {
            last = Clock::now();
            cpuLast = ProcessCpuMs();
            lastCount = Form.PresentedFrames();
            if (first == Clock::time_point{}) {
                first = last;
                cpuFirst = cpuLast;
                firstCount = lastCount;
            }
        };
        const uint64_t before = Form.PresentedFrames();
        const auto t0 = Clock::now();
        Viewer.StartTransition();
        while (Viewer.Running())
            platform::WaitForMessages(1);
        const double seconds = Seconds(t0);
        Viewer.OnProgress = nullptr;
        TRun run;
        run.Fps = double(Form.PresentedFrames() - before) / seconds;
        if (lastCount > firstCount && last > first) {
            run.BetweenFps = double(lastCount - firstCount) /
                             std::chrono::duration<double>(last - first).count();
            Intervals += lastCount - firstCount;
            ProcessMs += cpuLast - cpuFirst;
        }
        return run;
    }

    // Wall time of presenting one whole frame, the median of a few.
    double PresentMs() {
        const gfx::Bitmap& frame = Pictures[0];
        std::vector<double> times;
        for (int i = 0; i < 15; ++i) {
            const auto t0 = Clock::now();
            Form.PresentBitmap(frame, frame.Bounds(), 0, 0);
            times.push_back(Seconds(t0) * 1e3);
        }
        return bench::Median(times);
    }
};

// The show's driver with the pan and zoom on, standing on one picture of the screen's size.
struct TMotionScene {
    show::TShowForm Form;
    std::unique_ptr<show::TRunSkivoscreen> Driver;

    TMotionScene(int w, int h, const std::filesystem::path& dir) {
        const std::string photo = (dir / ("still" + std::to_string(w) + ".bmp")).string();
        gfx::SaveBmp(bench::SyntheticPhoto(w, h, 3, true), photo);
        settings::SaverSetting = settings::TSaverSetting{};
        settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
        settings::SaverSetting.PictureList->push_back(photo);
        settings::SaverSetting.TempImageFile = (dir / "temp").string();
        settings::SaverSetting.ImageInterval = 600; // stands for the whole measurement
        settings::SaverSetting.EffectSpeed = 1;
        settings::SaverSetting.Transitions.set(118);
        settings::ExtraSetting = settings::TExtraSetting{};
        settings::ExtraSetting.PanZoom = true;
        PlaceForm(Form, w, h);
        Form.Show();
        Driver = std::make_unique<show::TRunSkivoscreen>(&Form, false);
        const auto t0 = Clock::now();
        while (!(Driver->Viewer && Driver->Viewer->InMotion()) && Seconds(t0) < 30)
            platform::WaitForMessages(1);
    }
    ~TMotionScene() { Driver.reset(); }

    bool Moving() const { return Driver->Viewer && Driver->Viewer->InMotion(); }

    // Frames put on screen per second over one round of the standing picture; the round's
    // processor time and frames add to the totals.
    double Fps(double seconds) {
        const uint64_t before = Form.PresentedFrames();
        const double cpu0 = ProcessCpuMs();
        const auto t0 = Clock::now();
        Pump(seconds);
        ProcessMs += ProcessCpuMs() - cpu0;
        Frames += Form.PresentedFrames() - before;
        return double(Form.PresentedFrames() - before) / Seconds(t0);
    }
    double ProcessMs = 0;
    uint64_t Frames = 0;
};

// Asked through the window layer's own connection: an X server with no client left resets,
// and a connection opened and closed just to ask could leave the next one refused.
bool ScreenHolds(int w, int h) {
    Display* d = platform::ui::SharedDisplay();
    return d && DisplayWidth(d, DefaultScreen(d)) >= w && DisplayHeight(d, DefaultScreen(d)) >= h;
}

void MeasureSize(int w, int h, const std::filesystem::path& dir) {
    std::printf("\n%d x %d\n", w, h);
    const double copyMs = bench::FrameCopyMs(w, h);
    {
        TFadeScene scene(w, h);
        scene.Transition(); // storage of every size the frames use is there from now on
        scene.Intervals = 0;
        scene.ProcessMs = 0;
        std::vector<double> fps, between;
        for (int i = 0; i < 25; ++i) {
            const TFadeScene::TRun run = scene.Transition();
            fps.push_back(run.Fps);
            between.push_back(run.BetweenFps);
        }
        const double presentMs = scene.PresentMs();
        std::printf("  cross-fade, Step 10, Delay 1: %.0f frames per second put on screen from "
                    "its start (median of %zu transitions, slowest %.0f, fastest %.0f; target "
                    "60); %.0f from its first frame to its last\n",
                    bench::Median(fps), fps.size(), *std::min_element(fps.begin(), fps.end()),
                    *std::max_element(fps.begin(), fps.end()), bench::Median(between));
        std::printf("  presenting one whole frame: %.2f ms wall = %.1f x copying its bytes "
                    "(%.2f ms processor time)\n",
                    presentMs, presentMs / copyMs, copyMs);
        const double frameMs = scene.ProcessMs / double(std::max<uint64_t>(scene.Intervals, 1));
        std::printf("  processor time of this process per cross-fade frame: %.2f ms = %.1f x "
                    "copying its bytes (the X server's share not included)\n",
                    frameMs, frameMs / copyMs);
    }
    {
        TMotionScene scene(w, h, dir);
        if (!scene.Moving()) {
            std::printf("  pan and zoom: the picture never started moving\n");
            return;
        }
        std::vector<double> fps;
        for (int i = 0; i < 5; ++i)
            fps.push_back(scene.Fps(1.0));
        std::printf("  pan and zoom, standing picture: %.1f frames per second put on screen "
                    "(median of %zu one-second rounds, slowest %.1f; the motion timer allows "
                    "62.5; target 60)\n",
                    bench::Median(fps), fps.size(), *std::min_element(fps.begin(), fps.end()));
        const double frameMs = scene.ProcessMs / double(std::max<uint64_t>(scene.Frames, 1));
        std::printf("  processor time of this process per pan-and-zoom frame: %.2f ms = %.1f x "
                    "copying its bytes (the X server's share not included)\n",
                    frameMs, frameMs / copyMs);
    }
}

} // namespace

int main(int, char** argv) {
    constexpr int Sizes[][2] = {{1920, 1080}, {3840, 2160}};
    const char* display = std::getenv("DISPLAY");
    platform::SetMainThread();
    if (!display || !*display || !platform::ui::TApplication::Initialize() ||
        !ScreenHolds(Sizes[0][0], Sizes[0][1])) {
        std::printf("bench_present: skipped, it needs an X display of at least %d x %d; run "
                    "it as\n  xvfb-run -s \"-screen 0 %dx%dx24\" %s\n",
                    Sizes[0][0], Sizes[0][1], Sizes[1][0], Sizes[1][1], argv[0]);
        return 0;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_present_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& size : Sizes) {
        if (ScreenHolds(size[0], size[1]))
            MeasureSize(size[0], size[1], dir);
        else
            std::printf("\n%d x %d: skipped, the display is smaller\n", size[0], size[1]);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
