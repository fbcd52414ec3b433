#pragma once
// The benchmarks' stand-in for a photo: smooth gradients and fine grain, optionally with a soft
// disc, so that copies and effects see long runs of similar but not equal bytes, as in a photo.
// Seeds give different pictures; the same seed always gives the same one.

#include "gfx/Bitmap.h"

#include <algorithm>
#include <cstdint>

namespace bench {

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

} // namespace bench
