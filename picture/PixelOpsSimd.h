#pragma once
// What the per-pixel transitions share with their vector code, which lives in one file per
// instruction set (PixelOpsAvx2.cpp, PixelOpsAvx512.cpp) and is chosen at run time through
// gfx/Simd.h.

#include "gfx/Bitmap.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PIC_HAVE_SSE2 1
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PIC_HAVE_X86_DISPATCH 1
#endif

namespace pic::pixelops {

// byte * a div 100 for a byte and a weight a of 0..99 as one high-half multiply,
// (byte * m) >> 16 with m = ceil(a * 65536 / 100): m / 65536 exceeds a / 100 by less than
// 1 / 65536, so the product exceeds byte * a / 100 by less than 255 / 65536 < 0.004, while the
// fraction of byte * a / 100 is a whole number of hundredths and at most 0.99, so the quotient
// never reaches the next integer. Weights of 100 do not come here (the callers copy instead).
constexpr uint32_t WeightMul(int a) {
    return (uint32_t(a) * 65536 + 99) / 100;
}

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

// The source pixel of dst pixel (cx + dx, y), or null when it falls outside. The same
// operations as the plain formula, so the rounding is identical.
inline const uint8_t* SourcePixel(const uint8_t* srcBits, size_t srcStride, int w, int h, int cx,
                                  int cy, double ca, double sa, double dySa, double dyCa, int dx) {
    const int sx = cx + RoundEven(double(dx) * ca - dySa);
    const int sy = cy + RoundEven(double(dx) * sa + dyCa);
    if (unsigned(sx) < unsigned(w) && unsigned(sy) < unsigned(h))
        return srcBits + size_t(sy) * srcStride + size_t(sx) * gfx::BytesPerPixel;
    return nullptr;
}

struct TRotateRow {
    const uint8_t* SrcBits;
    size_t SrcStride;
    size_t SrcBytes;
    int W, H, CX, CY;
    double CA, SA, DySa, DyCa;
};

#ifdef PIC_HAVE_X86_DISPATCH
// The cross-fade of n bytes of o (old) and s (new) into d, which may be o, 32 at a time;
// returns how many were done.
size_t BlendAvx2(uint8_t* d, const uint8_t* o, const uint8_t* s, size_t n, int percent);
// One row of a rotation from dx = first on, 8 or 16 pixels at a time; returns the first dx not
// done.
int RotateRowAvx2(const TRotateRow& r, uint8_t* out, int first, int last);
int RotateRowAvx512(const TRotateRow& r, uint8_t* out, int first, int last);
#endif

} // namespace pic::pixelops
