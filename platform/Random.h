#pragma once
// The one process-wide uniform generator every random choice draws from. Seedable, so tests
// and --seed make random effects and shuffles repeatable.

#include <cstdint>

namespace platform {

// Seeds from the clock.
void Randomize();
void RandSeed(uint32_t seed);
// A uniform integer in 0..n-1; 0 when n <= 0.
int Random(int n);

} // namespace platform
