/*
 * Turns a row's column map into byte-shuffle masks once, then builds each row's five-pixel chunks
 * from them. BuildMasks must run first with the same bases, after which ShuffleChunks1 or
 * ShuffleChunks2 reads 16 mask bytes per window for chunk j. Offsets are taken relative to each
 * chunk's base, so only their low byte is used.
 */
#include "gfx/DrawSsse3.h"

#include "gfx/Bitmap.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace gfx::ssse3 {

// Each chunk's 15 bytes as positions in its windows. Two windows read as one of 32 bytes: the
// first mask takes positions below 16 and sets the high bit (which clears) on the others, the
// second the reverse.
__attribute__((target("ssse3"))) void BuildMasks(const uint32_t* xoff, const uint32_t* bases,
                                                 int count, int loads, uint8_t* masks) {
    // first4 copies the low byte of each of the first four relative offsets into three
    // neighbouring bytes, and fifth puts the fifth one in bytes 12 to 14. Adding component then
    // steps 0, 1, 2 through each pixel's bytes. Control bytes of -1 give zero, so byte 15 becomes
    // position 0.
    const __m128i first4 = _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
    const __m128i fifth =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, -1);
    const __m128i component = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0);
    __m128i* out = reinterpret_cast<__m128i*>(masks);
    for (int j = 0; j < count; ++j) {
        const uint32_t* px = xoff + size_t(j) * ChunkPixels;
        const __m128i base = _mm_set1_epi32(int(bases[j]));
        const __m128i a =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px)), base);
        const __m128i b = _mm_sub_epi32(_mm_cvtsi32_si128(int(px[4])), base);
        const __m128i at = _mm_add_epi8(
            _mm_or_si128(_mm_shuffle_epi8(a, first4), _mm_shuffle_epi8(b, fifth)), component);
        if (loads == 1) {
            _mm_storeu_si128(out + j, at);
        } else {
            // Adding 0x70 keeps positions 0 to 15 below 0x80 with their low four bits intact and
            // lifts 16 to 31 to 0x80 and above, which clear; subtracting 16 does the reverse for
            // the second window.
            _mm_storeu_si128(out + 2 * j, _mm_add_epi8(at, _mm_set1_epi8(0x70)));
            _mm_storeu_si128(out + 2 * j + 1, _mm_sub_epi8(at, _mm_set1_epi8(16)));
        }
    }
}

__attribute__((target("ssse3"))) void ShuffleChunks1(uint8_t* out, const uint8_t* in,
                                                     const uint32_t* bases, const uint8_t* masks,
                                                     int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + bases[j]));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks) + j);
        // Chunk j starts 15 bytes after chunk j - 1, so the 16th stored byte lands on the next
        // chunk's first byte, which is written again.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(j) * BytesPerPixel * ChunkPixels),
                         _mm_shuffle_epi8(v, m));
    }
}

__attribute__((target("ssse3"))) void ShuffleChunks2(uint8_t* out, const uint8_t* in,
                                                     const uint32_t* bases, const uint8_t* masks,
                                                     int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
        const uint8_t* w = in + bases[j];
        const __m128i* m = reinterpret_cast<const __m128i*>(masks) + 2 * j;
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)),
                                           _mm_loadu_si128(m));
        const __m128i b = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16)), _mm_loadu_si128(m + 1));
        // Each byte comes from one window while the other mask clears it, so OR merges them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(j) * BytesPerPixel * ChunkPixels),
                         _mm_or_si128(a, b));
    }
}

} // namespace gfx::ssse3
#endif
