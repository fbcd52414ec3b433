#pragma once
// Our bitmaps keep three bytes a pixel (B,G,R); X servers and the Windows screen take four
// (B,G,R,X). Widening a whole frame is on the path of every frame put on screen, so it has a
// vector form beside the plain one.

#include <cstddef>
#include <cstdint>

namespace gfx {

// pixels B,G,R triples from bgr to B,G,R,0 quads at bgrx. The ranges must not overlap.
void WidenToBgrx(const uint8_t* bgr, uint8_t* bgrx, size_t pixels);

// rows rows of width pixels, from bgr (rows bgrStride bytes apart) to bgrx (bgrxStride apart).
// A frame of a few megapixels goes half to a second thread: at 4K the widening alone is a
// sixth of a frame's time at 60 per second.
void WidenRowsToBgrx(const uint8_t* bgr, size_t bgrStride, uint8_t* bgrx, size_t bgrxStride,
                     int width, int rows);

} // namespace gfx
