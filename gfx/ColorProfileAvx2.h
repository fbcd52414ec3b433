#pragma once
// The AVX2 part of the colour conversion's own tables (ColorProfile.cpp): linear values through
// the matrix to the output tables' indexes, eight at a time. Callers check gfx::UseAvx2() first.

#include <cstdint>

namespace gfx::avx2 {

#if defined(__SSE2__)
// The output tables' indexes of n linear R, G, B values (n a multiple of eight, the arrays
// 32-byte aligned): through matrix, clipped to 0..1, square-rooted and scaled to outSteps.
void ColorIndexes(const float (*matrix)[3], float outSteps, const float (*linear)[256],
                  int32_t (*index)[256], int n);
#endif

} // namespace gfx::avx2
