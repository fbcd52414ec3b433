#include "picture/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PIC_HAVE_SSE2 1
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define PIC_HAVE_AVX2_DISPATCH 1
#endif

namespace pic {

namespace {

// byte * a div 100 for a byte and a weight a of 0..99 as one high-half multiply,
// (byte * m) >> 16 with m = ceil(a * 65536 / 100): m / 65536 exceeds a / 100 by less than
// 1 / 65536, so the product exceeds byte * a / 100 by less than 255 / 65536 < 0.004, while the
// fraction of byte * a / 100 is a whole number of hundredths and at most 0.99, so the quotient
// never reaches the next integer. Weights of 100 do not come here (the callers copy instead).
constexpr uint32_t WeightMul(int a) {
    return (uint32_t(a) * 65536 + 99) / 100;
}

void BlendScalar(uint8_t* d, const uint8_t* s, size_t n, int percent) {
    const uint32_t mOld = WeightMul(100 - percent), mNew = WeightMul(percent);
    for (size_t i = 0; i < n; ++i)
        d[i] = uint8_t(((d[i] * mOld) >> 16) + ((s[i] * mNew) >> 16));
}

#ifdef PIC_HAVE_SSE2
size_t BlendSse2(uint8_t* d, const uint8_t* s, size_t n, int percent) {
    const __m128i mOld = _mm_set1_epi16(short(WeightMul(100 - percent)));
    const __m128i mNew = _mm_set1_epi16(short(WeightMul(percent)));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(dv, zero), mOld),
                                   _mm_mulhi_epu16(_mm_unpacklo_epi8(sv, zero), mNew));
        __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(dv, zero), mOld),
                                   _mm_mulhi_epu16(_mm_unpackhi_epi8(sv, zero), mNew));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}
#endif

#ifdef PIC_HAVE_AVX2_DISPATCH
__attribute__((target("avx2"))) size_t BlendAvx2(uint8_t* d, const uint8_t* s, size_t n,
                                                 int percent) {
    const __m256i mOld = _mm256_set1_epi16(short(WeightMul(100 - percent)));
    const __m256i mNew = _mm256_set1_epi16(short(WeightMul(percent)));
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // The unpacks work within 128-bit halves and the pack undoes them the same way, so
        // the bytes come back in their own places.
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(dv, zero), mOld),
                                      _mm256_mulhi_epu16(_mm256_unpacklo_epi8(sv, zero), mNew));
        __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(dv, zero), mOld),
                                      _mm256_mulhi_epu16(_mm256_unpackhi_epi8(sv, zero), mNew));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
    return has;
}
#endif

void BlendSpan(uint8_t* d, const uint8_t* s, size_t n, int percent) {
    size_t done = 0;
#ifdef PIC_HAVE_AVX2_DISPATCH
    if (HasAvx2())
        done = BlendAvx2(d, s, n, percent);
#endif
#ifdef PIC_HAVE_SSE2
    done += BlendSse2(d + done, s + done, n - done, percent);
#endif
    BlendScalar(d + done, s + done, n - done, percent);
}

} // namespace

void BlendBitmaps(gfx::Bitmap& dst, const gfx::Bitmap& src, int percent) {
    percent = std::clamp(percent, 0, 100);
    int w = std::min(dst.Width(), src.Width());
    int h = std::min(dst.Height(), src.Height());
    if (w <= 0 || h <= 0 || percent == 0)
        return;
    // Rows have no padding, so bitmaps of the same width are one run of bytes.
    if (dst.Width() == src.Width()) {
        size_t n = src.Stride() * size_t(h);
        if (percent == 100)
            std::memcpy(dst.Bits(), src.Bits(), n);
        else
            BlendSpan(dst.Bits(), src.Bits(), n, percent);
        return;
    }
    for (int y = 0; y < h; ++y) {
        if (percent == 100)
            std::memcpy(dst.ScanLine(y), src.ScanLine(y), size_t(w) * 3);
        else
            BlendSpan(dst.ScanLine(y), src.ScanLine(y), size_t(w) * 3, percent);
    }
}

namespace {

// Round to nearest, halves to even, for values well inside the int range: the conversion
// instruction follows the current rounding mode, which is that by default, and it does not
// go through the library call that nearbyint costs on processors without SSE4.1.
inline int RoundEven(double v) {
#ifdef PIC_HAVE_SSE2
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return int(std::nearbyint(v));
#endif
}

// The dx for which lo <= dx*c - k <= hi, widened by a pixel on each side to cover the
// rounding, as [first, last] clamped to [minDx, maxDx]; first > last when there are none.
void DxRange(double c, double k, double lo, double hi, int minDx, int maxDx, int& first,
             int& last) {
    if (std::fabs(c) < 1e-9) {
        // The coordinate hardly moves along the row; let the exact test per pixel decide.
        first = minDx;
        last = maxDx;
        return;
    }
    double a = (lo + k) / c, b = (hi + k) / c;
    if (a > b)
        std::swap(a, b);
    a = std::floor(a) - 1;
    b = std::ceil(b) + 1;
    first = a < minDx ? minDx : a > maxDx ? maxDx + 1 : int(a);
    last = b > maxDx ? maxDx : b < minDx ? minDx - 1 : int(b);
}

} // namespace

