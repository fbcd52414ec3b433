#pragma once
// The AVX2 part of the pan and zoom (PanZoom.cpp): the resampling across two blocks at a time
// (the blocks as in PanZoomSsse3.h) and the step down the rows. Callers check gfx::UseAvx2()
// first.

#include "picture/PanZoomSsse3.h"

namespace pic::avx2 {

#ifdef PIC_PANZOOM_SSSE3
// Returns how many blocks it did: all but an odd last one.
int PanZoomAcross(const uint8_t* src, const uint8_t* next, uint16_t* dst,
                  const ssse3::TAcrossBlocks& blocks);
// The leading bytes of an output row from two resampled rows, as PanZoom.cpp's Down does them;
// returns how many it did. pastCache writes them past the cache, for frames larger than it.
size_t PanZoomDown(uint8_t* d, const uint16_t* a, const uint16_t* b, uint32_t fy, size_t n,
                   bool pastCache);
#endif

} // namespace pic::avx2
