#include "picture/PanZoomSsse3.h"

#include "gfx/Bitmap.h"

#ifdef PIC_PANZOOM_SSSE3
#include <immintrin.h>

#include <cstddef>

namespace pic::ssse3 {

// One 16-byte load holds both source pixels of all four columns (the view is enlarged, so they
// lie within five neighbouring pixels).
__attribute__((target("ssse3"))) void PanZoomAcross(const uint8_t* src, uint16_t* dst, int blocks,
                                                    const uint32_t* bases, const uint8_t* masks,
                                                    const uint16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    for (int b = 0; b < blocks; ++b) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bases[b]));
        const auto* m = reinterpret_cast<const __m128i*>(masks + size_t(b) * BlockMaskBytes);
        const auto* w = reinterpret_cast<const __m128i*>(weights + size_t(b) * BlockWeights);
        const __m128i l = _mm_shuffle_epi8(v, _mm_loadu_si128(m));
        const __m128i r = _mm_shuffle_epi8(v, _mm_loadu_si128(m + 1));
        // 255 * 256 at most: the 16-bit sums are exact.
        const __m128i lo =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), _mm_loadu_si128(w)),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(r, zero), _mm_loadu_si128(w + 1)));
        const __m128i hi =
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), _mm_loadu_si128(w + 2)),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(r, zero), _mm_loadu_si128(w + 3)));
        // Twelve channels: eight from the low half, four from the high one.
        uint16_t* out = dst + size_t(b) * BlockColumns * gfx::BytesPerPixel;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), hi);
    }
}

} // namespace pic::ssse3
#endif