namespace {

// The source pixel of dst pixel (cx + dx, y), or null when it falls outside. The same
// operations as the plain formula, so the rounding is identical.
inline const uint8_t* SourcePixel(const uint8_t* srcBits, size_t srcStride, int w, int h, int cx,
                                  int cy, double ca, double sa, double dySa, double dyCa, int dx) {
    const int sx = cx + RoundEven(double(dx) * ca - dySa);
    const int sy = cy + RoundEven(double(dx) * sa + dyCa);
    if (unsigned(sx) < unsigned(w) && unsigned(sy) < unsigned(h))
        return srcBits + size_t(sy) * srcStride + size_t(sx) * 3;
    return nullptr;
}

struct TRotateRow {
    const uint8_t* SrcBits;
    size_t SrcStride;
    size_t SrcBytes;
    int W, H, CX, CY;
    double CA, SA, DySa, DyCa;
};

#ifdef PIC_HAVE_AVX2_DISPATCH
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
        uint8_t* q = out + size_t(dx + r.CX) * 3;
        if (_mm256_movemask_epi8(inside) == -1) {
            __m256i px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(r.SrcBits), offset, 1);
            px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pack), join);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(px));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm256_extracti128_si256(px, 1));
        } else {
            for (int i = 0; i < 8; ++i) {
                if (const uint8_t* p = SourcePixel(r.SrcBits, r.SrcStride, r.W, r.H, r.CX, r.CY,
                                                   r.CA, r.SA, r.DySa, r.DyCa, dx + i)) {
                    q[i * 3] = p[0];
                    q[i * 3 + 1] = p[1];
                    q[i * 3 + 2] = p[2];
                }
            }
        }
    }
    return dx;
}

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
        uint8_t* q = out + size_t(dx + r.CX) * 3;
        if (_mm512_mask_cmpgt_epi32_mask(inside, offset, safe)) {
            for (int i = 0; i < 16; ++i) {
                if (const uint8_t* p = SourcePixel(r.SrcBits, r.SrcStride, r.W, r.H, r.CX, r.CY,
                                                   r.CA, r.SA, r.DySa, r.DyCa, dx + i)) {
                    q[i * 3] = p[0];
                    q[i * 3 + 1] = p[1];
                    q[i * 3 + 2] = p[2];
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
#endif

} // namespace

void RotateCopy(gfx::Bitmap& dst, const gfx::Bitmap& src, int cx, int cy, double angle) {
    const int w = std::min(dst.Width(), src.Width());
    const int h = std::min(dst.Height(), src.Height());
    if (w <= 0 || h <= 0)
        return;
    TRotateRow r{src.Bits(), src.Stride(),    src.ByteSize(),  w, h, cx,
                 cy,         std::cos(angle), std::sin(angle), 0, 0};
#ifdef PIC_HAVE_AVX2_DISPATCH
    const bool avx2 = HasAvx2() && r.SrcBytes < size_t(INT32_MAX);
    const bool avx512 = HasAvx512() && r.SrcBytes < size_t(INT32_MAX);
#endif
    // A whole row of a large frame reads from hundreds of source rows, more than the cache
    // keeps until the next row wants the same lines again; strips of the frame keep that
    // working set small.
    constexpr int Strip = 1024;
    for (int x0 = 0; x0 < w; x0 += Strip) {
        const int minDx = x0 - cx, maxDx = std::min(x0 + Strip, w) - 1 - cx;
        for (int y = 0; y < h; ++y) {
            const int dy = y - cy;
            r.DySa = double(dy) * r.SA;
            r.DyCa = double(dy) * r.CA;
            // Along a row both source coordinates are linear in dx; only the stretch where
            // both can land inside needs the exact test.
            int first, last, first2, last2;
            DxRange(r.CA, r.DySa, -cx - 1.0, w - cx, minDx, maxDx, first, last);
            DxRange(r.SA, -r.DyCa, -cy - 1.0, h - cy, minDx, maxDx, first2, last2);
            first = std::max(first, first2);
            last = std::min(last, last2);
            uint8_t* out = dst.ScanLine(y);
            int dx = first;
#ifdef PIC_HAVE_AVX2_DISPATCH
            if (avx512 && first <= last)
                dx = RotateRowAvx512(r, out, first, last);
            if (avx2 && dx <= last)
                dx = RotateRowAvx2(r, out, dx, last);
#endif
            for (; dx <= last; ++dx) {
                if (const uint8_t* p = SourcePixel(r.SrcBits, r.SrcStride, w, h, cx, cy, r.CA, r.SA,
                                                   r.DySa, r.DyCa, dx)) {
                    uint8_t* q = out + size_t(dx + cx) * 3;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                }
            }
        }
    }
}

} // namespace pic
