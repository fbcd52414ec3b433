#include "gfx/PixelFormatSsse3.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace gfx::ssse3 {

namespace {

// Sixteen pixels from three 16-byte loads, so nothing past the last pixel is read: each
// quarter of the 48 bytes is brought to the bottom of a register and spread to four pixels.
// An aligned destination is written past the cache: a frame is larger than the cache, and the
// next to read it is the X server, so pulling its lines in first would only cost a read.
template <bool Stream>
__attribute__((target("ssse3"))) size_t WidenRow(const uint8_t* s, uint8_t* d, size_t pixels) {
    const __m128i spread =
        _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    auto put = [](__m128i* p, __m128i v) {
        if constexpr (Stream)
            _mm_stream_si128(p, v);
        else
            _mm_storeu_si128(p, v);
    };
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16, s += 48, d += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        auto* out = reinterpret_cast<__m128i*>(d);
        put(out, _mm_shuffle_epi8(a, spread));
        put(out + 1, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread));
        put(out + 2, _mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread));
        put(out + 3, _mm_shuffle_epi8(_mm_srli_si128(c, 4), spread));
    }
    if constexpr (Stream)
        _mm_sfence();
    return i;
}

} // namespace

size_t Widen(const uint8_t* bgr, uint8_t* bgrx, size_t pixels) {
    return reinterpret_cast<uintptr_t>(bgrx) % 16 == 0 ? WidenRow<true>(bgr, bgrx, pixels)
                                                       : WidenRow<false>(bgr, bgrx, pixels);
}

} // namespace gfx::ssse3

#endif
