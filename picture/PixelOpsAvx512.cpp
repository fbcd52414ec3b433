// The AVX-512 form of the rotation.
#include "picture/PixelOpsSimd.h"

#ifdef PIC_HAVE_X86_DISPATCH
#include <immintrin.h>

namespace pic::pixelops {

// GCC 12 reports the deliberately undefined upper parts inside its own AVX-512 intrinsics as
// uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Sixteen pixels at a time. Pixels whose source is outside are masked off in the gather and in
// the store, so the edges of the rotated picture stay in the vector loop; only a group that
// would read the last bytes of the source goes to the scalar loop.
__attribute__((target("avx512f,avx512bw,bmi2"))) int
RotateRowAvx512(const TRotateRow& r, uint8_t* out, int first, int last) {
    const __m512d ca = _mm512_set1_pd(r.CA), sa = _mm512_set1_pd(r.SA);
    const __m512d dySa = _mm512_set1_pd(r.DySa), dyCa = _mm512_set1_pd(r.DyCa);
    const __m512i cx = _mm512_set1_epi32(r.CX), cy = _mm512_set1_epi32(r.CY);
    const __m512i w = _mm512_set1_epi32(r.W), h = _mm512_set1_epi32(r.H);
    const __m512i stride = _mm512_set1_epi32(int(r.SrcStride));
    const __m512i safe = _mm512_set1_epi32(int(r.SrcBytes) - 4);
    const __m512d eight = _mm512_set1_pd(8.0), sixteen = _mm512_set1_pd(16.0);
    // Bytes 0-2 of each 32-bit lane to the low 12 bytes of each 128-bit block, then the four
    // blocks' 12 bytes joined into 48 contiguous bytes.
    const __m512i pack = _mm512_broadcast_i32x4(
        _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m512i join = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    __m512d d0 =
        _mm512_add_pd(_mm512_set1_pd(double(first)), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    int dx = first;
    for (; dx + 15 <= last; dx += 16, d0 = _mm512_add_pd(d0, sixteen)) {
        const __m512d d1 = _mm512_add_pd(d0, eight);
        __m256i sx0 = _mm512_cvtpd_epi32(_mm512_sub_pd(_mm512_mul_pd(d0, ca), dySa));
        __m256i sx1 = _mm512_cvtpd_epi32(_mm512_sub_pd(_mm512_mul_pd(d1, ca), dySa));
        __m256i sy0 = _mm512_cvtpd_epi32(_mm512_add_pd(_mm512_mul_pd(d0, sa), dyCa));
        __m256i sy1 = _mm512_cvtpd_epi32(_mm512_add_pd(_mm512_mul_pd(d1, sa), dyCa));
        __m512i sx = _mm512_add_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(sx0), sx1, 1), cx);
        __m512i sy = _mm512_add_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(sy0), sy1, 1), cy);
        // Unsigned comparisons also reject negative coordinates.
        __mmask16 inside = _mm512_cmplt_epu32_mask(sx, w) & _mm512_cmplt_epu32_mask(sy, h);
        if (!inside)
            continue;
        __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(sy, stride),
                                          _mm512_add_epi32(sx, _mm512_add_epi32(sx, sx)));
        uint8_t* q = out + size_t(dx + r.CX) * gfx::BytesPerPixel;
        if (_mm512_mask_cmpgt_epi32_mask(inside, offset, safe)) {
            for (int i = 0; i < 16; ++i) {
                if (const uint8_t* p = SourcePixel(r.SrcBits, r.SrcStride, r.W, r.H, r.CX, r.CY,
                                                   r.CA, r.SA, r.DySa, r.DyCa, dx + i)) {
                    q[i * gfx::BytesPerPixel] = p[0];
                    q[i * gfx::BytesPerPixel + 1] = p[1];
                    q[i * gfx::BytesPerPixel + 2] = p[2];
                }
            }
            continue;
        }
        __m512i px =
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, offset, r.SrcBits, 1);
        px = _mm512_permutexvar_epi32(join, _mm512_shuffle_epi8(px, pack));
        // Each pixel's bit becomes three byte bits: spread to every third position, times 7.
        const uint64_t bytes = _pdep_u64(inside, 0x0000249249249249ull) * 7;
        _mm512_mask_storeu_epi8(q, bytes, px);
    }
    return dx;
}
#pragma GCC diagnostic pop

} // namespace pic::pixelops
#endif
