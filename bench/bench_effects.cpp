// Cost of one transition frame per effect, as a ratio to copying one frame (a memcpy of
// W x H x 3 bytes) measured in the same run, at 1920 x 1080 and 3840 x 2160.
//
// Without arguments it prints the table and a summary per family against the targets; with
// --benchmark_* arguments it runs the same work as ordinary Google Benchmark cases.

#include "BenchSupport.h"
#include "picture/ComposeFrame.h"
#include "picture/Effects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

// Frames must not allocate: count every allocation so the table can say which ones do.
static std::atomic<long> Allocations{0};

void* operator new(std::size_t n) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced operator new above takes its memory from malloc, so free is the match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct TSize {
    int W, H;
    const char* Name;
};
const TSize Sizes[] = {{1920, 1080, "1080p"}, {3840, 2160, "4K"}};

gfx::Bitmap Photo(int w, int h, uint32_t seed) {
    return bench::SyntheticPhoto(w, h, seed, true);
}

// The frames of one style composed the way the picture control composes them, from bitmaps of
// the bench's own.
struct TBench {
    gfx::Bitmap Screen, Old, New;
    pic::TEffectScratch Scratch;
    int Style = 0;
    explicit TBench(const TSize& size)
        : Screen(size.W, size.H, 0), Old(Photo(size.W, size.H, 1)), New(Photo(size.W, size.H, 2)) {}
    void Begin(int style) {
        Style = style;
        Frame(1);
    }
    void Frame(int progress) {
        pic::ComposeFrame(pic::Effect(Style),
                          pic::MakeFrameVars(New.Width(), New.Height(), progress, 4), Old, New,
                          Screen, Scratch);
    }
};

// Distinct progress values spread over the transition (never 0 or 100, which every style
// draws the same way).
int ProgressAt(int i, int frames) {
    return 3 + i * 94 / std::max(frames - 1, 1);
}

double MemcpyMs(const TSize& size) {
    return bench::FrameCopyMs(size.W, size.H);
}

const char* Family(int style) {
    if (style == 0)
        return "cut";
    if (style <= 57)
        return "rect";
    if (style == 118)
        return "fade";
    if (style >= 119 && style <= 122)
        return "rotation";
    return "region";
}

double Target(int style) {
    std::string f = Family(style);
    if (f == "rect")
        return 2.0;
    if (f == "region")
        return 3.0;
    if (f == "fade")
        return 2.5;
    if (f == "rotation")
        return 6.0;
    return 0; // the cut is a copy; it has no ratio target of its own
}

struct TRow {
    double Ratio[2] = {}, Ms[2] = {};
    long Allocs = 0;
};

int PrintTable(int frames) {
    std::vector<TRow> rows(128);
    double copyMs[2];
    for (int s = 0; s < 2; ++s) {
        TBench bench(Sizes[s]);
        copyMs[s] = MemcpyMs(Sizes[s]);
        for (int style = 0; style < 128; ++style) {
            bench.Begin(style);
            // A first pass lets storage that frames reuse grow to its size; the second is
            // timed, and any allocation in it is one per frame.
            for (int i = 0; i < frames; ++i)
                bench.Frame(ProgressAt(i, frames));
            std::vector<double> times;
            times.reserve(size_t(frames));
            long allocs = 0;
            for (int i = 0; i < frames; ++i) {
                long a0 = Allocations.load();
                double t0 = bench::ThreadMs();
                bench.Frame(ProgressAt(i, frames));
                times.push_back(bench::ThreadMs() - t0);
                allocs = std::max(allocs, Allocations.load() - a0);
            }
            rows[style].Ms[s] = bench::Median(times);
            rows[style].Allocs = std::max(rows[style].Allocs, allocs);
        }
        for (auto& r : rows)
            r.Ratio[s] = r.Ms[s] / copyMs[s];
    }

    std::printf("processor time of one frame (median of %d); memcpy of one frame: %.3f ms at "
                "1080p, %.3f ms at 4K\n\n",
                frames, copyMs[0], copyMs[1]);
    std::printf("style family    1080p ratio     ms    4K ratio     ms  allocs/frame\n");
    for (int style = 0; style < 128; ++style) {
        const TRow& r = rows[style];
        std::printf("%5d %-8s %8.2fx %8.2f %8.2fx %8.2f  %ld\n", style, Family(style), r.Ratio[0],
                    r.Ms[0], r.Ratio[1], r.Ms[1], r.Allocs);
    }

    std::printf("\nfamily    target(1080p)  worst 1080p ratio (style)   worst 4K ms (style)\n");
    bool allMet = true;
    for (const char* family : {"cut", "rect", "region", "fade", "rotation"}) {
        int worst = -1, worst4k = -1;
        for (int style = 0; style < 128; ++style) {
            if (std::string(Family(style)) != family)
                continue;
            if (worst < 0 || rows[style].Ratio[0] > rows[worst].Ratio[0])
                worst = style;
            if (worst4k < 0 || rows[style].Ms[1] > rows[worst4k].Ms[1])
                worst4k = style;
        }
        double target = Target(worst);
        std::printf("%-9s %8s       %8.2fx (%3d)            %7.2f (%3d)\n", family,
                    target > 0 ? (std::to_string(target).substr(0, 3) + "x").c_str() : "-",
                    rows[worst].Ratio[0], worst, rows[worst4k].Ms[1], worst4k);
    }
    std::printf("\nmissed targets:\n");
    for (int style = 0; style < 128; ++style) {
        const TRow& r = rows[style];
        double target = Target(style);
        if (target > 0 && r.Ratio[0] > target) {
            std::printf("  style %d (%s): %.2fx at 1080p, target %.1fx\n", style, Family(style),
                        r.Ratio[0], target);
            allMet = false;
        }
        if (r.Ms[1] >= 16.6) {
            std::printf("  style %d (%s): %.2f ms at 4K, target 16.6 ms\n", style, Family(style),
                        r.Ms[1]);
            allMet = false;
        }
        if (r.Allocs > 0)
            std::printf("  style %d (%s): %ld allocations in a frame\n", style, Family(style),
                        r.Allocs);
    }
    if (allMet)
        std::printf("  none\n");
    return 0;
}

void BM_Memcpy(benchmark::State& state) {
    const TSize& size = Sizes[state.range(0)];
    bench::ColdCopyCase(state, size_t(size.W) * size_t(size.H) * 3);
}

void BM_RenderFrame(benchmark::State& state) {
    int style = int(state.range(0));
    TBench bench(Sizes[state.range(1)]);
    bench.Begin(style);
    int i = 0;
    for (auto _ : state) {
        // Alternating progress values, as a running transition draws them.
        bench.Frame(ProgressAt(i % 32, 32));
        ++i;
    }
}

} // namespace

int main(int argc, char** argv) {
    bool gbench = false;
    int frames = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark", 11) == 0)
            gbench = true;
        else if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(3, std::atoi(argv[i] + 9));
    }
    if (!gbench)
        return PrintTable(frames);
    benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)->Arg(0)->Arg(1)->UseManualTime();
    auto* b = benchmark::RegisterBenchmark("BM_RenderFrame", BM_RenderFrame);
    for (int style = 1; style < 128; ++style)
        b->Args({style, 0})->Args({style, 1});
    b->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
