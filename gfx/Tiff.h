#pragma once
// TIFF pictures: the first page, in any of libtiff's colour layouts, stood upright by its
// orientation tag, its alpha composed onto the background.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

struct ColorOptions;

Bitmap DecodeTiff(const uint8_t* data, size_t size, TColor background);
Bitmap LoadTiff(const std::string& path, TColor background);
// With its colours converted by the file's profile as color asks.
Bitmap DecodeTiffProfiled(const uint8_t* data, size_t size, TColor background,
                          const ColorOptions& color);
Bitmap LoadTiffProfiled(const std::string& path, TColor background, const ColorOptions& color);

} // namespace gfx
