/*
 * Turns frame variables into regions, triangles and rotations for the shape-based transition
 * styles. The geometry functions return a round rectangle or a set of triangles. The region
 * builders take a style's rule and fill scratch.Rects, or scratch.Tmp for a second shape, before
 * setting the region, so one TEffectScratch is reused on every frame. The accessors look up a
 * style's row with Effect and tell its family by comparing the row's Region builder with these
 * functions. They then rebuild the same arguments the builder would use.
 */
#include "picture/EffectsShape.h"

#include "picture/PixelOps.h"
#include "picture/RegionHelpers.h"

#include <algorithm>
#include <initializer_list>
#include <numbers>

namespace pic {

namespace {

// Shared by BandsShape and BandArgs so both give identical arguments; Snap is the step N only when
// the rule asks for it, otherwise 0.
TBandArgs MakeBandArgs(const TBandRule& r, const TFrameVars& v) {
    return {r.AMul * v.X, r.BMul * v.Y, r.Snap ? v.N : 0, r.RowKind, r.ColKind};
}

// Copies the listed triangles into Items in list order, advancing Count once for each.
TTriangleSet Set(std::initializer_list<TTriangle> triangles) {
    TTriangleSet set;
    for (const TTriangle& t : triangles)
        set.Items[size_t(set.Count++)] = t;
    return set;
}

// Calls fn for each triangle of the mosaic: a hundred alike, one at each cell's top-left.
template <typename Fn> void ForEachMosaicTriangle(const TFrameVars& v, Fn&& fn) {
    const int W = v.W, H = v.H;
    // The horizontal leg is a fifth of X, and the vertical leg scales it by H/W so each triangle
    // keeps the frame's shape; W=800, H=600, X=400 gives leg 80 and e 60.
    const int leg = v.X / 5;
    const int e = gfx::MulDiv(leg, H, W);
    for (int i = 0; i <= 9; ++i) {
        for (int j = 0; j <= 9; ++j) {
            // Cell corners use integer tenths of the frame, so for W=800, column j=3 starts at
            // x0=240.
            const int x0 = (W * j) / 10, y0 = (H * i) / 10;
            fn(TTriangle{{x0, y0}, {x0 + leg, y0}, {x0, y0 + e}});
        }
    }
}

// The triangle mosaic row by row. All hundred triangles have the same shape and their
// vertical legs on the cell edges, so on any row each column's triangles cover one span from
// the cell's left edge, as wide as the widest of them there. Built this way the region comes
// in bands, one pass for the region build, where a hundred triangles' rows would have to be
// sorted and merged.
void MosaicRects(const TFrameVars& v, std::vector<gfx::Rect>& rects, TEffectScratch& scratch) {
    const int W = v.W, H = v.H;
    const int leg = v.X / 5;
    const int e = gfx::MulDiv(leg, H, W);
    // Early frames give nothing: X below 5 makes leg 0, so no rectangles are added.
    if (leg <= 0 || e <= 0)
        return;
    // Span widths of one triangle, row by row from its top.
    std::vector<gfx::Rect>& shape = scratch.Shape;
    std::vector<int>& width = scratch.Widths;
    shape.clear();
    // One triangle at the origin has its vertical leg at x=0, so each of its row rectangles starts
    // at 0 and its Right is that row's width.
    TriangleRegion(shape, 0, 0, leg, 0, 0, e);
    // Rows that the triangle leaves empty keep width 0 and are skipped below.
    width.assign(size_t(e), 0);
    for (const gfx::Rect& r : shape)
        width[size_t(r.Top)] = r.Right;
    // Tops and lefts use the same integer formulas as ForEachMosaicTriangle, so the spans line up
    // with the listed triangles.
    int top[10], left[10];
    for (int i = 0; i < 10; ++i) {
        top[i] = (H * i) / 10;
        left[i] = (W * i) / 10;
    }
    // Rows run from the first cell top to the bottom of the last row of triangles; once e exceeds
    // a cell's height, triangles of neighbouring rows overlap on a row.
    for (int y = top[0]; y < top[9] + e; ++y) {
        int w = 0;
        // Overlapping triangles all start at their cell's left edge, so the widest one covers the
        // rest.
        for (int i = 0; i < 10; ++i)
            if (y >= top[i] && y - top[i] < e)
                w = std::max(w, width[size_t(y - top[i])]);
        if (w <= 0)
            continue;
        int spanLeft = left[0], spanRight = left[0] + w;
        // Columns come left to right with equal widths, so a span that reaches or touches the next
        // column's left edge is extended. With w=100 and lefts 0 and 80, the first span becomes
        // 0..180.
        for (int j = 1; j < 10; ++j) {
            if (left[j] <= spanRight) {
                spanRight = std::max(spanRight, left[j] + w);
                continue;
            }
            rects.push_back({spanLeft, y, spanRight, y + 1});
            spanLeft = left[j];
            spanRight = left[j] + w;
        }
        // The last open span of the row is flushed here.
        rects.push_back({spanLeft, y, spanRight, y + 1});
    }
}

} // namespace

// --- The shapes' geometry -------------------------------------------------------------------

TRoundRect CurvedFromLeft(const TFrameVars& v) {
    // The right end moves from x=0 at X=0 to 2W at X=W, so the whole curved end crosses the frame.
    // The top and bottom lie 5 pixels outside the frame.
    return {{-2 * v.W, -5, 2 * v.X, v.H + 5}, 2 * v.W, 2 * v.W};
}
TRoundRect CurvedFromRight(const TFrameVars& v) {
    return {{v.W - 2 * v.X, -5, 3 * v.W, v.H + 5}, 2 * v.W, 2 * v.W};
}
TRoundRect CurvedFromTop(const TFrameVars& v) {
    return {{-5, -2 * v.H, v.W + 5, 2 * v.Y}, 2 * v.H, 2 * v.H};
}
TRoundRect CurvedFromBottom(const TFrameVars& v) {
    return {{-5, v.H - 2 * v.Y, v.W + 5, 3 * v.H}, 2 * v.H, 2 * v.H};
}
TRoundRect CurvedFromTopLeft(const TFrameVars& v) {
    return {{-2 * v.W, -2 * v.H, 2 * v.X, 2 * v.Y}, 2 * v.W, 2 * v.H};
}
TRoundRect CurvedFromTopRight(const TFrameVars& v) {
    return {{v.W - 2 * v.X, -2 * v.H, 3 * v.W, 2 * v.Y}, 2 * v.W, 2 * v.H};
}
TRoundRect CurvedFromBottomLeft(const TFrameVars& v) {
    return {{-2 * v.W, v.H - 2 * v.Y, 2 * v.X, 3 * v.H}, 2 * v.W, 2 * v.H};
}
TRoundRect CurvedFromBottomRight(const TFrameVars& v) {
    // Square corner ellipses, unlike its three siblings; kept as the effect looks.
    return {{v.W - 2 * v.X, v.H - 2 * v.Y, 3 * v.W, 3 * v.H}, 2 * v.H, 2 * v.H};
}
// A 2X by 2Y rectangle centred in the frame, its corner ellipses nine tenths of its sides; X=100
// gives a 200-wide rectangle with 180-wide corners.
TRoundRect OvalOut(const TFrameVars& v) {
    const int W = v.W, H = v.H, X = v.X, Y = v.Y;
    return {{W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y}, (9 * X) / 5, (9 * Y) / 5};
}
// Shrinks as X grows: at X=0 it spans -W/2..3W/2, and at X=W both edges meet at W/2.
TRoundRect OvalIn(const TFrameVars& v) {
    const int W = v.W, H = v.H, X = v.X, Y = v.Y;
    return {{X - W / 2, Y - H / 2, (3 * W) / 2 - X, (3 * H) / 2 - Y},
            (9 * (W - X)) / 5,
            (9 * (H - Y)) / 5};
}

// The legs are 2X and 2Y, so at X=W, Y=H the hypotenuse from (2W,0) to (0,2H) passes through the
// far corner (W,H) and the frame is fully covered.
TTriangleSet DiagonalFromTopLeft(const TFrameVars& v) {
    return Set({{{0, 0}, {2 * v.X, 0}, {0, 2 * v.Y}}});
}
TTriangleSet DiagonalFromTopRight(const TFrameVars& v) {
    return Set({{{v.W, 0}, {v.W - 2 * v.X, 0}, {v.W, 2 * v.Y}}});
}
TTriangleSet DiagonalFromBottomLeft(const TFrameVars& v) {
    return Set({{{0, v.H}, {2 * v.X, v.H}, {0, v.H - 2 * v.Y}}});
}
TTriangleSet DiagonalFromBottomRight(const TFrameVars& v) {
    return Set({{{v.W, v.H}, {v.W - 2 * v.X, v.H}, {v.W, v.H - 2 * v.Y}}});
}
// Two triangles grow from opposite edges; at X=W they are the frame's two halves along the
// diagonal.
TTriangleSet DoubleSweepHorizontal(const TFrameVars& v) {
    const int W = v.W, H = v.H, X = v.X;
    return Set({{{0, H}, {0, 0}, {X, H}}, {{W, H}, {W, 0}, {W - X, 0}}});
}
TTriangleSet DoubleSweepVertical(const TFrameVars& v) {
    const int W = v.W, H = v.H, Y = v.Y;
    return Set({{{W, 0}, {0, 0}, {W, Y}}, {{W, H}, {0, H}, {0, H - Y}}});
}
// Four triangles share the frame's centre, each sweeping along one edge from a corner.
TTriangleSet PinwheelSweep(const TFrameVars& v) {
    const int W = v.W, H = v.H, X = v.X, Y = v.Y;
    const int cx = W / 2, cy = H / 2;
    return Set({{{cx, cy}, {0, H}, {0, H - Y}},
                {{0, 0}, {X, 0}, {cx, cy}},
                {{W - X, H}, {cx, cy}, {W, H}},
                {{cx, cy}, {W, 0}, {W, Y}}});
}

// --- The region builders the rows name --------------------------------------------------------

void BandsShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    const TBandArgs b = MakeBandArgs(rule.Band, v);
    BandRegion(rects, b.A, b.B, v.W, v.H, b.Snap, b.RowKind, b.ColKind);
    rgn.SetRects(rects);
}

