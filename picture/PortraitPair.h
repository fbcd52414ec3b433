#pragma once
// Two portrait photos side by side as one picture, for a landscape area where either alone
// would leave two thirds of it empty. The result goes through the control like any picture,
// so effects, backdrops, captions and motion need to know nothing of pairs.

#include "gfx/Bitmap.h"
#include "picture/LoadOptions.h"

namespace pic {

// An area worth pairing in: wider than high.
inline bool LandscapeArea(int width, int height) {
    return width > height;
}

// Higher than wide as shown, that is after turning upright; a square is no portrait.
bool IsPortrait(const TDecodedPicture& picture);

// The gap of the background colour between the two: narrow, but never gone on a small area.
int PairGap(int areaWidth);
// The width each of the two is fitted into.
int PairHalfWidth(int areaWidth);

// The two fitted each into half of areaW x areaH less the gap, side by side with the gap
// between them and centred on each other vertically, on color: the bounding box of the pair,
// which the control then places like any picture.
gfx::Bitmap ComposePair(const TDecodedPicture& left, const TDecodedPicture& right, int areaW,
                        int areaH, bool enlarge, gfx::TColor color);

} // namespace pic
