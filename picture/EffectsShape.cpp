#include "picture/EffectsShape.h"

#include "picture/PixelOps.h"
#include "picture/RegionHelpers.h"

#include <algorithm>
#include <numbers>

namespace pic {

namespace {

using B = TBandKind;
using T = TTornKind;

// How a band style takes its distances from the frame: 0 (unused), X or Y, or twice that (the
// bars that fill even rows first and odd rows after).
struct TBandRow {
    int Style;
    int AMul, BMul;
    bool Snap;
    TBandKind RowKind, ColKind;
};

// clang-format off
constexpr TBandRow BandStyles[] = {
    {.Style =  60, .AMul = 2, .BMul = 0, .Snap = true,  .RowKind = B::FromEnd,      .ColKind = B::None},
    {.Style =  61, .AMul = 2, .BMul = 0, .Snap = true,  .RowKind = B::FromStart,    .ColKind = B::None},
    {.Style =  62, .AMul = 2, .BMul = 0, .Snap = true,  .RowKind = B::StartThenEnd, .ColKind = B::None},
    {.Style =  63, .AMul = 2, .BMul = 0, .Snap = true,  .RowKind = B::EndThenStart, .ColKind = B::None},
    {.Style =  64, .AMul = 1, .BMul = 0, .Snap = false, .RowKind = B::Comb,         .ColKind = B::None},
    {.Style =  71, .AMul = 0, .BMul = 2, .Snap = true,  .RowKind = B::None,         .ColKind = B::FromEnd},
    {.Style =  72, .AMul = 0, .BMul = 2, .Snap = true,  .RowKind = B::None,         .ColKind = B::FromStart},
    {.Style =  73, .AMul = 0, .BMul = 2, .Snap = true,  .RowKind = B::None,         .ColKind = B::StartThenEnd},
    {.Style =  74, .AMul = 0, .BMul = 2, .Snap = true,  .RowKind = B::None,         .ColKind = B::EndThenStart},
    {.Style =  75, .AMul = 0, .BMul = 1, .Snap = false, .RowKind = B::None,         .ColKind = B::Comb},
    {.Style =  86, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::FromEnd,      .ColKind = B::FromEnd},
    {.Style =  87, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::FromEnd,      .ColKind = B::FromStart},
    {.Style =  88, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::FromStart,    .ColKind = B::FromEnd},
    {.Style =  89, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::FromStart,    .ColKind = B::FromStart},
    {.Style =  90, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::StartThenEnd, .ColKind = B::StartThenEnd},
    {.Style =  91, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::StartThenEnd, .ColKind = B::EndThenStart},
    {.Style =  92, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::EndThenStart, .ColKind = B::StartThenEnd},
    {.Style =  93, .AMul = 2, .BMul = 2, .Snap = true,  .RowKind = B::EndThenStart, .ColKind = B::EndThenStart},
    {.Style =  94, .AMul = 1, .BMul = 1, .Snap = true,  .RowKind = B::FromEnd,      .ColKind = B::Comb},
    {.Style =  95, .AMul = 1, .BMul = 1, .Snap = true,  .RowKind = B::FromStart,    .ColKind = B::Comb},
    {.Style =  96, .AMul = 1, .BMul = 1, .Snap = true,  .RowKind = B::Comb,         .ColKind = B::FromEnd},
    {.Style =  97, .AMul = 1, .BMul = 1, .Snap = true,  .RowKind = B::Comb,         .ColKind = B::FromStart},
    {.Style =  98, .AMul = 1, .BMul = 1, .Snap = false, .RowKind = B::Comb,         .ColKind = B::Comb},
};
// clang-format on

struct TTornRow {
    int Style;
    TTornKind RowKind, ColKind;
};

// clang-format off
constexpr TTornRow RaggedStyles[] = {
    {.Style =  65, .RowKind = T::FromEnd,      .ColKind = T::None},
    {.Style =  66, .RowKind = T::FromStart,    .ColKind = T::None},
    {.Style =  67, .RowKind = T::FromCentre,   .ColKind = T::None},
    {.Style =  68, .RowKind = T::FromBothEnds, .ColKind = T::None},
    {.Style =  76, .RowKind = T::None,         .ColKind = T::FromEnd},
    {.Style =  77, .RowKind = T::None,         .ColKind = T::FromStart},
    {.Style =  78, .RowKind = T::None,         .ColKind = T::FromCentre},
    {.Style =  79, .RowKind = T::None,         .ColKind = T::FromBothEnds},
    {.Style = 100, .RowKind = T::FromEnd,      .ColKind = T::FromEnd},
    {.Style = 101, .RowKind = T::FromEnd,      .ColKind = T::FromStart},
    {.Style = 102, .RowKind = T::FromStart,    .ColKind = T::FromEnd},
    {.Style = 103, .RowKind = T::FromStart,    .ColKind = T::FromStart},
    {.Style = 104, .RowKind = T::FromEnd,      .ColKind = T::FromCentre},
    {.Style = 105, .RowKind = T::FromStart,    .ColKind = T::FromCentre},
    {.Style = 106, .RowKind = T::FromCentre,   .ColKind = T::FromEnd},
    {.Style = 107, .RowKind = T::FromCentre,   .ColKind = T::FromStart},
    {.Style = 108, .RowKind = T::FromCentre,   .ColKind = T::FromCentre},
    {.Style = 109, .RowKind = T::FromBothEnds, .ColKind = T::FromBothEnds},
};

constexpr TTornRow SparkStyles[] = {
    {.Style = 123, .RowKind = T::FromEnd,      .ColKind = T::None},
    {.Style = 124, .RowKind = T::FromStart,    .ColKind = T::None},
    {.Style = 125, .RowKind = T::None,         .ColKind = T::FromEnd},
    {.Style = 126, .RowKind = T::None,         .ColKind = T::FromStart},
};
// clang-format on

template <typename Row, size_t N> const Row* Find(const Row (&rows)[N], int style) {
    for (const Row& r : rows)
        if (r.Style == style)
            return &r;
    return nullptr;
}

TBandArgs MakeBandArgs(const TBandRow& r, const TFrameVars& v) {
    return {r.AMul * v.X, r.BMul * v.Y, r.Snap ? v.N : 0, r.RowKind, r.ColKind};
}

// Calls fn for each triangle of a triangle style in the order they are combined; the region
// builder and the geometry accessor share it so the frame itself does not allocate.
template <typename Fn> void ForEachTriangle(int style, const TFrameVars& v, Fn&& fn) {
    const int W = v.W, H = v.H, X = v.X, Y = v.Y;
    auto tri = [&](int x1, int y1, int x2, int y2, int x3, int y3) {
        fn(TTriangle{{x1, y1}, {x2, y2}, {x3, y3}});
    };
    switch (style) {
    case 110:
        tri(0, 0, 2 * X, 0, 0, 2 * Y);
        break;
    case 111:
        tri(W, 0, W - 2 * X, 0, W, 2 * Y);
        break;
    case 112:
        tri(0, H, 2 * X, H, 0, H - 2 * Y);
        break;
    case 113:
        tri(W, H, W - 2 * X, H, W, H - 2 * Y);
        break;
    case 114:
        tri(0, H, 0, 0, X, H);
        tri(W, H, W, 0, W - X, 0);
        break;
    case 115:
        tri(W, 0, 0, 0, W, Y);
        tri(W, H, 0, H, 0, H - Y);
        break;
    case 116: {
        const int cx = W / 2, cy = H / 2;
        tri(cx, cy, 0, H, 0, H - Y);
        tri(0, 0, X, 0, cx, cy);
        tri(W - X, H, cx, cy, W, H);
        tri(cx, cy, W, 0, W, Y);
        break;
    }
    case 117: {
        const int leg = X / 5;
        const int e = gfx::MulDiv(leg, H, W);
        for (int i = 0; i <= 9; ++i) {
            for (int j = 0; j <= 9; ++j) {
                const int x0 = (W * j) / 10, y0 = (H * i) / 10;
                tri(x0, y0, x0 + leg, y0, x0, y0 + e);
            }
        }
        break;
    }
    default:
        break;
    }
}

// The triangle mosaic row by row. All hundred triangles have the same shape and their
// vertical legs on the cell edges, so on any row each column's triangles cover one span from
// the cell's left edge, as wide as the widest of them there. Built this way the region comes
// in bands, one pass for the region build, where a hundred triangles' rows would have to be
// sorted and merged.
void MosaicRegion(const TFrameVars& v, std::vector<gfx::Rect>& rects, TEffectScratch& scratch) {
    const int W = v.W, H = v.H;
    const int leg = v.X / 5;
    const int e = gfx::MulDiv(leg, H, W);
    if (leg <= 0 || e <= 0)
        return;
    // Span widths of one triangle, row by row from its top.
    std::vector<gfx::Rect>& shape = scratch.Shape;
    std::vector<int>& width = scratch.Widths;
    shape.clear();
    TriangleRegion(shape, 0, 0, leg, 0, 0, e);
    width.assign(size_t(e), 0);
    for (const gfx::Rect& r : shape)
        width[size_t(r.Top)] = r.Right;
    int top[10], left[10];
    for (int i = 0; i < 10; ++i) {
        top[i] = (H * i) / 10;
        left[i] = (W * i) / 10;
    }
    for (int y = top[0]; y < top[9] + e; ++y) {
        int w = 0;
        for (int i = 0; i < 10; ++i)
            if (y >= top[i] && y - top[i] < e)
                w = std::max(w, width[size_t(y - top[i])]);
        if (w <= 0)
            continue;
        int spanLeft = left[0], spanRight = left[0] + w;
        for (int j = 1; j < 10; ++j) {
            if (left[j] <= spanRight) {
                spanRight = std::max(spanRight, left[j] + w);
                continue;
            }
            rects.push_back({spanLeft, y, spanRight, y + 1});
            spanLeft = left[j];
            spanRight = left[j] + w;
        }
        rects.push_back({spanLeft, y, spanRight, y + 1});
    }
}

} // namespace

std::optional<TBandArgs> BandArgs(int style, const TFrameVars& v) {
    if (const TBandRow* r = Find(BandStyles, style))
        return MakeBandArgs(*r, v);
    return std::nullopt;
}

std::pair<TBandArgs, TBandArgs> BarCrossingArgs(const TFrameVars& v) {
    return {{2 * v.X, 2 * v.Y, v.N, B::FromEnd, B::FromEnd},
            {2 * v.X, 2 * v.Y, v.N, B::FromStart, B::FromStart}};
}

std::optional<TRaggedArgs> RaggedArgs(int style, const TFrameVars& v) {
    if (const TTornRow* r = Find(RaggedStyles, style))
        return TRaggedArgs{r->RowKind != T::None ? v.X : 0, r->ColKind != T::None ? v.Y : 0,
                           r->RowKind, r->ColKind};
    return std::nullopt;
}

std::optional<TRaggedArgs> SparkArgs(int style, const TFrameVars& v) {
    if (const TTornRow* r = Find(SparkStyles, style))
        return TRaggedArgs{v.X, v.Y, r->RowKind, r->ColKind};
    return std::nullopt;
}

std::optional<TRoundRect> RoundRectArgs(int style, const TFrameVars& v) {
    const int W = v.W, H = v.H, X = v.X, Y = v.Y;
    switch (style) {
    case 58:
        return TRoundRect{{-2 * W, -5, 2 * X, H + 5}, 2 * W, 2 * W};
    case 59:
        return TRoundRect{{W - 2 * X, -5, 3 * W, H + 5}, 2 * W, 2 * W};
    case 69:
        return TRoundRect{{-5, -2 * H, W + 5, 2 * Y}, 2 * H, 2 * H};
    case 70:
        return TRoundRect{{-5, H - 2 * Y, W + 5, 3 * H}, 2 * H, 2 * H};
    case 80:
        return TRoundRect{{-2 * W, -2 * H, 2 * X, 2 * Y}, 2 * W, 2 * H};
    case 81:
        return TRoundRect{{W - 2 * X, -2 * H, 3 * W, 2 * Y}, 2 * W, 2 * H};
    case 82:
        return TRoundRect{{-2 * W, H - 2 * Y, 2 * X, 3 * H}, 2 * W, 2 * H};
    case 83:
        // Square corner ellipses, unlike its three siblings; kept as the effect looks.
        return TRoundRect{{W - 2 * X, H - 2 * Y, 3 * W, 3 * H}, 2 * H, 2 * H};
    case 84:
        return TRoundRect{{W / 2 - X, H / 2 - Y, W / 2 + X, H / 2 + Y}, (9 * X) / 5, (9 * Y) / 5};
    case 85:
        return TRoundRect{{X - W / 2, Y - H / 2, (3 * W) / 2 - X, (3 * H) / 2 - Y},
                          (9 * (W - X)) / 5,
                          (9 * (H - Y)) / 5};
    default:
        return std::nullopt;
    }
}

std::vector<TTriangle> Triangles(int style, const TFrameVars& v) {
    std::vector<TTriangle> out;
    ForEachTriangle(style, v, [&](const TTriangle& t) { out.push_back(t); });
    return out;
}

std::optional<gfx::Point> RotationCentre(int style, const TFrameVars& v) {
    switch (style) {
    case 119:
        return gfx::Point{-1, -1};
    case 120:
        return gfx::Point{-1, v.H};
    case 121:
        return gfx::Point{v.W, -1};
    case 122:
        return gfx::Point{v.W, v.H};
    default:
        return std::nullopt;
    }
}

double RotationAngle(int progress) {
    return (100 - progress) * std::numbers::pi / 200;
}

void BuildShapeRegion(int style, const TFrameVars& v, gfx::Region& rgn, TEffectScratch& scratch) {
    std::vector<gfx::Rect>& rects = scratch.Rects;
    rects.clear();
    if (auto b = BandArgs(style, v)) {
        BandRegion(rects, b->A, b->B, v.W, v.H, b->Snap, b->RowKind, b->ColKind);
        rgn.SetRects(rects);
    } else if (style == 99) {
        auto [first, second] = BarCrossingArgs(v);
        BandRegion(rects, first.A, first.B, v.W, v.H, first.Snap, first.RowKind, first.ColKind);
        rgn.SetRects(rects);
        rects.clear();
        BandRegion(rects, second.A, second.B, v.W, v.H, second.Snap, second.RowKind,
                   second.ColKind);
        scratch.Tmp.SetRects(rects);
        rgn.Intersect(scratch.Tmp);
    } else if (auto r = RaggedArgs(style, v)) {
        RaggedRegion(rects, r->A, r->B, v.W, v.H, r->RowKind, r->ColKind);
        rgn.SetRects(rects);
    } else if (auto s = SparkArgs(style, v)) {
        SparkRegion(rects, s->A, s->B, v.W, v.H, s->RowKind, s->ColKind, scratch.Cells);
        rgn.SetRects(rects);
    } else if (auto rr = RoundRectArgs(style, v)) {
        rgn.SetRoundRect(rr->R, rr->EW, rr->EH);
        if (style == 85) {
            scratch.Tmp.SetRect({0, 0, v.W, v.H});
            rgn.Xor(scratch.Tmp);
        }
    } else if (style == 127) {
        BlockRegion(rects, v.W, v.H, v.P);
        rgn.SetRects(rects);
    } else if (style == 117) {
        MosaicRegion(v, rects, scratch);
        rgn.SetRects(rects);
    } else if (style >= 110 && style <= 116) {
        ForEachTriangle(style, v, [&](const TTriangle& t) {
            TriangleRegion(rects, t.P1.X, t.P1.Y, t.P2.X, t.P2.Y, t.P3.X, t.P3.Y);
        });
        rgn.SetRects(rects);
    } else {
        rgn.Clear();
    }
}

void CrossFade(const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen) {
    BlendBitmaps(screen, picture, v.P);
}

void CrossFadeFrom(const TFrameVars& v, const gfx::Bitmap& old, const gfx::Bitmap& picture,
                   gfx::Bitmap& screen) {
    BlendBitmaps(screen, old, picture, v.P);
}

void RotateIn(int style, const TFrameVars& v, const gfx::Bitmap& picture, gfx::Bitmap& screen) {
    if (const auto c = RotationCentre(style, v))
        RotateCopy(screen, picture, c->X, c->Y, RotationAngle(v.P));
}

} // namespace pic
