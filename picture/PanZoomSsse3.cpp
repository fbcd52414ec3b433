#include "picture/PanZoomSsse3.h"

#ifdef PIC_PANZOOM_SSSE3
#include <immintrin.h>

namespace pic::ssse3 {

// The multiply-add takes signed bytes, so the pixels go in less 128 and their weights sum to
// 255: (255 - f)(l - 128) + f(r - 128) stays within 16 bits, and adding l and 255 * 128 back
// gives l(256 - f) + r f exactly.
__attribute__((target("ssse3"))) void PanZoomAcross(const uint8_t* src, const uint8_t* next,
                                                    uint16_t* dst, const TAcrossBlocks& blocks) {
    const __m128i bias = _mm_set1_epi8(char(0x80));
    const __m128i back = _mm_set1_epi16(255 * 128);
    for (int b = 0; b < blocks.Count; ++b) {
        const size_t at = size_t(b) * 16;
        // Eight blocks take about a cache line of the source.
        if (next && b % 8 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(next + blocks.Bases[b]), _MM_HINT_T0);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + blocks.Bases[b]));
        const __m128i pairs =
            _mm_shuffle_epi8(_mm_xor_si128(v, bias),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks.Pairs + at)));
        const __m128i lefts = _mm_shuffle_epi8(
            v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks.Lefts + at)));
        const __m128i sum = _mm_maddubs_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks.Weights + at)), pairs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(b) * BlockChannels),
                         _mm_add_epi16(_mm_add_epi16(sum, lefts), back));
    }
}

} // namespace pic::ssse3
#endif
