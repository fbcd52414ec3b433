#pragma once
// The settings dialog's background picture, drawn here rather than shipped as a file: the
// light grey face of the borderless window with its own raised frame, a darker band down the
// left edge, and a darker title band across the top with a small box glyph at its left end,
// where the dialog's caption is written.

#include "gfx/Bitmap.h"

namespace dialog {

constexpr int DialogWidth = 442, DialogHeight = 342;
// The title band's bottom edge (exclusive) and the left band's right edge (exclusive).
constexpr int TitleBandBottom = 29, LeftBandRight = 22;

gfx::Bitmap DialogBackground();

} // namespace dialog
