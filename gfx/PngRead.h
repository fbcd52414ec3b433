#pragma once
// Readers of the formats phones and cameras write besides JPEG: PNG, WebP, HEIC/HEIF and
// TIFF. Each decodes a file (or bytes in memory) into a 24-bit bitmap with transparency
// composed onto a background colour, refuses pictures beyond MaxPicturePixels before
// allocating them, and raises std::runtime_error on anything it cannot read.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

struct ColorOptions;

Bitmap DecodePng(const uint8_t* data, size_t size, TColor background);
Bitmap LoadPng(const std::string& path, TColor background);
// With its colours converted by the file's profile as color asks.
Bitmap DecodePngProfiled(const uint8_t* data, size_t size, TColor background,
                         const ColorOptions& color);
Bitmap LoadPngProfiled(const std::string& path, TColor background, const ColorOptions& color);

// Straight (not premultiplied) 8-bit R, G, B, A rows, rowBytes apart, over background.
Bitmap ComposeRgba(const uint8_t* rgba, size_t rowBytes, int width, int height, TColor background);

} // namespace gfx
