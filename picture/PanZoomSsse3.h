#pragma once
// The vector parts of the pan and zoom (PanZoom.cpp): the SSSE3 form of the resampling across
// here, the AVX2 forms of it and of the step down the rows in PanZoomAvx2.cpp. Callers check
// gfx::UseSsse3() or gfx::UseAvx2() first.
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
