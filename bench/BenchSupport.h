#pragma once
// What the benchmark programs share: a stand-in for a photo and the processor-time clock.

#include "gfx/Bitmap.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The median processor time of copying one w x h frame (memcpy), the unit frame costs are
// given in.
inline double FrameCopyMs(int w, int h) {
    const size_t bytes = size_t(w) * size_t(h) * 3;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const double t0 = ThreadMs();
        std::memcpy((i & 1 ? a : b).data(), (i & 1 ? b : a).data(), bytes);
        benchmark::ClobberMemory();
        times.push_back(ThreadMs() - t0);
    }
    return Median(times);
}

} // namespace bench
