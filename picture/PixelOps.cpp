#include "picture/PixelOps.h"

#include "gfx/Bands.h"
#include "gfx/Simd.h"
#include "picture/PixelOpsSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pic {

using namespace pixelops;

namespace {

// d may be o: each byte is read before it is written.
void BlendScalar(uint8_t* d, const uint8_t* o, const uint8_t* s, size_t n, int percent) {
    const uint32_t mOld = WeightMul(100 - percent), mNew = WeightMul(percent);
    for (size_t i = 0; i < n; ++i)
        d[i] = uint8_t(((o[i] * mOld) >> 16) + ((s[i] * mNew) >> 16));
}

#ifdef PIC_HAVE_SSE2
size_t BlendSse2(uint8_t* d, const uint8_t* o, const uint8_t* s, size_t n, int percent) {
    const __m128i mOld = _mm_set1_epi16(short(WeightMul(100 - percent)));
    const __m128i mNew = _mm_set1_epi16(short(WeightMul(percent)));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + i));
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

void BlendSpan(uint8_t* d, const uint8_t* o, const uint8_t* s, size_t n, int percent) {
    size_t done = 0;
#ifdef PIC_HAVE_X86_DISPATCH
    if (gfx::UseAvx2())
        done = BlendAvx2(d, o, s, n, percent);
#endif
#ifdef PIC_HAVE_SSE2
    done += BlendSse2(d + done, o + done, s + done, n - done, percent);
#endif
    BlendScalar(d + done, o + done, s + done, n - done, percent);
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
            BlendSpan(dst.Bits(), dst.Bits(), src.Bits(), n, percent);
        return;
    }
    for (int y = 0; y < h; ++y) {
        if (percent == 100)
            std::memcpy(dst.ScanLine(y), src.ScanLine(y), size_t(w) * gfx::BytesPerPixel);
        else
            BlendSpan(dst.ScanLine(y), dst.ScanLine(y), src.ScanLine(y),
                      size_t(w) * gfx::BytesPerPixel, percent);
    }
}

void BlendBitmaps(gfx::Bitmap& dst, const gfx::Bitmap& old, const gfx::Bitmap& src, int percent) {
    const bool sameSize = dst.Width() == old.Width() && dst.Height() == old.Height();
    if (!sameSize || src.Width() != old.Width() || src.Height() != old.Height()) {
        if (&dst != &old)
            dst = old;
        BlendBitmaps(dst, src, percent);
        return;
    }
    percent = std::clamp(percent, 0, 100);
    const size_t n = src.ByteSize();
    if (n == 0)
        return;
    // Rows have no padding, so the bitmaps are one run of bytes each.
    if (percent == 100)
        std::memcpy(dst.Bits(), src.Bits(), n);
    else if (percent == 0 && &dst != &old)
        std::memcpy(dst.Bits(), old.Bits(), n);
    else if (percent != 0) {
        // Every byte stands on its own, so a frame of a few megapixels goes half to a second
        // thread: at 4K the blend alone takes milliseconds of a frame's 16.
        uint8_t* d = dst.Bits();
        const uint8_t* o = old.Bits();
        const uint8_t* s = src.Bits();
        const size_t stride = src.Stride();
        gfx::InTwoBands(
            src.Height(), int64_t(src.Width()) * src.Height(), [=](int first, int last) {
                const size_t at = size_t(first) * stride;
                BlendSpan(d + at, o + at, s + at, size_t(last - first) * stride, percent);
            });
    }
}

namespace {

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

void RotateCopy(gfx::Bitmap& dst, const gfx::Bitmap& src, int cx, int cy, double angle) {
    const int w = std::min(dst.Width(), src.Width());
    const int h = std::min(dst.Height(), src.Height());
    if (w <= 0 || h <= 0)
        return;
    TRotateRow r{src.Bits(), src.Stride(),    src.ByteSize(),  w, h, cx,
                 cy,         std::cos(angle), std::sin(angle), 0, 0};
#ifdef PIC_HAVE_X86_DISPATCH
    const bool avx2 = gfx::UseAvx2() && r.SrcBytes < size_t(INT32_MAX);
    const bool avx512 = gfx::UseAvx512() && r.SrcBytes < size_t(INT32_MAX);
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
#ifdef PIC_HAVE_X86_DISPATCH
            if (avx512 && first <= last)
                dx = RotateRowAvx512(r, out, first, last);
            if (avx2 && dx <= last)
                dx = RotateRowAvx2(r, out, dx, last);
#endif
            for (; dx <= last; ++dx) {
                if (const uint8_t* p = SourcePixel(r.SrcBits, r.SrcStride, w, h, cx, cy, r.CA, r.SA,
                                                   r.DySa, r.DyCa, dx)) {
                    uint8_t* q = out + size_t(dx + cx) * gfx::BytesPerPixel;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                }
            }
        }
    }
}

} // namespace pic
