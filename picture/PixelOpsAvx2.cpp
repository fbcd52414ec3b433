// The AVX2 forms of the cross-fade and the rotation.
#include "picture/PixelOpsSimd.h"

#ifdef PIC_HAVE_X86_DISPATCH
#include <immintrin.h>

namespace pic::pixelops {

__attribute__((target("avx2"))) size_t BlendAvx2(uint8_t* d, const uint8_t* o, const uint8_t* s,
                                                 size_t n, int percent) {
    const __m256i mOld = _mm256_set1_epi16(short(WeightMul(100 - percent)));
    const __m256i mNew = _mm256_set1_epi16(short(WeightMul(percent)));
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // The unpacks work within 128-bit halves and the pack undoes them the same way, so
        // the bytes come back in their own places.
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + i));
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(dv, zero), mOld),
                                      _mm256_mulhi_epu16(_mm256_unpacklo_epi8(sv, zero), mNew));
        __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(dv, zero), mOld),
                                      _mm256_mulhi_epu16(_mm256_unpackhi_epi8(sv, zero), mNew));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Eight pixels at a time: coordinates in vector doubles (the same IEEE operations, and the
// conversion rounds to even like the scalar one), then one gather of the eight source pixels.
// A group with any pixel outside, or so close to the end of the source that a 4-byte read would
// run past it, is left to the scalar loop. Returns the first dx not done.
__attribute__((target("avx2"))) int RotateRowAvx2(const TRotateRow& r, uint8_t* out, int first,
                                                  int last) {
    const __m256d ca = _mm256_set1_pd(r.CA), sa = _mm256_set1_pd(r.SA);
    const __m256d dySa = _mm256_set1_pd(r.DySa), dyCa = _mm256_set1_pd(r.DyCa);
    const __m256i cx = _mm256_set1_epi32(r.CX), cy = _mm256_set1_epi32(r.CY);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i w = _mm256_set1_epi32(r.W), h = _mm256_set1_epi32(r.H);
    const __m256i stride = _mm256_set1_epi32(int(r.SrcStride));
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i safe = _mm256_set1_epi32(int(r.SrcBytes) - 4);
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    // Bytes 0-2 of each 32-bit lane, packed to the low 12 bytes of each 128-bit half, then the
    // halves joined into 24 contiguous bytes.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int dx = first;
    for (; dx + 7 <= last; dx += 8) {
        __m256d d0 = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(dx), steps));
        __m256d d1 = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(dx + 4), steps));
        __m128i sx0 = _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_mul_pd(d0, ca), dySa));
        __m128i sx1 = _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_mul_pd(d1, ca), dySa));
        __m128i sy0 = _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(d0, sa), dyCa));
        __m128i sy1 = _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(d1, sa), dyCa));
        __m256i sx = _mm256_add_epi32(_mm256_set_m128i(sx1, sx0), cx);
        __m256i sy = _mm256_add_epi32(_mm256_set_m128i(sy1, sy0), cy);
        __m256i offset =
            _mm256_add_epi32(_mm256_mullo_epi32(sy, stride), _mm256_mullo_epi32(sx, three));
        __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(sx, minusOne), _mm256_cmpgt_epi32(w, sx)),
            _mm256_and_si256(_mm256_cmpgt_epi32(sy, minusOne), _mm256_cmpgt_epi32(h, sy)));
        inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(offset, safe), inside);
        uint8_t* q = out + size_t(dx + r.CX) * gfx::BytesPerPixel;
        if (_mm256_movemask_epi8(inside) == -1) {
            __m256i px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r.SrcBits), offset, 1);
            px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pack), join);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(px));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_extracti128_si256(px, 1));
        } else {
            for (int i = 0; i < 8; ++i) {
                if (const uint8_t* p = SourcePixel(r.SrcBits, r.SrcStride, r.W, r.H, r.CX, r.CY,
                                                   r.CA, r.SA, r.DySa, r.DyCa, dx + i)) {
                    q[i * gfx::BytesPerPixel] = p[0];
                    q[i * gfx::BytesPerPixel + 1] = p[1];
                    q[i * gfx::BytesPerPixel + 2] = p[2];
                }
            }
        }
    }
    return dx;
}

} // namespace pic::pixelops
#endif
