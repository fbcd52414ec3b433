#pragma once
// HEIC/HEIF pictures (and AVIF, which shares the container): the primary image, turned and
// mirrored as the file says, its alpha composed onto the background.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

struct ColorOptions;

Bitmap DecodeHeif(const uint8_t* data, size_t size, TColor background);
Bitmap LoadHeif(const std::string& path, TColor background);
// With its colours converted by the file's profile as color asks.
Bitmap DecodeHeifProfiled(const uint8_t* data, size_t size, TColor background,
                          const ColorOptions& color);
Bitmap LoadHeifProfiled(const std::string& path, TColor background, const ColorOptions& color);

} // namespace gfx
