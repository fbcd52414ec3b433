// Drawing and region costs as ratios to a plain memcpy of the same bytes, measured in the same
// run so that the figures carry over between machines.

#include "BenchSupport.h"
#include "gfx/Draw.h"
#include "gfx/Region.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using gfx::Bitmap;
using gfx::Rect;
using gfx::Region;

namespace {

constexpr int FrameW = 1920, FrameH = 1080;

// Bytes from a linear congruential generator with a fixed seed, so every call gives the same
// picture; the top byte is taken because the low bits of such a generator repeat after short
// periods.
Bitmap Noise(int w, int h) {
    Bitmap b(w, h);
    uint32_t s = 12345;
    for (size_t i = 0; i < b.ByteSize(); ++i) {
        s = s * 1664525u + 1013904223u;
        b.Bits()[i] = uint8_t(s >> 24);
    }
    return b;
}

// The memcpy cases time each cold copy by hand, which is why their registrations below use
// UseManualTime.
void CopyBytes(benchmark::State& state, size_t bytes) {
    bench::ColdCopyCase(state, bytes);
}

void BM_MemcpyFrame(benchmark::State& state) {
    CopyBytes(state, size_t(FrameW) * FrameH * 3);
}
void BM_MemcpyHalfFrame(benchmark::State& state) {
    CopyBytes(state, size_t(FrameW) * FrameH * 3 / 2);
}
// 6000 x 4000 x 3 = 72 000 000 bytes: the same bytes BM_DrawScaledPhoto reads from its source.
void BM_MemcpyPhoto(benchmark::State& state) {
    CopyBytes(state, size_t(6000) * 4000 * 3);
}

// Full-frame nearest-pixel copies: same size, mirrored, enlarged, shrunk.
void StretchFrame(benchmark::State& state, int sw, int sh, bool mirror) {
    const Bitmap src = Noise(sw, sh);
    Bitmap dst(FrameW, FrameH);
    gfx::StretchScratch scratch;
    for (auto _ : state) {
        // The same mirror value goes to both flags after the null pointer; scratch lives outside
        // the loop, so any storage it keeps is reused by every iteration.
        gfx::StretchCopy(dst, dst.Bounds(), src, src.Bounds(), nullptr, mirror, mirror, &scratch);
        benchmark::DoNotOptimize(dst.Bits());
    }
}
void BM_StretchCopySameSize(benchmark::State& s) {
    StretchFrame(s, FrameW, FrameH, false);
}
void BM_StretchCopyMirrored(benchmark::State& s) {
    StretchFrame(s, FrameW, FrameH, true);
}
void BM_StretchCopyEnlarge(benchmark::State& s) {
    // 1280 x 720 grows by 1.5 in each direction to fill 1920 x 1080.
    StretchFrame(s, 1280, 720, false);
}
void BM_StretchCopyShrink(benchmark::State& s) {
    // 2880 x 1620 shrinks by 1.5 in each direction.
    StretchFrame(s, 2880, 1620, false);
}

// Half the frame through 5-pixel bands every 10 pixels, rows or columns.
std::vector<Rect> Bands(bool columns) {
    // Rows give y = 0, 10, ..., 1070: 108 bands of 1920 x 5; columns give 192 bands of 5 x 1080.
    // Either covers 1920 x 540 pixels, half the frame, which is why these cases are compared with
    // BM_MemcpyHalfFrame.
    std::vector<Rect> rects;
    if (columns)
        for (int x = 0; x < FrameW; x += 10)
            rects.push_back({x, 0, x + 5, FrameH});
    else
        for (int y = 0; y < FrameH; y += 10)
            rects.push_back({0, y, FrameW, y + 5});
    return rects;
}

void CopyBands(benchmark::State& state, bool columns) {
    const Bitmap src = Noise(FrameW, FrameH);
    Bitmap dst(FrameW, FrameH);
    Region rgn;
    rgn.SetRects(Bands(columns));
    for (auto _ : state) {
        gfx::CopyThroughRegion(dst, src, rgn);
        benchmark::DoNotOptimize(dst.Bits());
    }
    // Read back from the region after SetRects, so it reports how many rectangles the region holds
    // rather than how many were passed in.
    state.counters["rects"] = double(rgn.Rects().size());
}
void BM_CopyThroughRowBands(benchmark::State& s) {
    CopyBands(s, false);
}
void BM_CopyThroughColumnBands(benchmark::State& s) {
    CopyBands(s, true);
}

// Building a frame's region: bands in one step, a curved wipe, a triangle.
void BM_RegionBands(benchmark::State& state) {
    // Rows and columns together: 108 + 192 = 300 rectangles that cross one another, rebuilt into
    // one region every iteration.
    std::vector<Rect> rects = Bands(false), cols = Bands(true);
    rects.insert(rects.end(), cols.begin(), cols.end());
    Region rgn;
    for (auto _ : state) {
        rgn.SetRects(rects);
        benchmark::DoNotOptimize(rgn.Native());
    }
}
void BM_RegionCurvedWipe(benchmark::State& state) {
    Region rgn;
    for (auto _ : state) {
        // The rectangle lies mostly to the left of the frame and 5 pixels past its top and bottom,
        // with corner sizes of 2 * FrameW = 3840, so the part inside the frame is bounded by a
        // large curve.
        rgn.SetRoundRect({-2 * FrameW, -5, FrameW, FrameH + 5}, 2 * FrameW, 2 * FrameW);
        benchmark::DoNotOptimize(rgn.Native());
    }
}
void BM_RegionTriangle(benchmark::State& state) {
    Region rgn;
    // The long edge runs from (3840, 0) to (0, 2160) and passes exactly through (1920, 1080), the
    // frame's bottom-right corner: 1920 / 3840 + 1080 / 2160 = 1.
    const std::vector<gfx::Point> pts = {{0, 0}, {2 * FrameW, 0}, {0, 2 * FrameH}};
    for (auto _ : state) {
        rgn.SetPolygon(pts);
        benchmark::DoNotOptimize(rgn.Native());
    }
}

// Fitting a 24 MP photo to the screen, and enlarging a small one.
void BM_DrawScaledPhoto(benchmark::State& state) {
    const Bitmap src = Noise(6000, 4000);
    Bitmap dst(1440, 1080);
    for (auto _ : state) {
        gfx::DrawScaled(dst, dst.Bounds(), src);
        benchmark::DoNotOptimize(dst.Bits());
    }
}
void BM_DrawScaledEnlarge(benchmark::State& state) {
    // 1024 x 768 to 1440 x 1080 is an enlargement of 1.40625 in both directions.
    const Bitmap src = Noise(1024, 768);
    Bitmap dst(1440, 1080);
    for (auto _ : state) {
        gfx::DrawScaled(dst, dst.Bounds(), src);
        benchmark::DoNotOptimize(dst.Bits());
    }
}

// Manual time, set by ColdCopyCase, leaves the cache eviction out of the memcpy figures; the other
// cases are timed on the wall clock.
BENCHMARK(BM_MemcpyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyHalfFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPhoto)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchCopySameSize)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchCopyMirrored)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchCopyEnlarge)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchCopyShrink)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyThroughRowBands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyThroughColumnBands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionBands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionCurvedWipe)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionTriangle)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Its CPU column is the process's: both threads together.
BENCHMARK(BM_DrawScaledPhoto)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawScaledEnlarge)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Each benchmark and the memcpy it is compared with: the same bytes written (or, for the
// photo, the same bytes read).
const std::map<std::string, std::string> Baseline = {
    {"BM_StretchCopySameSize", "BM_MemcpyFrame"},
    {"BM_StretchCopyMirrored", "BM_MemcpyFrame"},
    {"BM_StretchCopyEnlarge", "BM_MemcpyFrame"},
    {"BM_StretchCopyShrink", "BM_MemcpyFrame"},
    {"BM_CopyThroughRowBands", "BM_MemcpyHalfFrame"},
    {"BM_CopyThroughColumnBands", "BM_MemcpyHalfFrame"},
    {"BM_RegionBands", "BM_MemcpyFrame"},
    {"BM_RegionCurvedWipe", "BM_MemcpyFrame"},
    {"BM_RegionTriangle", "BM_MemcpyFrame"},
    {"BM_DrawScaledPhoto", "BM_MemcpyPhoto"},
    {"BM_DrawScaledEnlarge", "BM_MemcpyFrame"},
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only plain iteration runs without an error are recorded, keyed by function name, so
    // aggregates such as means or medians never overwrite them.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // GetTimeUnitMultiplier is the number of units per second, so the factor is 1 for
                // kMicrosecond and 1000 for kMillisecond.
                const double toMicroseconds = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                FMicroseconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * toMicroseconds;
                FCpuMicroseconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() * toMicroseconds;
            }
        // Hands the runs on unchanged, so the usual console table still appears.
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        std::printf("\nRatio to memcpy of the same bytes (same run):\n");
        for (const auto& [name, base] : Baseline) {
            auto t = FMicroseconds.find(name), b = FMicroseconds.find(base);
            // A benchmark left out by a filter or an error, or its baseline, gives no ratio line.
            if (t == FMicroseconds.end() || b == FMicroseconds.end())
                continue;
            std::printf("  %-28s %9.1f us  %6.2fx %s\n", name.c_str(), t->second,
                        t->second / b->second, base.c_str());
        }
        // On a busy machine the wall time of the two-thread fit says little; its total CPU
        // time bounds what one idle core would need.
        auto photo = FCpuMicroseconds.find("BM_DrawScaledPhoto");
        auto copy = FMicroseconds.find("BM_MemcpyPhoto");
        // The fit's CPU time, which covers both of its threads, is divided by the copy's wall
        // time.
        if (photo != FCpuMicroseconds.end() && copy != FMicroseconds.end())
            std::printf("  %-28s %9.1f us  %6.2fx %s\n", "BM_DrawScaledPhoto CPU", photo->second,
                        photo->second / copy->second, copy->first.c_str());
    }

private:
    std::map<std::string, double> FMicroseconds, FCpuMicroseconds;
};

} // namespace

// Initialize removes the --benchmark_* flags it recognises from argc and argv before the runs
// start.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after every run has been reported does the reporter hold both sides of each ratio.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
