#pragma once
// The transition effects as one table indexed by style number. Each effect is a short function
// of the frame variables: rectangle styles list pieces (D from S), region styles build the
// region the new picture shows through, pixel styles draw straight into the frame. Geometry is
// kept apart from pixels so it can be checked without drawing.

#include "gfx/Bitmap.h"
#include "gfx/Region.h"

#include <cstdint>
#include <vector>

namespace pic {

using TShowStyle = uint8_t;

// W, H: frame size; X, Y: distance travelled along each axis; N: a little more than one
// frame's travel; P: progress 0..100.
struct TFrameVars {
    int W = 0, H = 0, X = 0, Y = 0, N = 0, P = 0;
};

// Computes X, Y and N from W, H, P and Step (both axes in proportion to the longer side).
TFrameVars MakeFrameVars(int w, int h, int progress, int step);

// One rectangle piece: S of the new picture into D of the frame, scaled when the sizes differ;
// a mirrored piece goes through MirrorCopy.
struct TPiece {
    gfx::Rect D, S;
    bool MirrorX = false;
    bool MirrorY = false;
    friend bool operator==(const TPiece&, const TPiece&) = default;
};

// Storage an effect may reuse from frame to frame so that frames do not allocate.
struct TEffectScratch {
    std::vector<TPiece> Pieces;
    std::vector<gfx::Rect> Rects;
    gfx::Region Tmp;
};

enum class TEffectKind : uint8_t {
    Cut,    // style 0
    Pieces, // styles 1..57
    Region, // styles 58..117 and 123..127
    Pixels, // styles 118..122
    None,   // 128 and above: the frame is the old content only
};

// Pieces in drawing order; the last one is the frame's D and S.
using TPieceFn = void (*)(const TFrameVars& v, std::vector<TPiece>& pieces);
// Builds the region into rgn (replacing its content), may draw random numbers.
using TRegionFn = void (*)(const TFrameVars& v, gfx::Region& rgn, TEffectScratch& scratch);
// Draws into screen, which holds the old content; picture is the new picture (same size).
using TPixelFn = void (*)(const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen);

struct TEffect {
    TEffectKind Kind = TEffectKind::None;
    TPieceFn Pieces = nullptr;
    TRegionFn Region = nullptr;
    TPixelFn Pixels = nullptr;
};

// The table: entries 0..127; anything above is TEffectKind::None.
const TEffect& Effect(int style);

// The families fill their parts of the table (index = style number, null elsewhere).
extern const TPieceFn PieceEffects[128];
extern const TRegionFn RegionEffects[128];
extern const TPixelFn PixelEffects[128];

} // namespace pic
