// Region, cross-fade and rotation styles: their arguments for known frames, and the pixels a few
// of them let through.
#include "gfx/Draw.h"
#include "gfx/Region.h"
#include "picture/Effects.h"
#include "picture/EffectsShape.h"
#include "picture/RegionHelpers.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gfx::Rect;
using pic::TFrameVars;
using Rects = std::vector<Rect>;

// Each rectangle is written as "(Left, Top, Right, Bottom) " with a trailing space, so
// expectations are compared as strings and a failure prints both lists readably; an empty list
// gives an empty string.
std::string Str(const Rects& rects) {
    std::ostringstream os;
    for (const Rect& r : rects)
        os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ") ";
    return os.str();
}

// The rounded rectangle prints as its bounding rectangle followed by the ellipse width and height,
// for example "(128, 96, 512, 384) 345 x 259".
std::string Str(const pic::TRoundRect& r) {
    return Str(Rects{r.R}) + std::to_string(r.EW) + " x " + std::to_string(r.EH);
}

// Triangles print in list order with their points in P1, P2, P3 order, so the expectations also
// fix the order in which Triangles returns them.
std::string Str(const std::vector<pic::TTriangle>& tris) {
    std::ostringstream os;
    for (const pic::TTriangle& t : tris)
        os << "Tri(" << t.P1.X << ", " << t.P1.Y << ", " << t.P2.X << ", " << t.P2.Y << ", "
           << t.P3.X << ", " << t.P3.Y << ") ";
    return os.str();
}

// Every frame in these tests uses step 4, and the expected arguments below depend on that step.
TFrameVars Vars(int w, int h, int progress) {
    return pic::MakeFrameVars(w, h, progress, 4);
}

// Builds the region a table entry gives, with fresh scratch storage, by passing the entry its own
// Shape. Callers pass only styles for which IsRegionStyle holds, since those entries have a Region
// function.
gfx::Region RegionOf(int style, const TFrameVars& v) {
    gfx::Region rgn;
    pic::TEffectScratch scratch;
    const pic::TEffect& e = pic::Effect(style);
    e.Region(e.Shape, v, rgn, scratch);
    return rgn;
}

// Turns an expected rectangle list into a region so it can be compared with RegionOf by region
// equality.
gfx::Region Make(const Rects& rects) {
    gfx::Region rgn;
    rgn.SetRects(rects);
    return rgn;
}

// These are the 65 region styles: 58 to 117 and 123 to 127. TableHoldsTheRegionAndPixelStyles
// checks that 118 to 122 are pixel styles instead.
bool IsRegionStyle(int s) {
    return (s >= 58 && s <= 117) || (s >= 123 && s <= 127);
}

// The two colours differ in every channel, so each composed pixel can be classed as new, old or
// neither.
constexpr gfx::TColor Old = gfx::RGB(10, 20, 30);
constexpr gfx::TColor New = gfx::RGB(200, 150, 100);

