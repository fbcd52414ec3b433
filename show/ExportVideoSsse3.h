#pragma once
// The SSSE3 part of the export's colour conversion (ExportVideo.cpp): luma of eight B,G,R
// pixels at a time. Callers check gfx::UseSsse3() first.

#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__)
#define SHOW_LUMA_SSSE3 1
#endif

namespace show::ssse3 {

#ifdef SHOW_LUMA_SSSE3
// Y of the first pixels of one row of width pixels, eight at a time; returns how many were
// done (the rest, fewer than eight, are the caller's).
int LumaRow(const uint8_t* bgr, uint8_t* y, int width);
#endif

} // namespace show::ssse3
