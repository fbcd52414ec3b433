#include "gfx/PixelFormat.h"

#include "gfx/Bands.h"
#include "gfx/Bitmap.h"
#include "gfx/Simd.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define GFX_WIDEN_SSSE3 1
#endif

namespace gfx {

namespace {

void WidenPlain(const uint8_t* s, uint8_t* d, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, s += BytesPerPixel, d += BytesPerQuadPixel) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
}

#ifdef GFX_WIDEN_SSSE3
// Sixteen pixels from three 16-byte loads, so nothing past the last pixel is read: each
// quarter of the 48 bytes is brought to the bottom of a register and spread to four pixels.
// An aligned destination is written past the cache: a frame is larger than the cache, and the
// next to read it is the X server, so pulling its lines in first would only cost a read.
template <bool Stream>
__attribute__((target("ssse3"))) size_t WidenSsse3(const uint8_t* s, uint8_t* d, size_t pixels) {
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
#endif

} // namespace

void WidenToBgrx(const uint8_t* bgr, uint8_t* bgrx, size_t pixels) {
    size_t done = 0;
#ifdef GFX_WIDEN_SSSE3
    if (UseSsse3())
        done = reinterpret_cast<uintptr_t>(bgrx) % 16 == 0 ? WidenSsse3<true>(bgr, bgrx, pixels)
                                                           : WidenSsse3<false>(bgr, bgrx, pixels);
#endif
    WidenPlain(bgr + done * BytesPerPixel, bgrx + done * BytesPerQuadPixel, pixels - done);
}

void WidenRowsToBgrx(const uint8_t* bgr, size_t bgrStride, uint8_t* bgrx, size_t bgrxStride,
                     int width, int rows) {
    InTwoBands(rows, int64_t(width) * rows, [=](int first, int last) {
        for (int y = first; y < last; ++y)
            WidenToBgrx(bgr + size_t(y) * bgrStride, bgrx + size_t(y) * bgrxStride, size_t(width));
    });
}

} // namespace gfx
