#pragma once
// Per-pixel transitions on 24-bit bitmaps: the cross-fade and the rotation.

#include "gfx/Bitmap.h"

#include <cstdint>

namespace pic {

// One colour byte of the cross-fade: old*(100-P) div 100 + new*P div 100, each product divided
// on its own (so the result is not the rounded mix, and it never exceeds 255).
constexpr uint8_t BlendByte(int old, int fresh, int percent) {
    return uint8_t((old * (100 - percent)) / 100 + (fresh * percent) / 100);
}

// Every colour byte of dst becomes BlendByte(dst, src, percent). Only the area both bitmaps
// cover is touched; a percent outside 0..100 is taken as the nearer end.
void BlendBitmaps(gfx::Bitmap& dst, const gfx::Bitmap& src, int percent);
// dst becomes what a copy of old followed by the call above makes it, in one pass over the
// bytes when the three are the same size. dst may be old.
void BlendBitmaps(gfx::Bitmap& dst, const gfx::Bitmap& old, const gfx::Bitmap& src, int percent);

// Every pixel (x, y) of dst takes pixel (sx, sy) of src, where (sx, sy) is (x, y) turned by
// `angle` radians about (cx, cy), each coordinate rounded to the nearest integer with halves to
// even. Pixels whose source lies outside keep their value.
void RotateCopy(gfx::Bitmap& dst, const gfx::Bitmap& src, int cx, int cy, double angle);

} // namespace pic
