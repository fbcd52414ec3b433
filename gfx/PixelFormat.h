#pragma once
// Our bitmaps keep three bytes a pixel (B,G,R); X servers and the Windows screen take four
// (B,G,R,X). Widening a whole frame is on the path of every frame put on screen, so it has a
// vector form beside the plain one.

#include <cstddef>
#include <cstdint>

namespace gfx {

// pixels B,G,R triples from bgr to B,G,R,0 quads at bgrx. The ranges must not overlap.
void WidenToBgrx(const uint8_t* bgr, uint8_t* bgrx, size_t pixels);

} // namespace gfx
