#include "show/ExportVideoSsse3.h"

#include "gfx/Bitmap.h"

#ifdef SHOW_LUMA_SSSE3
#include <immintrin.h>

#include <cstddef>

namespace show::ssse3 {

// The bytes of each colour are gathered from the interleaved row with byte shuffles, widened to
// 16 bits and weighted with one multiply-add per pair of colours (the red one paired with a
// constant 1 that carries the rounding).
__attribute__((target("ssse3"))) int LumaRow(const uint8_t* bgr, uint8_t* y, int width) {
    const __m128i wBG = _mm_setr_epi16(25, 129, 25, 129, 25, 129, 25, 129);
    const __m128i wR1 = _mm_setr_epi16(66, 128, 66, 128, 66, 128, 66, 128);
    const __m128i one = _mm_set1_epi32(1 << 16);
    const __m128i sixteen = _mm_set1_epi16(16);
    // B,G pairs and R of pixels 0..3 (from bytes 0..15) and 4..7 (from bytes 8..23).
    const __m128i bg0 = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m128i bg1 = _mm_setr_epi8(4, -1, 5, -1, 7, -1, 8, -1, 10, -1, 11, -1, 13, -1, 14, -1);
    const __m128i r0 = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m128i r1 = _mm_setr_epi8(6, -1, -1, -1, 9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const uint8_t* p = bgr + size_t(x) * gfx::BytesPerPixel;
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        __m128i sumA =
            _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(lo, bg0), wBG),
                          _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(lo, r0), one), wR1));
        __m128i sumB =
            _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(hi, bg1), wBG),
                          _mm_madd_epi16(_mm_or_si128(_mm_shuffle_epi8(hi, r1), one), wR1));
        __m128i y16 = _mm_add_epi16(
            _mm_packs_epi32(_mm_srli_epi32(sumA, 8), _mm_srli_epi32(sumB, 8)), sixteen);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(y16, y16));
    }
    return x;
}

} // namespace show::ssse3
#endif
