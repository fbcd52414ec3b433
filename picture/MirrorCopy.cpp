#include "picture/MirrorCopy.h"

#include "gfx/Draw.h"

namespace pic {

// The mirrored copy covers D itself rather than D with its edges swapped and pushed one pixel
// outward: the fold then sits exactly beside the wiped edge and never spills over it.
void MirrorCopy(gfx::Bitmap& dst, const gfx::Rect& D, const gfx::Bitmap& src, const gfx::Rect& S,
                bool MirrorX, bool MirrorY, gfx::StretchScratch* scratch) {
    const gfx::Rect s = S.Intersect(src.Bounds());
    if (s.IsEmpty() || D.IsEmpty())
        return;
    gfx::StretchCopy(dst, D, src, s, nullptr, MirrorX, MirrorY, scratch);
}

} // namespace pic
