#pragma once
// Drawing on 24-bit bitmaps. Every routine clips to the destination bitmap; pixels outside the
// target area are never touched.

#include "gfx/Bitmap.h"
#include "gfx/Region.h"

#include <cstdint>
#include <vector>

namespace gfx {

void FillRect(Bitmap& dst, const Rect& r, TColor c);

// src unscaled with its top-left at (x, y); negative offsets are fine.
void DrawBitmap(Bitmap& dst, int x, int y, const Bitmap& src);

// Copies src(x, y) to dst(x, y) for every pixel of the region (both in the same coordinates),
// clipped to both bitmaps.
void CopyThroughRegion(Bitmap& dst, const Bitmap& src, const Region& rgn);

// The transitions' scaled copy: rectangle s of src into rectangle d of dst with nearest
// pixels and no smoothing. MirrorX / MirrorY take the source reversed along that axis (d's
// pixels stay the same). A d or s without area draws nothing. Parts of d outside dst, and
// outside clip when given, are cut off; source pixels are only read from inside src (s is cut
// to src's bounds first, the way the stretching copy of a bitmap canvas does).
//
// The copy works out maps of rows and columns first; scratch, when given, keeps their storage
// from call to call so that repeated frames allocate nothing.
struct StretchScratch {
    std::vector<uint32_t> Columns, Rows, Bases;
    std::vector<uint8_t> Masks;
};
void StretchCopy(Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& s,
                 const Region* clip = nullptr, bool mirrorX = false, bool mirrorY = false,
                 StretchScratch* scratch = nullptr);

// Fitting a photo: the whole of src drawn into rectangle d of dst with a proper filter (area
// average when shrinking, smooth when enlarging), clipped to dst.
void DrawScaled(Bitmap& dst, const Rect& d, const Bitmap& src);

// Tiles: copies of tile placed at (originX + i*w, originY + j*h) covering rectangle r, each
// cut to r and to dst.
void TileFill(Bitmap& dst, const Rect& r, const Bitmap& tile, int originX, int originY);

} // namespace gfx