void BarCrossingsShape(const TShapeRule&, const TFrameVars& v, gfx::Region& rgn,
                       TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    // The first region goes into rgn and the second into Tmp; rects is cleared between them so the
    // second does not repeat the first's rectangles.
    auto [first, second] = BarCrossingArgs(v);
    BandRegion(rects, first.A, first.B, v.W, v.H, first.Snap, first.RowKind, first.ColKind);
    rgn.SetRects(rects);
    rects.clear();
    BandRegion(rects, second.A, second.B, v.W, v.H, second.Snap, second.RowKind, second.ColKind);
    scratch.Tmp.SetRects(rects);
    rgn.Intersect(scratch.Tmp);
}

void TornShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
               TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    const TTornRule& r = rule.Torn;
    // An axis whose kind is None gets amount 0; RaggedArgs applies the same rule so both agree.
    RaggedRegion(rects, r.RowKind != TTornKind::None ? v.X : 0,
                 r.ColKind != TTornKind::None ? v.Y : 0, v.W, v.H, r.RowKind, r.ColKind);
    rgn.SetRects(rects);
}

void SparkleShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                  TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    SparkRegion(rects, v.X, v.Y, v.W, v.H, rule.Torn.RowKind, rule.Torn.ColKind, scratch.Cells);
    rgn.SetRects(rects);
}

void RoundRectShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                    TEffectScratch&) {
    const TRoundRect rr = rule.RoundRect(v);
    rgn.SetRoundRect(rr.R, rr.EW, rr.EH);
}

void FrameXorRoundRectShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                            TEffectScratch& scratch) {
    // The exclusive-or with the frame leaves the frame pixels outside the round rectangle, plus
    // any part of the rectangle lying outside the frame.
    RoundRectShape(rule, v, rgn, scratch);
    scratch.Tmp.SetRect({0, 0, v.W, v.H});
    rgn.Xor(scratch.Tmp);
}

void TrianglesShape(const TShapeRule& rule, const TFrameVars& v, gfx::Region& rgn,
                    TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    const TTriangleSet set = rule.Triangles(v);
    // All triangles add rows to one list before a single SetRects.
    for (int i = 0; i < set.Count; ++i) {
        const TTriangle& t = set.Items[size_t(i)];
        TriangleRegion(rects, t.P1.X, t.P1.Y, t.P2.X, t.P2.Y, t.P3.X, t.P3.Y);
    }
    rgn.SetRects(rects);
}

void MosaicShape(const TShapeRule&, const TFrameVars& v, gfx::Region& rgn,
                 TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    MosaicRects(v, rects, scratch);
    rgn.SetRects(rects);
}

