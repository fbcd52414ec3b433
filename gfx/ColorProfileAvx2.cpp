/*
 * Applies each of the three matrix rows to eight linear R, G, B values per step and stores the
 * output-table indexes; the aligned loads and stores take whole groups of eight, and the AVX2
 * target lets an SSE2 build call it when chosen at run time.
 */
#include "gfx/ColorProfileAvx2.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace gfx::avx2 {

__attribute__((target("avx2"))) void ColorIndexes(const float (*matrix)[3], float outSteps,
                                                  const float (*linear)[256], int32_t (*index)[256],
                                                  int n) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 steps = _mm256_set1_ps(outSteps), half = _mm256_set1_ps(0.5f);
    __m256 m[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            m[c][k] = _mm256_set1_ps(matrix[c][k]);
    for (int i = 0; i < n; i += 8) {
        const __m256 r = _mm256_load_ps(linear[0] + i), g = _mm256_load_ps(linear[1] + i),
                     b = _mm256_load_ps(linear[2] + i);
        for (int c = 0; c < 3; ++c) {
            __m256 v =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[c][0], r), _mm256_mul_ps(m[c][1], g)),
                              _mm256_mul_ps(m[c][2], b));
            v = _mm256_min_ps(_mm256_max_ps(v, zero), one);
            // The square root reshapes the clipped value, and adding 0.5 before truncation rounds
            // to nearest: with outSteps 255, v = 0.25 gives 0.5 * 255 + 0.5 = 128.
            v = _mm256_add_ps(_mm256_mul_ps(_mm256_sqrt_ps(v), steps), half);
            _mm256_store_si256(reinterpret_cast<__m256i*>(index[c] + i), _mm256_cvttps_epi32(v));
        }
    }
}

} // namespace gfx::avx2
#endif
