#pragma once
// PNG pictures: a file (or bytes in memory) decoded into a 24-bit bitmap with transparency
// composed onto a background colour. Pictures beyond MaxPicturePixels are refused before
// anything is allocated, and anything that cannot be read raises std::runtime_error (naming the
// file, for the Load forms). The WebP, HEIF and TIFF readers have headers of their own; the
// first two share the composition of R, G, B, A rows declared here.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

struct ColorOptions;

// The decoded colours as they are.
Bitmap DecodePng(const uint8_t* data, size_t size, TColor background);
Bitmap LoadPng(const std::string& path, TColor background);
// With its colours converted by the file's profile as color asks.
Bitmap DecodePngProfiled(const uint8_t* data, size_t size, TColor background,
                         const ColorOptions& color);
Bitmap LoadPngProfiled(const std::string& path, TColor background, const ColorOptions& color);

// Straight (not premultiplied) 8-bit R, G, B, A rows, rowBytes apart, over background.
Bitmap ComposeRgba(const uint8_t* rgba, size_t rowBytes, int width, int height, TColor background);

} // namespace gfx