void DissolveShape(const TShapeRule&, const TFrameVars& v, gfx::Region& rgn,
                   TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    // Depends only on size and progress P, not on X or Y.
    BlockRegion(rects, v.W, v.H, v.P);
    rgn.SetRects(rects);
}

// --- A style's geometry, read from its row ------------------------------------------------------

std::optional<TBandArgs> BandArgs(int style, const TFrameVars& v) {
    const TEffect& e = Effect(style);
    // The row's Region function pointer identifies the family, so a style of another family yields
    // nullopt.
    if (e.Region != BandsShape)
        return std::nullopt;
    return MakeBandArgs(e.Shape.Band, v);
}

std::pair<TBandArgs, TBandArgs> BarCrossingArgs(const TFrameVars& v) {
    // Both regions use bars 2X and 2Y snapped to N; one counts them from the end and the other
    // from the start.
    return {{2 * v.X, 2 * v.Y, v.N, TBandKind::FromEnd, TBandKind::FromEnd},
            {2 * v.X, 2 * v.Y, v.N, TBandKind::FromStart, TBandKind::FromStart}};
}

std::optional<TRaggedArgs> RaggedArgs(int style, const TFrameVars& v) {
    const TEffect& e = Effect(style);
    if (e.Region != TornShape)
        return std::nullopt;
    const TTornRule& r = e.Shape.Torn;
    return TRaggedArgs{r.RowKind != TTornKind::None ? v.X : 0,
                       r.ColKind != TTornKind::None ? v.Y : 0, r.RowKind, r.ColKind};
}

std::optional<TRaggedArgs> SparkArgs(int style, const TFrameVars& v) {
    const TEffect& e = Effect(style);
    if (e.Region != SparkleShape)
        return std::nullopt;
    return TRaggedArgs{v.X, v.Y, e.Shape.Torn.RowKind, e.Shape.Torn.ColKind};
}

std::optional<TRoundRect> RoundRectArgs(int style, const TFrameVars& v) {
    const TEffect& e = Effect(style);
    // Both round-rectangle builders take their shape from the same RoundRect rule.
    if (e.Region != RoundRectShape && e.Region != FrameXorRoundRectShape)
        return std::nullopt;
    return e.Shape.RoundRect(v);
}

std::vector<TTriangle> Triangles(int style, const TFrameVars& v) {
    const TEffect& e = Effect(style);
    std::vector<TTriangle> out;
    if (e.Region == TrianglesShape) {
        const TTriangleSet set = e.Shape.Triangles(v);
        // Only the first Count items are filled, so only those are copied.
        out.assign(set.Items.begin(), set.Items.begin() + set.Count);
    } else if (e.Region == MosaicShape) {
        // The mosaic lists its hundred triangles row by row, columns innermost, as
        // ForEachMosaicTriangle yields them.
        ForEachMosaicTriangle(v, [&](const TTriangle& t) { out.push_back(t); });
    }
    return out;
}

gfx::Point RotationCentre(TCorner pivot, const TFrameVars& v) {
    const bool right = pivot == TCorner::TopRight || pivot == TCorner::BottomRight;
    const bool bottom = pivot == TCorner::BottomLeft || pivot == TCorner::BottomRight;
    // A left or top pivot sits one pixel before the frame, at -1, and a right or bottom pivot at W
    // or H.
    return {right ? v.W : -1, bottom ? v.H : -1};
}

double RotationAngle(int progress) {
    // The angle goes from pi/2 at progress 0 to 0 at 100; progress 50 gives pi/4.
    return (100 - progress) * std::numbers::pi / 200;
}

void CrossFade(const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen) {
    // The picture is blended into whatever the screen holds, weighted by progress P.
    BlendBitmaps(screen, picture, v.P);
}

void CrossFadeFrom(const TFrameVars& v, const gfx::Bitmap& old, const gfx::Bitmap& picture,
                   gfx::Bitmap& screen) {
    BlendBitmaps(screen, old, picture, v.P);
}

void SwingIn(TCorner pivot, const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen) {
    const gfx::Point c = RotationCentre(pivot, v);
    // The picture turns about the pivot corner, coming to rest upright at progress 100.
    RotateCopy(screen, picture, c.X, c.Y, RotationAngle(v.P));
}

} // namespace pic