// The frame of a region style as the run loop composes it, one string per row: 'N' where the
// new picture shows, '.' where the old content stays.
std::vector<std::string> RegionFrame(int style, int w, int h, int progress) {
    // The screen starts as the old content everywhere, and only pixels inside the region are
    // copied from the new picture. A '?' therefore means the copy wrote something other than the
    // new colour.
    gfx::Bitmap screen(w, h, Old);
    gfx::CopyThroughRegion(screen, gfx::Bitmap(w, h, New), RegionOf(style, Vars(w, h, progress)));
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += screen.Pixel(x, y) == New ? 'N' : screen.Pixel(x, y) == Old ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

// Checks all 128 table entries. The region function is set exactly for the region styles and the
// pixel function exactly for 118 to 122, so no style has both, and styles 0 to 57 have neither.
TEST(ShapeEffects, TableHoldsTheRegionAndPixelStyles) {
    for (int s = 0; s < 128; ++s) {
        EXPECT_EQ(pic::Effect(s).Region != nullptr, IsRegionStyle(s)) << "style " << s;
        EXPECT_EQ(pic::Effect(s).Pixels != nullptr, s >= 118 && s <= 122) << "style " << s;
    }
}

// ---- Bands ----

TEST(ShapeEffects, BandStylesOfKnownFrames) {
    // 100 x 20 with Step 4: N = 4.
    struct TCase {
        int Style, Progress;
        Rects Expected;
    };
    // Bands are 5 rows high. At 30 the length 60 is cut from the left of the even bands, giving
    // columns 40 to 100. At 70 the length is 140: even bands are full and odd ones take 140 - 100
    // = 40 from the right. Style 64 runs even bands from the right and odd ones from the left,
    // each 30 long.
    const TCase cases[] = {
        {60, 30, {{40, 0, 100, 5}, {40, 10, 100, 15}, {40, 20, 100, 25}}},
        // A = 98 is within N of the width: the even bands snap to full length.
        {60, 49, {{0, 0, 100, 5}, {0, 10, 100, 15}, {0, 20, 100, 25}}},
        {60, 70, {{0, 0, 100, 5}, {60, 5, 100, 10}, {0, 10, 100, 15}, {60, 15, 100, 20}}},
        {64,
         30,
         {{70, 0, 100, 5},
          {0, 5, 30, 10},
          {70, 10, 100, 15},
          {0, 15, 30, 20},
          {70, 20, 100, 25},
          {0, 25, 30, 30}}},
    };
    // Each case is checked twice: as the rectangle list BandRegion builds from BandArgs, and as
    // the region the table entry builds. This ties the entry to those same arguments.
    for (const TCase& c : cases) {
        TFrameVars v = Vars(100, 20, c.Progress);
        auto args = pic::BandArgs(c.Style, v);
        ASSERT_TRUE(args);
        Rects rects;
        pic::BandRegion(rects, args->A, args->B, v.W, v.H, args->Snap, args->RowKind,
                        args->ColKind);
        EXPECT_EQ(Str(rects), Str(c.Expected)) << "style " << c.Style << " at " << c.Progress;
        EXPECT_TRUE(RegionOf(c.Style, v) == Make(c.Expected)) << "style " << c.Style;
    }
}

// A and B here are 2X = 384 and 2Y = 288, or X and Y themselves for 94 to 98. Snap is either N =
// 28 or 0, depending on the style.
TEST(ShapeEffects, BandArguments) {
    // 640 x 480 at 30: X = 192, Y = 144, N = 28.
    const TFrameVars v = Vars(640, 480, 30);
    struct TCase {
        int Style;
        int A, B, Snap, RowKind, ColKind;
    };
    const TCase cases[] = {
        {61, 384, 0, 28, 2, 0},   {62, 384, 0, 28, 4, 0},   {63, 384, 0, 28, 5, 0},
        {71, 0, 288, 28, 0, 1},   {74, 0, 288, 28, 0, 5},   {75, 0, 144, 0, 0, 3},
        {86, 384, 288, 28, 1, 1}, {91, 384, 288, 28, 4, 5}, {92, 384, 288, 28, 5, 4},
        {94, 192, 144, 28, 1, 3}, {97, 192, 144, 28, 3, 2}, {98, 192, 144, 0, 3, 3},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(pic::BandArgs(c.Style, v),
                  (pic::TBandArgs{c.A, c.B, c.Snap, pic::TBandKind(c.RowKind),
                                  pic::TBandKind(c.ColKind)}))
            << "style " << c.Style;
    // Style 99 has no single set of band arguments; its two sets come from BarCrossingArgs.
    EXPECT_FALSE(pic::BandArgs(99, v));
    auto [first, second] = pic::BarCrossingArgs(v);
    EXPECT_EQ(first,
              (pic::TBandArgs{384, 288, 28, pic::TBandKind::FromEnd, pic::TBandKind::FromEnd}));
    EXPECT_EQ(second,
              (pic::TBandArgs{384, 288, 28, pic::TBandKind::FromStart, pic::TBandKind::FromStart}));
}

// Rows 0 to 4 form one full even band. Rows 5 to 9 show 28 - 20 = 8 new columns, 12 to 19, at the
// right.
TEST(ShapeEffects, BandPixels) {
    // 20 x 10 at 70: A = 28, past the width, so the even bands are full and the odd ones grow
    // from the right.
    const std::vector<std::string> expected = {
        "NNNNNNNNNNNNNNNNNNNN", "NNNNNNNNNNNNNNNNNNNN", "NNNNNNNNNNNNNNNNNNNN",
        "NNNNNNNNNNNNNNNNNNNN", "NNNNNNNNNNNNNNNNNNNN", "............NNNNNNNN",
        "............NNNNNNNN", "............NNNNNNNN", "............NNNNNNNN",
        "............NNNNNNNN",
    };
    EXPECT_EQ(RegionFrame(60, 20, 10, 70), expected);
}

// Style 99 must show exactly the intersection of the two band regions, checked pixel by pixel. The
// two counters prove the intersection is not empty and differs from each band region, so the check
// cannot pass trivially.
TEST(ShapeEffects, BarCrossingsShowOnlyWhereBothKindsOfBarMeet) {
    for (int progress : {10, 30, 60}) {
        const int w = 60, h = 40;
        TFrameVars v = Vars(w, h, progress);
        auto [a, b] = pic::BarCrossingArgs(v);
        gfx::Region first = pic::BandRegion(a.A, a.B, w, h, a.Snap, a.RowKind, a.ColKind);
        gfx::Region second = pic::BandRegion(b.A, b.B, w, h, b.Snap, b.RowKind, b.ColKind);
        std::vector<std::string> frame = RegionFrame(99, w, h, progress);
        int shown = 0, onlyOne = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bool inFirst = first.Contains(x, y), inSecond = second.Contains(x, y);
                EXPECT_EQ(frame[y][x] == 'N', inFirst && inSecond)
                    << "progress " << progress << " at " << x << "," << y;
                shown += inFirst && inSecond;
                // Counts pixels inside exactly one of the two band regions.
                onlyOne += inFirst != inSecond;
            }
        }
        EXPECT_GT(shown, 0) << "progress " << progress;
        EXPECT_GT(onlyOne, 0) << "progress " << progress;
    }
}

