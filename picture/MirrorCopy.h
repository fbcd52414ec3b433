#pragma once
// The folded strip of the fold wipes: a rectangle of the new picture drawn reversed.

#include "gfx/Bitmap.h"
#include "gfx/Draw.h"

namespace pic {

// Copies area S of src (cut to src's bounds) into exactly the pixels of D in dst, scaled with
// nearest pixels, the source reversed along x when MirrorX and along y when MirrorY. Parts of D
// outside dst are cut off.
void MirrorCopy(gfx::Bitmap& dst, const gfx::Rect& D, const gfx::Bitmap& src, const gfx::Rect& S,
                bool MirrorX, bool MirrorY, gfx::StretchScratch* scratch = nullptr);

} // namespace pic
