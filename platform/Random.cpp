#include "platform/Random.h"

#include <chrono>
#include <random>

namespace platform {

namespace {
std::mt19937& Generator() {
    static std::mt19937 gen(5489u);
    return gen;
}
} // namespace

void Randomize() {
    auto now = std::chrono::steady_clock::now().time_since_epoch().count() ^
               std::chrono::system_clock::now().time_since_epoch().count();
    RandSeed(uint32_t(now) ^ uint32_t(uint64_t(now) >> 32));
}

void RandSeed(uint32_t seed) {
    Generator().seed(seed);
}

int Random(int n) {
    if (n <= 0)
        return 0;
    // Multiply-shift keeps one draw per call (the shuffle and effect sequences stay stable for
    // a seed) and is uniform enough for choices this small.
    return int((uint64_t(Generator()()) * uint64_t(n)) >> 32);
}

} // namespace platform