// ---- Torn edges and sparkles ----

TEST(ShapeEffects, TornAndSparkleArguments) {
    // At progress 30, X = 210 is 30% of 700 and Y = 150 is 30% of 500.
    const TFrameVars v = Vars(700, 500, 30); // X = 210, Y = 150
    EXPECT_EQ(pic::RaggedArgs(65, v),
              (pic::TRaggedArgs{210, 0, pic::TTornKind::FromEnd, pic::TTornKind::None}));
    EXPECT_EQ(pic::RaggedArgs(68, v),
              (pic::TRaggedArgs{210, 0, pic::TTornKind::FromBothEnds, pic::TTornKind::None}));
    EXPECT_EQ(pic::RaggedArgs(78, v),
              (pic::TRaggedArgs{0, 150, pic::TTornKind::None, pic::TTornKind::FromCentre}));
    EXPECT_EQ(pic::RaggedArgs(104, v),
              (pic::TRaggedArgs{210, 150, pic::TTornKind::FromEnd, pic::TTornKind::FromCentre}));
    EXPECT_EQ(pic::RaggedArgs(109, v), (pic::TRaggedArgs{210, 150, pic::TTornKind::FromBothEnds,
                                                         pic::TTornKind::FromBothEnds}));
    EXPECT_EQ(pic::SparkArgs(123, v),
              (pic::TRaggedArgs{210, 150, pic::TTornKind::FromEnd, pic::TTornKind::None}));
    EXPECT_EQ(pic::SparkArgs(126, v),
              (pic::TRaggedArgs{210, 150, pic::TTornKind::None, pic::TTornKind::FromStart}));
    // Style 60 is a band style and 127 a dissolve, so neither has torn-edge or sparkle arguments.
    EXPECT_FALSE(pic::RaggedArgs(60, v));
    EXPECT_FALSE(pic::SparkArgs(127, v));
}

TEST(ShapeEffects, TornWipeJittersUntilTheFarSide) {
    // Style 65 on 700 x 500: strip ends within 99 pixels of the edge while X < 700, straight at
    // the end.
    platform::RandSeed(4);
    // A fixed seed makes the random jitter repeat on every run.
    gfx::Region torn = RegionOf(65, Vars(700, 500, 30));
    int lo = 700, hi = 0;
    // Rows are sampled in 5-row strips. Each strip's left edge is the first column inside the
    // region, or 700 if the strip is empty.
    for (int y = 0; y < 500; y += 5) {
        int x = 0;
        while (x < 700 && !torn.Contains(x, y))
            ++x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        // The strip's last row must start at the same column as its first, so each strip is one
        // straight piece.
        EXPECT_TRUE(torn.Contains(x, y + 4) && !torn.Contains(x - 1, y + 4)) << "strip " << y;
    }
    // The edges cluster around 700 - 210 = 490, within 99 pixels either way. A spread of more than
    // 50 shows they really vary.
    EXPECT_GE(lo, 490 - 99);
    EXPECT_LE(hi, 490 + 99);
    EXPECT_GT(hi - lo, 50);
    gfx::Region whole;
    whole.SetRect({0, 0, 700, 500});
    // At progress 100 the jitter is gone and the region is exactly the whole frame.
    EXPECT_TRUE(RegionOf(65, Vars(700, 500, 100)) == whole);
}

