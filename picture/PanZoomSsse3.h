#pragma once
// The SSSE3 part of the pan and zoom (PanZoom.cpp), and what its AVX2 part (PanZoomAvx2.h)
// shares with it. Callers check gfx::UseSsse3() first.
//
// Across works on blocks of eight output channels (a resampled row is three 16-bit channels a
// column, so a block may start inside a column). The source bytes of a block's channels lie in
// one 16-byte window of the source row: byte shuffles pick each channel's left and right bytes
// as neighbours, and one multiply-add of unsigned weights with signed bytes weights them.

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PIC_PANZOOM_SSSE3 1
#endif

namespace pic::ssse3 {

constexpr int BlockChannels = 8;

// The tables of one source row's blocks, 16 bytes a block in each array: for block b, Pairs
// picks (left, right) byte pairs from the window at Bases[b], Lefts the left bytes alone as
// 16-bit lanes, Weights holds (255 - f, f) per channel, f the right pixel's weight in 256ths.
struct TAcrossBlocks {
    const uint32_t* Bases;
    const uint8_t* Pairs;
    const uint8_t* Lefts;
    const uint8_t* Weights;
    int Count;
};

#ifdef PIC_PANZOOM_SSSE3
// The blocks' channels of one source row src into dst, 8.8 fixed point. next is the row to be
// resampled after this one (null for none): its bytes are asked for on the way, since the
// processor's own prefetching stops at each page of a row.
void PanZoomAcross(const uint8_t* src, const uint8_t* next, uint16_t* dst,
                   const TAcrossBlocks& blocks);
#endif

} // namespace pic::ssse3
