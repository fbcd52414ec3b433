#pragma once
// WebP pictures (lossy, lossless, with alpha); an animation shows its first frame.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

Bitmap DecodeWebp(const uint8_t* data, size_t size, TColor background);
Bitmap LoadWebp(const std::string& path, TColor background);

} // namespace gfx
