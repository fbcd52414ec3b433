#pragma once
// Copying short byte spans. Band and strip regions cut rows into spans of a few pixels, where a
// library call costs more than the bytes: these are copied inline, with overlapping moves
// covering the lengths between the power-of-two sizes.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gfx {

inline void CopySpan(uint8_t* d, const uint8_t* s, size_t n) {
    if (n >= 32) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        uint8_t a[16], b[16];
        std::memcpy(a, s, 16);
        std::memcpy(b, s + n - 16, 16);
        std::memcpy(d, a, 16);
        std::memcpy(d + n - 16, b, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

} // namespace gfx
