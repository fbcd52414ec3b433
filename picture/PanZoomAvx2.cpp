#include "picture/PanZoomAvx2.h"

#ifdef PIC_PANZOOM_SSSE3
#include <immintrin.h>

namespace pic::avx2 {

// Two blocks at a time, one in each 128-bit half, with the same arithmetic as the SSSE3 form;
// an odd last block is left to the caller.
__attribute__((target("avx2"))) int PanZoomAcross(const uint8_t* src, const uint8_t* next,
                                                  uint16_t* dst,
                                                  const ssse3::TAcrossBlocks& blocks) {
    const __m256i bias = _mm256_set1_epi8(char(0x80));
    const __m256i back = _mm256_set1_epi16(255 * 128);
    int b = 0;
    for (; b + 2 <= blocks.Count; b += 2) {
        const size_t at = size_t(b) * 16;
        if (next && b % 8 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(next + blocks.Bases[b]), _MM_HINT_T0);
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + blocks.Bases[b]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + blocks.Bases[b + 1])), 1);
        const __m256i pairs = _mm256_shuffle_epi8(
            _mm256_xor_si256(v, bias),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks.Pairs + at)));
        const __m256i lefts = _mm256_shuffle_epi8(
            v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks.Lefts + at)));
        const __m256i sum = _mm256_maddubs_epi16(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks.Weights + at)), pairs);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(b) * ssse3::BlockChannels),
                            _mm256_add_epi16(_mm256_add_epi16(sum, lefts), back));
    }
    return b;
}

namespace {

// Sixteen channels of the output row, in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i DownLanes(const uint16_t* a, const uint16_t* b,
                                                         uint32_t fy, __m256i wa, __m256i wb) {
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    if (fy == 0)
        return _mm256_srli_epi16(_mm256_add_epi16(va, half), 8);
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(va, wa), _mm256_mulhi_epu16(vb, wb));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, half), 8);
}

// Thirty-two bytes of the output row from channel k on.
__attribute__((target("avx2"))) inline __m256i
DownBytes(const uint16_t* a, const uint16_t* b, size_t k, uint32_t fy, __m256i wa, __m256i wb) {
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi16(DownLanes(a + k, b + k, fy, wa, wb),
                            DownLanes(a + k + 16, b + k + 16, fy, wa, wb)),
        0xD8);
}

} // namespace

// The high halves of the 16-bit products, as the plain loop takes them, and the pack's lane
// order put right by one cross-lane permute.
__attribute__((target("avx2"))) size_t PanZoomDown(uint8_t* d, const uint16_t* a, const uint16_t* b,
                                                   uint32_t fy, size_t n, bool pastCache) {
    const __m256i wa = _mm256_set1_epi16(short(uint16_t((256 - fy) << 8)));
    const __m256i wb = _mm256_set1_epi16(short(uint16_t(fy << 8)));
    if (n < 64)
        return 0;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), DownBytes(a, b, 0, fy, wa, wb));
    size_t k = 32;
    if (pastCache) {
        // From the first aligned byte, which may be one the store above wrote: the same value.
        k = (32 - reinterpret_cast<uintptr_t>(d) % 32) % 32;
        for (; k + 32 <= n; k += 32)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + k), DownBytes(a, b, k, fy, wa, wb));
        _mm_sfence();
    }
    for (; k + 32 <= n; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), DownBytes(a, b, k, fy, wa, wb));
    return k;
}

} // namespace pic::avx2
#endif
