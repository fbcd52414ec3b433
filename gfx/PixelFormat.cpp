/*
 * Widens three-byte B,G,R pixels into four-byte B,G,R,0 pixels. When SSSE3 is present, the vector
 * routine widens whole groups of sixteen and a plain loop finishes the rest; whole frames are
 * split into two bands of rows.
 */
#include "gfx/PixelFormat.h"

#include "gfx/Bands.h"
#include "gfx/Bitmap.h"
#include "gfx/PixelFormatSsse3.h"
#include "gfx/Simd.h"

namespace gfx {

namespace {

void WidenPlain(const uint8_t* s, uint8_t* d, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, s += BytesPerPixel, d += BytesPerQuadPixel) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
    }
}

} // namespace

void WidenToBgrx(const uint8_t* bgr, uint8_t* bgrx, size_t pixels) {
    size_t done = 0;
#if defined(__x86_64__)
    if (UseSsse3())
        done = ssse3::Widen(bgr, bgrx, pixels);
#endif
    // Without SSSE3, done stays 0 and this loop widens every pixel; with it, 100 pixels leave 4
    // here after the vector code took 96.
    WidenPlain(bgr + done * BytesPerPixel, bgrx + done * BytesPerQuadPixel, pixels - done);
}

void WidenRowsToBgrx(const uint8_t* bgr, size_t bgrStride, uint8_t* bgrx, size_t bgrxStride,
                     int width, int rows) {
    InTwoBands(rows, int64_t(width) * rows, [=](int first, int last) {
        for (int y = first; y < last; ++y)
            WidenToBgrx(bgr + size_t(y) * bgrStride, bgrx + size_t(y) * bgrxStride, size_t(width));
    });
}

} // namespace gfx
