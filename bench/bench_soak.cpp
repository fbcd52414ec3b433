// A soak run of the slideshow: the driver and the picture control, headless, through 10,000
// transitions (every effect in turn, both directions) over the shipped sample pictures, which
// are real JPEG, GIF and BMP files. Time is virtual: each tick is called as soon as the
// previous transition has ended and frames follow each other without delay, so the run takes
// minutes, not days. What it reports is resident memory after a warm-up (the first thousand
// transitions, or a tenth of a shorter run) and its peak after it: a leak of even a few bytes per
// transition or per picture shows as growth.
//
//   bench_soak [TRANSITIONS] [CONTROL_WIDTH CONTROL_HEIGHT]      (defaults 10000, 640 400)
//
// Exits non-zero when the peak after the warm-up is more than one frame of the control
// (W x H x 3 bytes) above the warm-up's level, or a transition hung. One frame is allowed because
// the allocator may hold one frame's storage a little longer at one moment than at another
// without anything being lost.

#include "platform/MainThread.h"
#include "platform/Random.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#ifndef IMAGESAVER_SOURCE_DIR
#define IMAGESAVER_SOURCE_DIR "."
#endif

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int transitions = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int width = argc > 3 ? std::atoi(argv[2]) : 640;
    const int height = argc > 3 ? std::atoi(argv[3]) : 400;
    const int warmUp = std::max(1, std::min(1000, transitions / 10));

    platform::SetMainThread();
    platform::RandSeed(4711);
    settings::TSaverSetting& s = settings::SaverSetting;
    s = settings::TSaverSetting{};
    s.PictureList = std::make_shared<settings::TStringList>();
    for (const auto& e : fs::directory_iterator(fs::path(IMAGESAVER_SOURCE_DIR) / "data/sample"))
        s.PictureList->push_back(e.path().string());
    std::sort(s.PictureList->begin(), s.PictureList->end());
    s.TempImageFile = (fs::temp_directory_path() / "bench-soak-scratch").string();
    s.ImageInterval = 1;
    s.EffectSpeed = 1;
    s.StetchImage = true;
    s.AllowReverseTransition = true;
    s.Position = 3;
    s.IncludeFilename = true;
    s.FontName = "Arial";
    s.FontSize = 14;

    show::TRunSkivoscreen driver(nullptr, false);
    driver.Viewer->SetBounds(0, 0, width, height);
    driver.ShowTimer.SetEnabled(false);

    long warmRss = 0, peakRss = 0;
    double warmCpu = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < transitions; ++i) {
        // Every effect in turn: only effect 1 + i % 127 is enabled for this tick.
        s.Transitions.reset();
        s.Transitions.set(size_t(1 + i % 127));
        driver.ApplySettings();
        driver.Viewer->Delay = 0;
        driver.ShowTimerTick();
        driver.ShowTimer.SetEnabled(false);
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (driver.Viewer->Running()) {
            platform::WaitForMessages(1);
            if (std::chrono::steady_clock::now() > cap) {
                std::fprintf(stderr, "transition %d (effect %d) did not end\n", i, 1 + i % 127);
                return 2;
            }
        }
        const long rss = ResidentKiB();
        if (i + 1 == warmUp) {
            warmRss = rss;
            warmCpu = CpuSeconds();
        }
        if (i + 1 > warmUp)
            peakRss = std::max(peakRss, rss);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long endRss = ResidentKiB();
    const double growth = warmRss > 0 ? 100.0 * double(peakRss - warmRss) / double(warmRss) : 0;
    const long frameKiB = long(width) * height * 3 / 1024;
    const bool steady = peakRss - warmRss <= frameKiB;
    std::printf("soak: %d transitions on a %dx%d control over %zu pictures in %.1f s wall\n",
                transitions, width, height, s.PictureList->size(), wall);
    std::printf("soak: %.2f ms CPU per transition after warm-up\n",
                1000.0 * (CpuSeconds() - warmCpu) / std::max(1, transitions - warmUp));
    std::printf("soak: resident memory after %d transitions %ld KiB, peak after %ld KiB, "
                "at the end %ld KiB: growth %.2f %% (%ld KiB; one frame, %ld KiB, allowed): %s\n",
                warmUp, warmRss, peakRss, endRss, growth, peakRss - warmRss, frameKiB,
                steady ? "steady" : "grew");
    return steady ? 0 : 1;
}
