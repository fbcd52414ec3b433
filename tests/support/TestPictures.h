#pragma once
// Small pictures and helpers shared by the transition tests.

#include "gfx/Bitmap.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

namespace testpics {

// Every pixel differs from its neighbours and from the same pixel of another seed, so a
// misplaced or missing pixel shows.
inline gfx::Bitmap Pattern(int w, int h, uint32_t seed) {
    gfx::Bitmap b(w, h);
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            b.SetPixel(x, y, gfx::RGB(uint8_t(s >> 24), uint8_t(x * 7 + seed), uint8_t(y * 5)));
        }
    return b;
}

// Smooth gradients with a little grain, the way photos look to the effects.
inline gfx::Bitmap Photo(int w, int h, uint32_t seed) {
    gfx::Bitmap b(w, h);
    uint32_t s = seed | 1;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            int grain = int(s & 15) - 8;
            row[x * 3 + 0] = uint8_t(std::clamp(x * 255 / std::max(w, 1) + grain, 0, 255));
            row[x * 3 + 1] = uint8_t(std::clamp(y * 255 / std::max(h, 1) + grain, 0, 255));
            row[x * 3 + 2] = uint8_t(std::clamp(int(seed * 40 % 256) + grain, 0, 255));
        }
    }
    return b;
}

// Serves the main-thread queue until done() holds. The cap only keeps a broken run from
// hanging the test program; reaching it fails the caller's next assertion.
inline bool PumpUntil(const std::function<bool()>& done, int capMs = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        platform::WaitForMessages(5);
    }
    return true;
}

} // namespace testpics
