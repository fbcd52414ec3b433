#pragma once
// The SSSE3 part of widening 24-bit rows to the screen's 32-bit pixels (PixelFormat.cpp).
// Callers check gfx::UseSsse3() first.

#include <cstddef>
#include <cstdint>

namespace gfx::ssse3 {

#if defined(__x86_64__)
// Widens the first pixels of a row, sixteen at a time; returns how many it widened (the rest,
// fewer than sixteen, are the caller's).
size_t Widen(const uint8_t* bgr, uint8_t* bgrx, size_t pixels);
#endif

} // namespace gfx::ssse3
