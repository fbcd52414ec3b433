#pragma once
// The SSSE3 part of the pan and zoom's resampling across (PanZoom.cpp): blocks of four output
// columns, whose source pixels all lie in one 16-byte window of the row, each picked out with
// two byte shuffles. Callers check gfx::UseSsse3() first.

#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PIC_PANZOOM_SSSE3 1
#endif

namespace pic::ssse3 {

constexpr int BlockColumns = 4;
// Per block, the shuffle masks of its left and right pixels (16 bytes each) and their weights
// (16 16-bit lanes each, low then high halves of the shuffled bytes).
constexpr int BlockMaskBytes = 32;
constexpr int BlockWeights = 32;

#ifdef PIC_PANZOOM_SSSE3
// blocks blocks of one source row src into dst, three 8.8 channels per column: bases[b] is
// where block b's window starts in the row, masks and weights are as above.
void PanZoomAcross(const uint8_t* src, uint16_t* dst, int blocks, const uint32_t* bases,
                   const uint8_t* masks, const uint16_t* weights);
#endif

} // namespace pic::ssse3
