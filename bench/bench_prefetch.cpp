// From the show's timer firing to the first transition frame, with 24-megapixel JPEGs on a
// 1920 x 1080 screen: loading on the tick against the picture prepared ahead on a worker
// while the previous one stood. Each tick starts with the worker finished, as it is after a
// few seconds of standing picture. A plain frame copy of the same run is the yardstick.

#include "BenchSupport.h"
#include "picture/Skivoscreen.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "settings/ExtraSettings.h"
#include "settings/SaverSetting.h"
#include "show/FullscreenFormP.h"
#include "tests/support/JpegWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Times one show tick up to its first transition frame, once with prefetching off and once with it
// on. Before each timed tick it waits for the prefetch worker to go idle, so the tick finds the
// next picture either already prepared or not prepared at all. main writes three synthetic 6000 x
// 4000 JPEGs to a temporary directory for this process and sets the saver settings before any
// benchmark builds its driver. The Reporter keeps each run's cpu_ms and wall_ms counters, so that
// main can print them afterwards as multiples of one frame copy.
constexpr int PhotoW = 6000, PhotoH = 4000, ScreenW = 1920, ScreenH = 1080;

// Each variant starts its linear congruential generator from a different seed, so the three photos
// differ from one another and come out the same on every run.
gfx::Bitmap MakePhoto(int variant) {
    gfx::Bitmap bmp(PhotoW, PhotoH);
    uint32_t seed = 777u + uint32_t(variant);
    for (int y = 0; y < PhotoH; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        float sy = 50.0f * std::cos(y * 0.0017f + variant);
        for (int x = 0; x < PhotoW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // seed >> 28 keeps the top four bits (0..15), so the noise spans -8..7; at x = 0, y =
            // 0 with variant 0, the value before noise is 128 + 50 + 0 = 178.
            float v = 128 + sy + 60.0f * std::sin(x * 0.0021f) + float(int(seed >> 28) - 8);
            uint8_t c = uint8_t(std::clamp(v, 0.0f, 255.0f));
            row[x * 3] = c;
            row[x * 3 + 1] = uint8_t(255 - c);
            // Blue rises by 40 per variant; with variant 2 and c = 255 it is 127 + 80 = 207, which
            // still fits in a byte.
            row[x * 3 + 2] = uint8_t(c / 2 + 40 * variant);
        }
    }
    return bmp;
}

void TickToFirstFrame(benchmark::State& state, bool prefetch) {
    settings::ExtraSetting.Prefetch = prefetch;
    // Both runs seed the generator alike, so their random choices repeat.
    platform::RandSeed(1);
    show::TRunSkivoscreen driver(nullptr, false);
    driver.Viewer->SetBounds(0, 0, ScreenW, ScreenH);
    bool framed = false;
    // The callback only raises a flag; the timing loop polls that flag while it pumps messages.
    driver.Viewer->OnAfterNewFrame = [&](pic::TCustomSkivoscreen*, gfx::Bitmap&, gfx::Bitmap&) {
        framed = true;
    };
    // Pumps messages until the condition holds, but gives up after 30 seconds so that a stalled
    // tick cannot hang the benchmark.
    auto serveUntil = [](auto done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end)
            platform::WaitForMessages(1);
    };
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        // The picture stands while the worker prepares the next one.
        if (driver.Viewer->Prefetcher)
            while (!driver.Viewer->Prefetcher->Idle())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        framed = false;
        auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = bench::ThreadMs();
        driver.ShowTimerTick();
        serveUntil([&] { return framed; });
        cpu.push_back(bench::ThreadMs() - cpu0);
        auto t1 = std::chrono::steady_clock::now();
        // With manual time, the reported figure is this tick-to-frame interval alone, without the
        // wait below for the transition to finish.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // The rest of the transition runs outside the timed stretch, so the next tick starts from
        // a standing picture.
        serveUntil([&] { return !driver.Viewer->Running(); });
    }
    // Medians, as the first tick has nothing prepared yet. The main thread's processor time
    // for the same stretch is the figure a busy machine disturbs least.
    state.counters["cpu_ms"] = bench::Median(cpu);
    state.counters["wall_ms"] = bench::Median(wall);
    // Hits is read only when prefetching was on and a prefetcher exists.
    if (prefetch && driver.Viewer->Prefetcher)
        state.counters["prepared_ahead"] = driver.Viewer->Prefetcher->Hits();
}

void LoadOnTheTick(benchmark::State& state) {
    TickToFirstFrame(state, false);
}
void PreparedAhead(benchmark::State& state) {
    TickToFirstFrame(state, true);
}

void FrameCopy(benchmark::State& state) {
    // The yardstick copies one screen's worth of bytes: 1920 x 1080 x 3 = 6,220,800.
    bench::ColdCopyCase(state, size_t(ScreenW) * ScreenH * 3);
}

BENCHMARK(FrameCopy)->Unit(benchmark::kMillisecond)->UseManualTime();
// Eight fixed iterations, so one slow first tick cannot move the median much.
BENCHMARK(LoadOnTheTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(PreparedAhead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

class Reporter : public benchmark::ConsoleReporter {
public:
    // Keyed by function name; only iteration runs without an error are stored.
    std::map<std::string, double> Times, Cpu, Wall;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                Times[run.run_name.function_name] = run.GetAdjustedRealTime();
                if (run.counters.count("cpu_ms")) {
                    Cpu[run.run_name.function_name] = run.counters.at("cpu_ms").value;
                    // wall_ms is read whenever cpu_ms is present, because TickToFirstFrame sets
                    // both counters together.
                    Wall[run.run_name.function_name] = run.counters.at("wall_ms").value;
                }
            }
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::SetMainThread();
    benchmark::Initialize(&argc, argv);
    auto dir =
        std::filesystem::temp_directory_path() / ("bench_prefetch_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The settings are reset to their defaults first, so only the fields set below differ from
    // them.
    settings::SaverSetting = settings::TSaverSetting{};
    settings::SaverSetting.PictureList = std::make_shared<settings::TStringList>();
    settings::SaverSetting.TempImageFile = (dir / "temp").string();
    settings::SaverSetting.ImageInterval = 1;
    settings::SaverSetting.EffectSpeed = 1;
    settings::SaverSetting.Transitions.set(118); // the cross-fade
    for (int i = 0; i < 3; ++i) {
        std::string path = (dir / ("photo" + std::to_string(i) + ".jpg")).string();
        // Written at quality 90, and added to the picture list in the order they are made.
        testsupport::WriteJpeg(path, MakePhoto(i), 90, false);
        settings::SaverSetting.PictureList->push_back(path);
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    const double copy = bench::FrameCopyMs(ScreenW, ScreenH);
    for (const char* name : {"LoadOnTheTick", "PreparedAhead"}) {
        // operator[] gives 0 for a name that never reported, and the check below then skips it
        // instead of dividing by it.
        const double wall = reporter.Wall[name], cpu = reporter.Cpu[name];
        if (wall > 0 && copy > 0)
            std::printf("%s: timer to first frame %.1f ms wall, %.1f ms processor time of the "
                        "main thread = %.0fx a frame copy (%.2f ms); medians; target < 16 ms "
                        "prepared ahead\n",
                        name, wall, cpu, cpu / copy, copy);
    }
    return 0;
}
