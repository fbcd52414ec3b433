#pragma once
// The SSSE3 part of the transitions' scaled copy (Draw.cpp): rows built from chunks of five
// destination pixels, each one byte shuffle of one or two 16-byte windows of the source row.
// Callers check gfx::UseSsse3() first.

#include <cstdint>

namespace gfx::ssse3 {

constexpr int ChunkPixels = 5;

#if defined(__x86_64__)
// The shuffle masks of count chunks (16 bytes per window, loads windows per chunk) from the
// byte offsets xoff of the row's source pixels and each chunk's first window bases.
void BuildMasks(const uint32_t* xoff, const uint32_t* bases, int count, int loads, uint8_t* masks);
// Chunks j0..j1 of a row: out is the row's first pixel, in the source row.
void ShuffleChunks1(uint8_t* out, const uint8_t* in, const uint32_t* bases, const uint8_t* masks,
                    int j0, int j1);
void ShuffleChunks2(uint8_t* out, const uint8_t* in, const uint32_t* bases, const uint8_t* masks,
                    int j0, int j1);
#endif

} // namespace gfx::ssse3
