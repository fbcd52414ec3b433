/*
 * Puts two decoded pictures into one bitmap. Each is fitted into half the area's width less a gap,
 * and the two are drawn side by side on the background colour, each centred vertically.
 */
#include "picture/PortraitPair.h"

#include "gfx/Draw.h"

#include <algorithm>

namespace pic {

bool IsPortrait(const TDecodedPicture& picture) {
    // The full size decides only when both of its parts are positive; otherwise the decoded
    // bitmap's own size does.
    const bool full = picture.FullWidth > 0 && picture.FullHeight > 0;
    const int w = full ? picture.FullWidth : picture.Picture.Width();
    const int h = full ? picture.FullHeight : picture.Picture.Height();
    return h > w;
}

int PairGap(int areaWidth) {
    // An area 800 wide gives a gap of 10; any area under 160 wide gets the floor of 2.
    return std::max(2, areaWidth / 80);
}

int PairHalfWidth(int areaWidth) {
    return std::max(1, (areaWidth - PairGap(areaWidth)) / 2);
}

gfx::Bitmap ComposePair(const TDecodedPicture& left, const TDecodedPicture& right, int areaW,
                        int areaH, bool enlarge, gfx::TColor color) {
    const int gap = PairGap(areaW);
    const int halfW = PairHalfWidth(areaW);
    const gfx::Bitmap a = FitDecodedPicture(left, halfW, areaH, enlarge, color);
    const gfx::Bitmap b = FitDecodedPicture(right, halfW, areaH, enlarge, color);
    const int height = std::max(a.Height(), b.Height());
    gfx::Bitmap pair(a.Width() + gap + b.Width(), height, color);
    gfx::DrawBitmap(pair, 0, (height - a.Height()) / 2, a);
    gfx::DrawBitmap(pair, a.Width() + gap, (height - b.Height()) / 2, b);
    return pair;
}

} // namespace pic
