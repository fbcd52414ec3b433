#pragma once
// What the benchmark programs share: a stand-in for a photo, the processor-time clock and the
// frame copy every cost is measured against.

#include "gfx/Bitmap.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Smooth gradients and fine grain, optionally with a soft disc, so that copies and effects
// see long runs of similar but not equal bytes, as in a photo. Seeds give different pictures;
// the same seed always gives the same one.
inline gfx::Bitmap SyntheticPhoto(int w, int h, uint32_t seed, bool disc = false) {
    gfx::Bitmap b(w, h);
    uint32_t s = seed * 747796405u + 1;
    const int cx = w / 3 + int(seed * 97 % 200), cy = h / 2;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            const int grain = int(s & 7) - 4;
            const int dx = x - cx, dy = y - cy;
            const int lift = disc && (dx * dx + dy * dy) < (h * h / 9) ? 60 : 0;
            row[x * 3 + 0] = uint8_t(std::clamp(x * 200 / w + grain + lift, 0, 255));
            row[x * 3 + 1] = uint8_t(std::clamp(y * 180 / h + grain + int(seed * 30), 0, 255));
            row[x * 3 + 2] = uint8_t(std::clamp((x + y) * 150 / (w + h) + grain + lift, 0, 255));
        }
    }
    return b;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The processor time of this thread in milliseconds: on a machine shared with other work,
// wall time would measure the neighbours as well.
inline double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The size of the last-level cache, from the kernel's description of the first processor; 32 MiB
// where it gives none.
inline size_t LastLevelCacheBytes() {
    size_t best = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i);
        std::ifstream sizeFile(dir + "/size");
        std::string text;
        if (!(sizeFile >> text))
            break;
        size_t n = size_t(std::strtoull(text.c_str(), nullptr, 10));
        if (!text.empty() && (text.back() == 'K' || text.back() == 'k'))
            n *= 1024;
        else if (!text.empty() && (text.back() == 'M' || text.back() == 'm'))
            n *= 1024 * 1024;
        best = std::max(best, n);
    }
    return best ? best : size_t(32) << 20;
}

// The yardstick every frame cost is divided by: one memcpy of a frame, with source and
// destination thrown out of the last-level cache before each copy. A 1080p frame fits in a
// large last-level cache and a 4K frame does not, so a warm copy would make the same code read
// several times dearer at 1080p than at 4K; a cold one costs what a frame that comes from memory
// costs, at every size. The eviction is done by writing a buffer twice the cache's size, outside
// the timed part.
class TColdCopy {
public:
    explicit TColdCopy(size_t bytes)
        : FSrc(bytes, 1), FDst(bytes, 2), FEvict(2 * LastLevelCacheBytes(), 0) {
        PrintMethod();
    }

    // This thread's processor time of one copy, in milliseconds.
    double CopyMs() {
        Evict();
        const double t0 = ThreadMs();
        std::memcpy(FDst.data(), FSrc.data(), FSrc.size());
        benchmark::ClobberMemory();
        return ThreadMs() - t0;
    }

    // Said once by every program that uses it, so each figure carries how its unit was taken.
    static void PrintMethod() {
        static bool said = false;
        if (said)
            return;
        said = true;
        std::printf("frame copy: memcpy between buffers evicted from the %zu MiB last-level "
                    "cache before each copy (cold)\n",
                    LastLevelCacheBytes() >> 20);
        std::fflush(stdout);
    }

private:
    void Evict() {
        ++FPass;
        // Touch every line of the buffer with a new value so that no line can be skipped.
        for (size_t i = 0; i < FEvict.size(); i += 64)
            FEvict[i] = FPass;
        benchmark::ClobberMemory();
    }

    std::vector<uint8_t> FSrc, FDst, FEvict;
    uint8_t FPass = 0;
};

// The median processor time of one cold copy of a w x h frame, the unit frame costs are given in.
inline double FrameCopyMs(int w, int h) {
    TColdCopy copy(size_t(w) * size_t(h) * 3);
    std::array<double, 31> times{};
    for (double& t : times)
        t = copy.CopyMs();
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The same copy as a Google Benchmark case: register it with UseManualTime() so that only the
// copy, not the eviction, is counted.
inline void ColdCopyCase(benchmark::State& state, size_t bytes) {
    TColdCopy copy(bytes);
    for (auto _ : state)
        state.SetIterationTime(copy.CopyMs() / 1e3);
}

} // namespace bench
