#pragma once
// WebP pictures (lossy, lossless, with alpha); an animation shows its first frame.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

struct ColorOptions;

Bitmap DecodeWebp(const uint8_t* data, size_t size, TColor background);
Bitmap LoadWebp(const std::string& path, TColor background);
// With its colours converted by the file's profile as color asks.
Bitmap DecodeWebpProfiled(const uint8_t* data, size_t size, TColor background,
                          const ColorOptions& color);
Bitmap LoadWebpProfiled(const std::string& path, TColor background, const ColorOptions& color);

} // namespace gfx
