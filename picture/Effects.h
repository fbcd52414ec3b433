#pragma once
// The transition effects as one table of 128 rows, one per style number. Each effect is a short
// function of the frame variables: rectangle styles list pieces (D from S), region styles build
// the region the new picture shows through, pixel styles draw straight into the frame. Geometry
// is kept apart from pixels so it can be checked without drawing.
//
// The rows live in Effects.cpp; the functions they name live with their families
// (EffectsRect.cpp for pieces, EffectsShape.cpp for regions and pixels).

#include "gfx/Bitmap.h"
#include "gfx/Draw.h"
#include "gfx/Region.h"
#include "picture/RegionHelpers.h"

#include <array>
#include <cstdint>
#include <span>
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

// Storage that effects and frame composition reuse from frame to frame so that frames do not
// allocate.
struct TEffectScratch {
    std::vector<TPiece> Pieces;
    std::vector<gfx::Rect> Rects;
    gfx::Region Tmp;
    gfx::Region Frame;            // the region a region style shows the new picture through
    std::vector<gfx::Rect> Shape; // one triangle of the mosaic
    std::vector<int> Widths;      // its span widths row by row
    std::vector<gfx::Rect> Changed;
    std::vector<uint64_t> Cells; // the sparkle cells present in a row
    gfx::StretchScratch Stretch; // row and column maps of scaled pieces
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

// --- What a region row gives the builder it names -------------------------------------------

// A band style's distances from the frame: A = AMul * X and B = BMul * Y (0 unused, 2 for the
// bars that fill even rows first and odd rows after); Snap rounds them to N.
struct TBandRule {
    int AMul = 0, BMul = 0;
    bool Snap = false;
    TBandKind RowKind = TBandKind::None, ColKind = TBandKind::None;
};
// A torn-edge or sparkle style: which way each axis travels (None: that axis stays still).
struct TTornRule {
    TTornKind RowKind = TTornKind::None, ColKind = TTornKind::None;
};
// A rounded rectangle with corner ellipses EW wide and EH high.
struct TRoundRect {
    gfx::Rect R;
    int EW = 0, EH = 0;
    friend bool operator==(const TRoundRect&, const TRoundRect&) = default;
};
using TRoundRectFn = TRoundRect (*)(const TFrameVars& v);
struct TTriangle {
    gfx::Point P1, P2, P3;
    friend bool operator==(const TTriangle&, const TTriangle&) = default;
};
// The few triangles of a sweep, in the order they are combined; kept in place so that a frame
// does not allocate.
struct TTriangleSet {
    std::array<TTriangle, 4> Items{};
    int Count = 0;
};
using TTrianglesFn = TTriangleSet (*)(const TFrameVars& v);

// The parameters of a region row: only the member its builder reads is set.
struct TShapeRule {
    TBandRule Band{};
    TTornRule Torn{};
    TRoundRectFn RoundRect = nullptr;
    TTrianglesFn Triangles = nullptr;
};

// Builds the region into rgn (replacing its content), may draw random numbers.
using TRegionFn = void (*)(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                           TEffectScratch& scratch);
// Draws into screen, which holds the old content; picture is the new picture (same size).
using TPixelFn = void (*)(const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen);
// The same frame drawn from the old content at once, without it being copied into screen first.
using TPixelFromFn = void (*)(const TFrameVars& v, const gfx::Bitmap& old,
                              const gfx::Bitmap& picture, gfx::Bitmap& screen);

// One row of the table. Exactly the function of its kind is set (none for the cut).
struct TEffect {
    int Style = -1;
    const char* Name = "";
    TEffectKind Kind = TEffectKind::None;
    TPieceFn Pieces = nullptr;
    TRegionFn Region = nullptr;
    TShapeRule Shape{}; // what Region draws
    TPixelFn Pixels = nullptr;
    // Optional beside Pixels, for a frame of the same size as the old content: saves a pass
    // over the frame.
    TPixelFromFn PixelsFrom = nullptr;
};

constexpr int EffectCount = 128;

// Row `style` of the table; anything outside 0..127 is a row of kind None.
const TEffect& Effect(int style);
// All rows, in style order.
std::span<const TEffect> Effects();

// --- The families' functions, as the table names them -------------------------------------

// Styles 1..34: one-axis style k (1..17), horizontal or turned on its side.
void AxisPieces(int k, bool vertical, const TFrameVars& v, std::vector<TPiece>& pieces);
template <int K> void Horizontal(const TFrameVars& v, std::vector<TPiece>& pieces) {
    AxisPieces(K, false, v, pieces);
}
template <int K> void Vertical(const TFrameVars& v, std::vector<TPiece>& pieces) {
    AxisPieces(K, true, v, pieces);
}
// Styles 35..57: corners, centre, edges and quadrants.
void TwoAxisPieces(int style, const TFrameVars& v, std::vector<TPiece>& pieces);
template <int Style> void TwoAxis(const TFrameVars& v, std::vector<TPiece>& pieces) {
    TwoAxisPieces(Style, v, pieces);
}

// Region styles: bands, torn edges, curves, triangles, sparkles and the dissolve. Each builder
// reads the member of the rule its rows set.
void BandsShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                TEffectScratch& scratch);
void BarCrossingsShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                       TEffectScratch& scratch);
void TornShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
               TEffectScratch& scratch);
void SparkleShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                  TEffectScratch& scratch);
void RoundRectShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                    TEffectScratch& scratch);
// The frame exclusive-or the rounded rectangle: the new picture shows outside it.
void FrameXorRoundRectShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                            TEffectScratch& scratch);
void TrianglesShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                    TEffectScratch& scratch);
void MosaicShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                 TEffectScratch& scratch);
void DissolveShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                   TEffectScratch& scratch);

// The rounded rectangles of the curved wipes and the ovals.
TRoundRect CurvedFromLeft(const TFrameVars& v);
TRoundRect CurvedFromRight(const TFrameVars& v);
TRoundRect CurvedFromTop(const TFrameVars& v);
TRoundRect CurvedFromBottom(const TFrameVars& v);
TRoundRect CurvedFromTopLeft(const TFrameVars& v);
TRoundRect CurvedFromTopRight(const TFrameVars& v);
TRoundRect CurvedFromBottomLeft(const TFrameVars& v);
TRoundRect CurvedFromBottomRight(const TFrameVars& v);
TRoundRect OvalOut(const TFrameVars& v);
TRoundRect OvalIn(const TFrameVars& v); // the shrinking oval, for FrameXorRoundRectShape

// The triangles of the diagonal wipes and the sweeps.
TTriangleSet DiagonalFromTopLeft(const TFrameVars& v);
TTriangleSet DiagonalFromTopRight(const TFrameVars& v);
TTriangleSet DiagonalFromBottomLeft(const TFrameVars& v);
TTriangleSet DiagonalFromBottomRight(const TFrameVars& v);
TTriangleSet DoubleSweepHorizontal(const TFrameVars& v);
TTriangleSet DoubleSweepVertical(const TFrameVars& v);
TTriangleSet PinwheelSweep(const TFrameVars& v);

// Style 118 and the rotations 119..122.
void CrossFade(const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen);
void CrossFadeFrom(const TFrameVars& v, const gfx::Bitmap& old, const gfx::Bitmap& picture,
                   gfx::Bitmap& screen);
// The corner a rotation swings the new picture in about (from just outside the frame).
enum class TCorner : uint8_t { TopLeft, BottomLeft, TopRight, BottomRight };
void SwingIn(TCorner pivot, const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen);
template <TCorner Pivot>
void Swing(const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen) {
    SwingIn(Pivot, v, picture, screen);
}

} // namespace pic