// ---- Rounded rectangles ----

TEST(ShapeEffects, RoundRectArguments) {
    // 640 x 480 at 30: X = 192, Y = 144.
    const TFrameVars v = Vars(640, 480, 30);
    struct TCase {
        int Style;
        pic::TRoundRect Expected;
    };
    // For 58, the right edge is 2X = 384 and the ellipse is 2W = 1280 wide. For 84, the rectangle
    // is the centre plus or minus X and Y: 320 - 192 = 128 and 240 + 144 = 384.
    const TCase cases[] = {
        {58, {{-1280, -5, 384, 485}, 1280, 1280}},
        {59, {{256, -5, 1920, 485}, 1280, 1280}},
        {69, {{-5, -960, 645, 288}, 960, 960}},
        {70, {{-5, 192, 645, 1440}, 960, 960}},
        {80, {{-1280, -960, 384, 288}, 1280, 960}},
        {81, {{256, -960, 1920, 288}, 1280, 960}},
        {82, {{-1280, 192, 384, 1440}, 1280, 960}},
        {83, {{256, 192, 1920, 1440}, 960, 960}}, // square corners, unlike 80..82
        {84, {{128, 96, 512, 384}, 345, 259}},
        {85, {{-128, -96, 768, 576}, 806, 604}},
    };
    for (const TCase& c : cases) {
        auto rr = pic::RoundRectArgs(c.Style, v);
        ASSERT_TRUE(rr) << "style " << c.Style;
        EXPECT_EQ(Str(*rr), Str(c.Expected)) << "style " << c.Style;
    }
    // Style 60 is a band style, so it has no rounded rectangle.
    EXPECT_FALSE(pic::RoundRectArgs(60, v));
}

TEST(ShapeEffects, OvalOutShowsTheCentreAndOvalInTheCorners) {
    const TFrameVars v = Vars(640, 480, 30);
    // Style 84's region must equal a plain rounded-rectangle region built from its own arguments.
    gfx::Region out = RegionOf(84, v);
    gfx::Region oval;
    auto rr = *pic::RoundRectArgs(84, v);
    oval.SetRoundRect(rr.R, rr.EW, rr.EH);
    EXPECT_TRUE(out == oval);
    EXPECT_TRUE(out.Contains(320, 240));
    // The point (130, 98) lies just inside the rectangle's top-left corner at (128, 96), where the
    // rounding cuts it away.
    EXPECT_FALSE(out.Contains(130, 98)); // inside the rectangle, outside its rounded corner
    // 85 at 60: the frame outside the shrinking oval (64, 48, 576, 432), which still holds the
    // centre.
    gfx::Region in = RegionOf(85, Vars(640, 480, 60));
    EXPECT_FALSE(in.Contains(320, 240));
    EXPECT_TRUE(in.Contains(0, 0));
    EXPECT_TRUE(in.Contains(639, 479));
    EXPECT_TRUE(in.Contains(66, 50)); // in the oval's rectangle, outside its rounded corner
}

// ---- Triangles ----

