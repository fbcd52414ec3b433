// Cost of one frame of the slow pan and zoom at 1920 x 1080 on one core, as a ratio to copying
// one frame (a memcpy of W x H x 3 bytes) measured in the same run; target at most 4.
//
// Without arguments it prints the figures; with --benchmark_* arguments it runs the same work
// as ordinary Google Benchmark cases.

#include "BenchSupport.h"
#include "picture/PanZoom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace {

std::atomic<long> Allocations{0};

constexpr int W = 1920, H = 1080;

struct TMotion {
    gfx::Bitmap Still = bench::SyntheticPhoto(W, H, 7, true);
    gfx::Bitmap Out = Still;
    pic::TPanZoomScratch Scratch;
    pic::TPanZoom Motion = pic::PanZoomTowardCorner(1);
    void Frame(double p) {
        pic::ComposePanZoom(Still, Still.Bounds(), Motion, p, Out, Scratch);
        benchmark::ClobberMemory();
    }
};

void BM_Memcpy(benchmark::State& state) {
    bench::ColdCopyCase(state, size_t(W) * H * 3);
}

void BM_PanZoomFrame(benchmark::State& state) {
    TMotion m;
    int i = 0;
    for (auto _ : state)
        m.Frame((i++ % 100) / 99.0);
}

} // namespace

void* operator new(size_t n) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    if (argc > 1) {
        benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark("BM_PanZoomFrame", BM_PanZoomFrame)
            ->Unit(benchmark::kMillisecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        return 0;
    }
    const int frames = 41;
    const double copyMs = bench::FrameCopyMs(W, H);
    TMotion m;
    m.Frame(0.5); // storage reused by frames grows to its size here
    std::vector<double> times;
    times.reserve(size_t(frames));
    long allocs = 0;
    for (int i = 0; i < frames; ++i) {
        long a0 = Allocations.load();
        double t0 = bench::ThreadMs();
        m.Frame(0.05 + 0.9 * i / (frames - 1));
        times.push_back(bench::ThreadMs() - t0);
        allocs = std::max(allocs, Allocations.load() - a0);
    }
    double frameMs = bench::Median(times);
    std::printf("1920x1080, processor time (median of %d frames)\n", frames);
    std::printf("memcpy of one frame: %.3f ms\n", copyMs);
    std::printf("pan and zoom frame:  %.3f ms  ratio %.2f (target at most 4)  allocs/frame %ld\n",
                frameMs, frameMs / copyMs, allocs);
    return 0;
}
