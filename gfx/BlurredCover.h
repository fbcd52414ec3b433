#pragma once
// A backdrop made of the picture itself: stretched to cover the whole area, blurred and
// darkened, so the bars beside a picture that does not fill the screen carry its colours.

#include "gfx/Bitmap.h"

namespace gfx {

// w x h, from picture scaled to cover it (cut at the sides that overhang), box-blurred at an
// eighth of the size and darkened to a little under half. An empty picture gives black.
Bitmap BlurredCover(const Bitmap& picture, int w, int h);

} // namespace gfx