TEST(ShapeEffects, TrianglesOfKnownFrames) {
    const TFrameVars v = Vars(640, 480, 30); // X = 192, Y = 144
    struct TCase {
        int Style;
        std::vector<pic::TTriangle> Expected;
    };
    // The corner triangles have legs 2X = 384 and 2Y = 288, measured from their corner. Style 116
    // gives four triangles that share the centre (320, 240).
    const TCase cases[] = {
        {110, {{{0, 0}, {384, 0}, {0, 288}}}},
        {111, {{{640, 0}, {256, 0}, {640, 288}}}},
        {112, {{{0, 480}, {384, 480}, {0, 192}}}},
        {113, {{{640, 480}, {256, 480}, {640, 192}}}},
        {114, {{{0, 480}, {0, 0}, {192, 480}}, {{640, 480}, {640, 0}, {448, 0}}}},
        {115, {{{640, 0}, {0, 0}, {640, 144}}, {{640, 480}, {0, 480}, {0, 336}}}},
        {116,
         {{{320, 240}, {0, 480}, {0, 336}},
          {{0, 0}, {192, 0}, {320, 240}},
          {{448, 480}, {320, 240}, {640, 480}},
          {{320, 240}, {640, 0}, {640, 144}}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Str(pic::Triangles(c.Style, v)), Str(c.Expected)) << "style " << c.Style;

    // The mosaic: rows outer, legs X div 5 = 38 and MulDiv(38, 480, 640) = 29.
    auto mosaic = pic::Triangles(117, v);
    // The mosaic is 10 by 10 cells of 64 x 48 in row order. mosaic[1] starts at x = 64, and
    // mosaic[10] starts the second row at y = 48.
    ASSERT_EQ(mosaic.size(), 100u);
    EXPECT_EQ(Str({mosaic[0]}), "Tri(0, 0, 38, 0, 0, 29) ");
    EXPECT_EQ(Str({mosaic[1]}), "Tri(64, 0, 102, 0, 64, 29) ");
    EXPECT_EQ(Str({mosaic[10]}), "Tri(0, 48, 38, 48, 0, 77) ");
    EXPECT_EQ(Str({mosaic[99]}), "Tri(576, 432, 614, 432, 576, 461) ");
    // Style 118 is a pixel style and has no triangles.
    EXPECT_TRUE(pic::Triangles(118, v).empty());
}

// The odd sizes and progress 100 test rounding and overlap. Each expected region is the union of
// one polygon region per returned triangle.
TEST(ShapeEffects, TriangleStylesAreTheUnionOfTheirTriangles) {
    struct TFrame {
        int W, H, Progress;
    };
    // The mosaic's triangles overlap their neighbours from about progress 50 on.
    for (TFrame f : {TFrame{64, 48, 30}, TFrame{640, 480, 30}, TFrame{640, 480, 90},
                     TFrame{97, 61, 70}, TFrame{61, 97, 55}, TFrame{23, 13, 100}})
        for (int style = 110; style <= 117; ++style) {
            const TFrameVars v = Vars(f.W, f.H, f.Progress);
            gfx::Region expected;
            for (const pic::TTriangle& t : pic::Triangles(style, v)) {
                gfx::Point pts[] = {t.P1, t.P2, t.P3};
                gfx::Region tri;
                tri.SetPolygon(pts);
                expected.Union(tri);
            }
            // An empty union would let the equality below pass without testing anything.
            EXPECT_FALSE(expected.IsEmpty()) << "style " << style;
            EXPECT_TRUE(RegionOf(style, v) == expected)
                << "style " << style << " " << f.W << "x" << f.H << " at " << f.Progress;
        }
}

TEST(ShapeEffects, TrianglePixels) {
    // 10 x 6 at 30: X = 3, Y = 2, so Tri(0, 0, 6, 0, 0, 4).
    const std::vector<std::string> expected = {
        "NNNNN.....", "NNNN......", "NN........", "N.........", "..........", "..........",
    };
    EXPECT_EQ(RegionFrame(110, 10, 6, 30), expected);
}

// ---- Dissolve ----

TEST(ShapeEffects, DissolveUsesSquaresOnTheGrid) {
    // 640 x 480 at 30: 24-pixel squares centred on a 12-pixel grid, so every edge of the region
    // lies on the grid.
    platform::RandSeed(21);
    gfx::Region rgn = RegionOf(127, Vars(640, 480, 30));
    ASSERT_FALSE(rgn.IsEmpty());
    // Every edge of every rectangle must be a multiple of 12. This holds only if each square sits
    // on the grid.
    for (const Rect& r : rgn.Rects()) {
        EXPECT_EQ(r.Left % 12, 0);
        EXPECT_EQ(r.Top % 12, 0);
        EXPECT_EQ(r.Right % 12, 0);
        EXPECT_EQ(r.Bottom % 12, 0);
    }
    EXPECT_GE(rgn.Bounds().Left, -12);
    EXPECT_LE(rgn.Bounds().Right, 648);
}

// ---- Repeatability and reuse ----

TEST(ShapeEffects, RegionsRepeatForASeedAndReplaceTheStorage) {
    // One region and one scratch reused across every style, as the control reuses them, must
    // give what fresh storage gives at the same seed.
    gfx::Region reused;
    // The same region and scratch carry over from style to style. Only reseeding before each build
    // makes the reused and fresh results comparable for random styles.
    pic::TEffectScratch scratch;
    for (int progress : {0, 37, 100}) {
        for (int s = 0; s < 128; ++s) {
            if (!IsRegionStyle(s))
                continue;
            const TFrameVars v = Vars(90, 70, progress);
            // The seed is the style number, and it is set again before the fresh build so both
            // builds draw the same random numbers.
            platform::RandSeed(uint32_t(s));
            pic::Effect(s).Region(pic::Effect(s).Shape, v, reused, scratch);
            platform::RandSeed(uint32_t(s));
            EXPECT_TRUE(reused == RegionOf(s, v)) << "style " << s << " at " << progress;
        }
    }
}

// ---- Cross-fade and rotations ----

TEST(ShapeEffects, CrossFadeBytes) {
    // At 50 the expected channels are 150 from (200, 100), 227 from (201, 255) and 127 from (0,
    // 255).
    gfx::Bitmap screen(3, 1, gfx::RGB(200, 201, 0));
    gfx::Bitmap picture(3, 1, gfx::RGB(100, 255, 255));
    pic::Effect(118).Pixels(Vars(3, 1, 50), picture, screen);
    EXPECT_EQ(screen.Pixel(0, 0), gfx::RGB(150, 100 + 127, 127));
    gfx::Bitmap third(3, 1, gfx::RGB(200, 200, 200));
    // At 33, mixing 200 on screen with a picture of 100 is expected to give 167 in every channel.
    pic::Effect(118).Pixels(Vars(3, 1, 33), gfx::Bitmap(3, 1, gfx::RGB(100, 100, 100)), third);
    EXPECT_EQ(third.Pixel(2, 0), gfx::RGB(167, 167, 167));
}

TEST(ShapeEffects, RotationCentresAndAngles) {
    const TFrameVars v = Vars(640, 480, 30);
    using enum pic::TCorner;
    struct TRow {
        int Style;
        pic::TPixelFn Draw;
        pic::TCorner Pivot;
        gfx::Point Centre;
    };
    // Each rotation style's centre lies one pixel outside its corner, or on the far edge
    // coordinate: for example (-1, -1) for TopLeft and (640, 480) for BottomRight.
    for (const TRow& r : {TRow{119, pic::Swing<TopLeft>, TopLeft, {-1, -1}},
                          TRow{120, pic::Swing<BottomLeft>, BottomLeft, {-1, 480}},
                          TRow{121, pic::Swing<TopRight>, TopRight, {640, -1}},
                          TRow{122, pic::Swing<BottomRight>, BottomRight, {640, 480}}}) {
        // The table entry must be the Swing instantiation for that pivot corner.
        EXPECT_EQ(pic::Effect(r.Style).Pixels, r.Draw) << "style " << r.Style;
        EXPECT_EQ(pic::RotationCentre(r.Pivot, v), r.Centre) << "style " << r.Style;
    }
    // The angles checked at progress 0, 1 and 100 agree with (100 - progress) × π / 200.
    EXPECT_NEAR(pic::RotationAngle(1), 1.5551, 5e-5);
    EXPECT_DOUBLE_EQ(pic::RotationAngle(1), 99 * std::numbers::pi / 200);
    EXPECT_DOUBLE_EQ(pic::RotationAngle(0), std::numbers::pi / 2);
    EXPECT_EQ(pic::RotationAngle(100), 0.0);
}

TEST(ShapeEffects, RotationsStartFromTheOldContentAndEndOnThePicture) {
    gfx::Bitmap picture(13, 7);
    // Each pixel gets its own colour. The largest values, 12 × 19 = 228 and 6 × 37 = 222, fit in a
    // byte.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            picture.SetPixel(x, y, gfx::RGB(uint8_t(x * 19), uint8_t(y * 37), 5));
    const gfx::Bitmap old(13, 7, Old);
    for (int style = 119; style <= 122; ++style) {
        // Each style starts from a fresh copy of the old content.
        gfx::Bitmap screen = old;
        pic::Effect(style).Pixels(Vars(13, 7, 0), picture, screen);
        EXPECT_TRUE(screen == old) << "style " << style;
        // The final frame is drawn onto the screen already used for frame 0, so it must cover
        // every pixel.
        pic::Effect(style).Pixels(Vars(13, 7, 100), picture, screen);
        EXPECT_TRUE(screen == picture) << "style " << style;
        // Halfway the picture has swung partly in: some pixels new, some old.
        screen = old;
        pic::Effect(style).Pixels(Vars(13, 7, 50), picture, screen);
        EXPECT_FALSE(screen == old) << "style " << style;
        EXPECT_FALSE(screen == picture) << "style " << style;
    }
}

} // namespace
