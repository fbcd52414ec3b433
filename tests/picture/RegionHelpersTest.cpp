// The region builders' rectangles for known arguments, and the pixels of the cross-fade and the
// rotation against their plain formulas.
#include "picture/RegionHelpers.h"
#include "gfx/Region.h"
#include "picture/PixelOps.h"
#include "platform/Random.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gfx::Rect;
using Rects = std::vector<Rect>;

std::string Str(const Rects& rects) {
    std::ostringstream os;
    for (const Rect& r : rects)
        os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ") ";
    return os.str();
}

gfx::Region Make(const Rects& rects) {
    gfx::Region rgn;
    rgn.SetRects(rects);
    return rgn;
}

// ---- BandRegion ----

struct TBandCase {
    int A, B, W, H, Snap, RowKind, ColKind;
    Rects Expected;
};

TEST(BandRegion, RectanglesOfKnownArguments) {
    const TBandCase cases[] = {
        // First half from the right: the even bands, the last one reaching below the frame.
        {10, 0, 100, 20, 0, 1, 0, {{90, 0, 100, 5}, {90, 10, 100, 15}, {90, 20, 100, 25}}},
        // Second half: even bands full, odd ones growing from the right.
        {150,
         0,
         100,
         20,
         0,
         1,
         0,
         {{0, 0, 100, 5}, {50, 5, 100, 10}, {0, 10, 100, 15}, {50, 15, 100, 20}}},
        // Less than Snap short of full length: full bands.
        {95, 0, 100, 20, 6, 2, 0, {{0, 0, 100, 5}, {0, 10, 100, 15}, {0, 20, 100, 25}}},
        // Exactly Snap short does not snap.
        {94, 0, 100, 20, 6, 2, 0, {{0, 0, 94, 5}, {0, 10, 94, 15}, {0, 20, 94, 25}}},
        // Comb: alternate bands from the right and from the left.
        {30,
         0,
         100,
         20,
         0,
         3,
         0,
         {{70, 0, 100, 5},
          {0, 5, 30, 10},
          {70, 10, 100, 15},
          {0, 15, 30, 20},
          {70, 20, 100, 25},
          {0, 25, 30, 30}}},
        // Kind 4 fills the first half from the left and the second from the right; 5 the
        // reverse.
        {40, 0, 100, 10, 0, 4, 0, {{0, 0, 40, 5}, {0, 10, 40, 15}}},
        {150, 0, 100, 10, 0, 4, 0, {{0, 0, 100, 5}, {50, 5, 100, 10}}},
        {40, 0, 100, 10, 0, 5, 0, {{60, 0, 100, 5}, {60, 10, 100, 15}}},
        {150, 0, 100, 10, 0, 5, 0, {{0, 0, 100, 5}, {0, 5, 50, 10}}},
        // Columns, second half of kind 4: full even columns, odd ones from the bottom.
        {0, 12, 20, 10, 0, 0, 4, {{0, 0, 5, 10}, {5, 8, 10, 10}, {10, 0, 15, 10}, {15, 8, 20, 10}}},
        // Columns with the snap, from the bottom and from the top.
        {0, 8, 20, 10, 3, 0, 1, {{0, 0, 5, 10}, {10, 0, 15, 10}, {20, 0, 25, 10}}},
        {0, 4, 20, 10, 0, 0, 2, {{0, 0, 5, 4}, {10, 0, 15, 4}, {20, 0, 25, 4}}},
        // Vertical comb.
        {0,
         3,
         20,
         10,
         0,
         0,
         3,
         {{0, 7, 5, 10},
          {5, 0, 10, 3},
          {10, 7, 15, 10},
          {15, 0, 20, 3},
          {20, 7, 25, 10},
          {25, 0, 30, 3}}},
        // Both directions: rows first, then columns.
        {10,
         4,
         20,
         10,
         0,
         1,
         2,
         {{10, 0, 20, 5}, {10, 10, 20, 15}, {0, 0, 5, 4}, {10, 0, 15, 4}, {20, 0, 25, 4}}},
        // Nothing to draw yet, and no size at all.
        {0, 0, 100, 20, 0, 1, 1, {}},
        {10, 10, 0, 0, 0, 1, 1, {}},
    };
    for (const TBandCase& c : cases) {
        Rects rects;
        pic::BandRegion(rects, c.A, c.B, c.W, c.H, c.Snap, pic::TBandKind(c.RowKind),
                        pic::TBandKind(c.ColKind));
        EXPECT_EQ(Str(rects), Str(c.Expected))
            << "A=" << c.A << " B=" << c.B << " W=" << c.W << " H=" << c.H << " Snap=" << c.Snap
            << " kinds " << c.RowKind << "/" << c.ColKind;
        EXPECT_TRUE(pic::BandRegion(c.A, c.B, c.W, c.H, c.Snap, pic::TBandKind(c.RowKind),
                                    pic::TBandKind(c.ColKind)) == Make(c.Expected));
    }
}

// ---- RaggedRegion ----

TEST(RaggedRegion, StraightEdgesOnceTheFarSideIsReached) {
    // H = 23: each strip is 5 pixels plus the 3 left over, so the last one reaches the bottom.
    struct TCase {
        int RowKind, ColKind;
        Rects Expected;
    };
    const TCase cases[] = {
        {1, 0, {{0, 0, 30, 8}, {0, 5, 30, 13}, {0, 10, 30, 18}, {0, 15, 30, 23}, {0, 20, 30, 28}}},
        {2, 0, {{0, 0, 30, 8}, {0, 5, 30, 13}, {0, 10, 30, 18}, {0, 15, 30, 23}, {0, 20, 30, 28}}},
        {3,
         0,
         {{0, 0, 15, 8},
          {15, 0, 30, 8},
          {0, 5, 15, 13},
          {15, 5, 30, 13},
          {0, 10, 15, 18},
          {15, 10, 30, 18},
          {0, 15, 15, 23},
          {15, 15, 30, 23},
          {0, 20, 15, 28},
          {15, 20, 30, 28}}},
        {0,
         4,
         {{0, 12, 5, 23},
          {0, 0, 5, 11},
          {5, 12, 10, 23},
          {5, 0, 10, 11},
          {10, 12, 15, 23},
          {10, 0, 15, 11},
          {15, 12, 20, 23},
          {15, 0, 20, 11},
          {20, 12, 25, 23},
          {20, 0, 25, 11},
          {25, 12, 30, 23},
          {25, 0, 30, 11}}},
    };
    for (const TCase& c : cases) {
        platform::RandSeed(7);
        Rects rects;
        pic::RaggedRegion(rects, 30, 23, 30, 23, pic::TTornKind(c.RowKind),
                          pic::TTornKind(c.ColKind));
        EXPECT_EQ(Str(rects), Str(c.Expected)) << "kinds " << c.RowKind << "/" << c.ColKind;
        // No jitter means no draws: the generator is where the seed left it.
        platform::RandSeed(7);
        int fresh = platform::Random(1000000);
        platform::RandSeed(7);
        pic::RaggedRegion(rects, 30, 23, 30, 23, pic::TTornKind(c.RowKind),
                          pic::TTornKind(c.ColKind));
        EXPECT_EQ(platform::Random(1000000), fresh);
    }
}

// The jitter of every strip end is Random(R) - Random(R), first draw minus second, and for the
// two-sided kinds the first end's jitter is drawn before the second's. Replaying the draws
// pins that order, which decides what a seed shows.
TEST(RaggedRegion, JitterDrawsInStripOrder) {
    const int W = 70, H = 28, A = 20, B = 5;
    const int rangeX = W / 7, rangeY = H / 7;
    auto jitter = [](int range) {
        int first = platform::Random(range);
        return first - platform::Random(range);
    };
    struct TCase {
        int RowKind, ColKind;
    };
    for (TCase c : {TCase{1, 0}, TCase{2, 0}, TCase{3, 0}, TCase{4, 0}, TCase{0, 1}, TCase{0, 2},
                    TCase{0, 3}, TCase{0, 4}, TCase{3, 4}}) {
        platform::RandSeed(11);
        Rects expected;
        auto add = [&](int l, int t, int r, int b) {
            if (r > l && b > t)
                expected.push_back({l, t, r, b});
        };
        for (int off = 0; off < H && c.RowKind; off += 5) {
            int y2 = off + 5 + H % 5;
            int j1 = jitter(rangeX);
            int j2 = c.RowKind >= 3 ? jitter(rangeX) : 0;
            if (c.RowKind == 1)
                add(W - A + j1, off, W, y2);
            if (c.RowKind == 2)
                add(0, off, A + j1, y2);
            if (c.RowKind == 3) {
                add((W - A + j1) / 2, off, W / 2, y2);
                add(W / 2, off, (W + A + j2) / 2, y2);
            }
            if (c.RowKind == 4) {
                add(W - (A + j1) / 2, off, W, y2);
                add(0, off, (A + j2) / 2, y2);
            }
        }
        for (int off = 0; off < W && c.ColKind; off += 5) {
            int x2 = off + 5 + W % 5;
            int j1 = jitter(rangeY);
            int j2 = c.ColKind >= 3 ? jitter(rangeY) : 0;
            if (c.ColKind == 1)
                add(off, H - B + j1, x2, H);
            if (c.ColKind == 2)
                add(off, 0, x2, B + j1);
            if (c.ColKind == 3) {
                add(off, (H - B + j1) / 2, x2, H / 2);
                add(off, H / 2, x2, (H + B + j2) / 2);
            }
            if (c.ColKind == 4) {
                add(off, H - (B + j1) / 2, x2, H);
                add(off, 0, x2, (B + j2) / 2);
            }
        }
        platform::RandSeed(11);
        Rects rects;
        pic::RaggedRegion(rects, A, B, W, H, pic::TTornKind(c.RowKind), pic::TTornKind(c.ColKind));
        EXPECT_EQ(Str(rects), Str(expected)) << "kinds " << c.RowKind << "/" << c.ColKind;
    }
}

TEST(RaggedRegion, JitterStaysWithinASeventhOfTheWidth) {
    // 700 x 500 from the right at A = 210: ends within 99 pixels of 490 either way, and over
    // 100 strips they do spread.
    platform::RandSeed(3);
    Rects rects;
    pic::RaggedRegion(rects, 210, 0, 700, 500, pic::TTornKind::FromEnd, pic::TTornKind::None);
    ASSERT_EQ(rects.size(), 100u);
    int lo = 1000, hi = -1000;
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].Top, int(i) * 5);
        EXPECT_EQ(rects[i].Bottom, int(i) * 5 + 5);
        EXPECT_EQ(rects[i].Right, 700);
        lo = std::min(lo, rects[i].Left - 490);
        hi = std::max(hi, rects[i].Left - 490);
    }
    EXPECT_GE(lo, -99);
    EXPECT_LE(hi, 99);
    EXPECT_LT(lo, -40);
    EXPECT_GT(hi, 40);
}

// ---- SparkRegion ----

TEST(SparkRegion, ZoneParameters) {
    struct TCase {
        int Travel, Side;
        pic::TSparkParams Expected;
    };
    const TCase cases[] = {
        {100, 640, {64, 3, 21, 16}},
        {0, 1000, {100, 5, 20, 15}},
        {639, 640, {64, 3, 21, 16}},
        // At the far side the zone is gone; the cell size stays at its least.
        {640, 640, {0, 2, 0, 0}},
        {5, 30, {3, 2, 1, 1}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(pic::SparkParams(c.Travel, c.Side), c.Expected)
            << "travel " << c.Travel << " side " << c.Side;
}

TEST(SparkRegion, SolidPartAndCellsAheadOfIt) {
    // 640 x 40, from the left at A = 100 and from the right: rows 3 high every pixel (s div 2
    // = 1), the cell next to the edge always there, every cell inside the 63-pixel zone.
    for (int kind : {2, 1}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            platform::RandSeed(seed);
            Rects rects;
            pic::SparkRegion(rects, 100, 0, 640, 40, pic::TTornKind(kind), pic::TTornKind::None);
            int row = -1;
            bool firstCell = false;
            for (const Rect& r : rects) {
                bool solid = kind == 2 ? r.Left == 0 : r.Right == 640;
                if (solid) {
                    if (row >= 0) {
                        EXPECT_TRUE(firstCell) << "row " << row;
                    }
                    ++row;
                    firstCell = false;
                    EXPECT_EQ(
                        r, (kind == 2 ? Rect{0, row, 100, row + 3} : Rect{540, row, 640, row + 3}));
                    continue;
                }
                EXPECT_EQ(r.Top, row);
                EXPECT_EQ(r.Height(), 3);
                EXPECT_EQ(r.Width(), 3);
                int beyond = kind == 2 ? r.Right - 100 : 540 - r.Left; // i * s
                EXPECT_EQ(beyond % 3, 0);
                EXPECT_GE(beyond, 3);
                EXPECT_LE(beyond, 63);
                if (beyond == 3)
                    firstCell = true;
            }
            EXPECT_TRUE(firstCell);
            EXPECT_EQ(row, 39);
        }
    }
}

// Every strip or column grows its solid part and then draws for its cells, farthest first:
// cell i is there when Random(i) <= (1 if i <= t else 0). The replay builds the region strip by
// strip in that order; the helper must give the same pixels from the same seed and leave the
// generator at the same point.
TEST(SparkRegion, SameAsStripByStripReplay) {
    struct TCase {
        int A, B, W, H, RowKind, ColKind;
    };
    const TCase cases[] = {
        {0, 50, 10, 200, 0, 2},   {0, 50, 10, 200, 0, 1},   {0, 30, 157, 400, 0, 2},
        {0, 0, 157, 600, 0, 1},   {90, 0, 900, 31, 1, 0},   {90, 0, 900, 31, 2, 0},
        {60, 45, 300, 500, 1, 2}, {60, 45, 300, 500, 2, 1}, {0, 400, 157, 400, 0, 1},
    };
    for (const TCase& c : cases) {
        platform::RandSeed(17);
        Rects expected;
        auto add = [&](int l, int t, int r, int b) {
            if (r > l && b > t)
                expected.push_back({l, t, r, b});
        };
        if (c.RowKind) {
            pic::TSparkParams p = pic::SparkParams(c.A, c.W);
            const int s = p.Cell;
            for (int off = 0; off < c.H; off += s / 2) {
                if (c.RowKind == 1)
                    add(c.W - c.A, off, c.W, off + s);
                else
                    add(0, off, c.A, off + s);
                for (int i = p.Cells; i >= 1; --i) {
                    if (platform::Random(i) <= (i <= p.Dense ? 1 : 0)) {
                        int x = c.RowKind == 1 ? c.W - c.A - i * s : c.A + i * s - s;
                        add(x, off, x + s, off + s);
                    }
                }
            }
        }
        if (c.ColKind) {
            pic::TSparkParams p = pic::SparkParams(c.B, c.H);
            const int s = p.Cell;
            for (int off = 0; off < c.W; off += s / 2) {
                if (c.ColKind == 1)
                    add(off, c.H - c.B, off + s, c.H);
                else
                    add(off, 0, off + s, c.B);
                for (int i = p.Cells; i >= 1; --i) {
                    if (platform::Random(i) <= (i <= p.Dense ? 1 : 0)) {
                        int y = c.ColKind == 1 ? c.H - c.B - i * s : c.B + i * s - s;
                        add(off, y, off + s, y + s);
                    }
                }
            }
        }
        const int next = platform::Random(1000000);
        platform::RandSeed(17);
        gfx::Region rgn = pic::SparkRegion(c.A, c.B, c.W, c.H, pic::TTornKind(c.RowKind),
                                           pic::TTornKind(c.ColKind));
        EXPECT_TRUE(rgn == Make(expected)) << "A=" << c.A << " B=" << c.B << " " << c.W << "x"
                                           << c.H << " kinds " << c.RowKind << "/" << c.ColKind;
        EXPECT_EQ(platform::Random(1000000), next);
        EXPECT_FALSE(rgn.IsEmpty());
    }
}

// ---- BlockRegion ----

TEST(BlockRegion, SquareSizes) {
    EXPECT_EQ(pic::BlockSize(640, 480, 30), 12);
    EXPECT_EQ(pic::BlockSize(640, 480, 0), 9);
    EXPECT_EQ(pic::BlockSize(640, 480, 100), 19);
    EXPECT_EQ(pic::BlockSize(1920, 1080, 55), 26);
    EXPECT_EQ(pic::BlockSize(20, 30, 5), 1); // at least one pixel
    EXPECT_EQ(pic::BlockSize(0, 0, 0), 1);
}

TEST(BlockRegion, OneDrawPerGridPointColumnsOuter) {
    // 640 x 480 at 30 %: d = 12, a 54 x 40 grid, 24-pixel squares centred on the grid points.
    platform::RandSeed(9);
    Rects expected;
    for (int x = 0; x < 54 * 12; x += 12)
        for (int y = 0; y < 40 * 12; y += 12)
            if (platform::Random(100) < 30)
                expected.push_back({x - 12, y - 12, x + 12, y + 12});
    int next = platform::Random(1000000);
    platform::RandSeed(9);
    Rects rects;
    pic::BlockRegion(rects, 640, 480, 30);
    EXPECT_EQ(Str(rects), Str(expected));
    EXPECT_EQ(platform::Random(1000000), next); // exactly 54 x 40 draws
    EXPECT_GT(rects.size(), 500u);
    EXPECT_LT(rects.size(), 800u);
}

TEST(BlockRegion, NothingAtZeroAndEverythingAtFull) {
    Rects rects;
    pic::BlockRegion(rects, 64, 48, 0);
    EXPECT_TRUE(rects.empty());
    EXPECT_TRUE(pic::BlockRegion(64, 48, 0).IsEmpty());
    gfx::Region full = pic::BlockRegion(64, 48, 100);
    gfx::Region frame;
    frame.SetRect({0, 0, 64, 48});
    full.Intersect(frame);
    EXPECT_TRUE(full == frame);
}

// ---- TriangleRegion ----

TEST(TriangleRegion, PixelsWithCentresInside) {
    Rects rects;
    pic::TriangleRegion(rects, 0, 0, 4, 0, 0, 4);
    EXPECT_EQ(Str(rects), Str({{0, 0, 3, 1}, {0, 1, 2, 2}, {0, 2, 1, 3}}));
    // A square cut along its diagonal: the halves neither overlap nor leave a gap.
    Rects halves;
    pic::TriangleRegion(halves, 0, 0, 4, 0, 0, 4);
    pic::TriangleRegion(halves, 4, 0, 4, 4, 0, 4);
    int area = 0;
    for (const Rect& r : halves)
        area += r.Width() * r.Height();
    EXPECT_EQ(area, 16);
    gfx::Region square;
    square.SetRect({0, 0, 4, 4});
    EXPECT_TRUE(Make(halves) == square);
}

TEST(TriangleRegion, SameAsThePolygonRegion) {
    struct TCase {
        int X1, Y1, X2, Y2, X3, Y3;
    };
    const TCase cases[] = {
        {320, 240, 0, 480, 0, 336},   {0, 0, 192, 0, 320, 240}, {448, 480, 320, 240, 640, 480},
        {320, 240, 640, 0, 640, 144}, {0, 0, 38, 0, 0, 29},     {64, 0, 102, 0, 64, 29},
        {5, -7, -13, 11, 17, 23},     {3, 3, 3, 3, 9, 9},       {0, 0, 10, 10, 20, 20},
        {-1000, 5, 1000, 6, 0, 40},   {7, 0, 7, 0, 7, 0},       {0, 10, 10, 0, 20, 10},
    };
    for (const TCase& c : cases) {
        gfx::Point pts[] = {{c.X1, c.Y1}, {c.X2, c.Y2}, {c.X3, c.Y3}};
        gfx::Region polygon;
        polygon.SetPolygon(pts);
        EXPECT_TRUE(pic::TriangleRegion(c.X1, c.Y1, c.X2, c.Y2, c.X3, c.Y3) == polygon)
            << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2 << " " << c.X3 << "," << c.Y3;
    }
}

// ---- BlendBitmaps ----

TEST(BlendBitmaps, BytesOfKnownValues) {
    static_assert(pic::BlendByte(200, 100, 50) == 150);
    static_assert(pic::BlendByte(200, 100, 33) == 134 + 33);
    gfx::Bitmap dst(2, 1, gfx::RGB(200, 200, 200));
    gfx::Bitmap src(2, 1, gfx::RGB(100, 100, 100));
    dst.SetPixel(1, 0, gfx::RGB(255, 1, 99));
    src.SetPixel(1, 0, gfx::RGB(255, 3, 0));
    pic::BlendBitmaps(dst, src, 50);
    EXPECT_EQ(dst.Pixel(0, 0), gfx::RGB(150, 150, 150));
    // 127 + 127: the halves are truncated apart; 0 + 1; 49 + 0.
    EXPECT_EQ(dst.Pixel(1, 0), gfx::RGB(254, 1, 49));
    gfx::Bitmap a(2, 1, gfx::RGB(200, 200, 200));
    pic::BlendBitmaps(a, gfx::Bitmap(2, 1, gfx::RGB(100, 100, 100)), 33);
    EXPECT_EQ(a.Pixel(0, 0), gfx::RGB(167, 167, 167));
}

TEST(BlendBitmaps, EveryBytePairAgainstTheFormula) {
    // 255 x 257 pixels: the first 65536 bytes hold every (old, new) pair, and the length is not a
    // multiple of the vector width, so the tail is covered too.
    const int w = 255, h = 257;
    gfx::Bitmap src(w, h), old(w, h);
    const size_t n = old.ByteSize();
    for (size_t i = 0; i < n; ++i) {
        old.Bits()[i] = uint8_t(i);
        src.Bits()[i] = uint8_t(i >> 8);
    }
    // In place, and from the old content into a frame that holds something else.
    gfx::Bitmap other(w, h, gfx::RGB(1, 2, 3));
    for (int percent = 0; percent <= 100; ++percent) {
        gfx::Bitmap dst = old;
        pic::BlendBitmaps(dst, src, percent);
        pic::BlendBitmaps(other, old, src, percent);
        size_t wrong = 0, wrongFrom = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t want = pic::BlendByte(old.Bits()[i], src.Bits()[i], percent);
            wrong += dst.Bits()[i] != want;
            wrongFrom += other.Bits()[i] != want;
        }
        EXPECT_EQ(wrong, 0u) << "percent " << percent;
        EXPECT_EQ(wrongFrom, 0u) << "from the old content, percent " << percent;
    }
}

TEST(BlendBitmaps, FrameOfSomeMegapixelsSplitAcrossThreadsAgainstTheFormula) {
    // An odd number of rows, so the two halves differ; in place and into another frame.
    const int w = 1601, h = 1251;
    const gfx::Bitmap old = testpics::Pattern(w, h, 7), src = testpics::Pattern(w, h, 8);
    const size_t n = old.ByteSize();
    for (int percent : {1, 50, 99}) {
        gfx::Bitmap inPlace = old, other(w, h, gfx::RGB(1, 2, 3));
        pic::BlendBitmaps(inPlace, inPlace, src, percent);
        pic::BlendBitmaps(other, old, src, percent);
        size_t wrong = 0, wrongFrom = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t want = pic::BlendByte(old.Bits()[i], src.Bits()[i], percent);
            wrong += inPlace.Bits()[i] != want;
            wrongFrom += other.Bits()[i] != want;
        }
        EXPECT_EQ(wrong, 0u) << "in place, percent " << percent;
        EXPECT_EQ(wrongFrom, 0u) << "from the old content, percent " << percent;
    }
}

TEST(BlendBitmaps, DifferentSizesBlendOnlyTheCommonArea) {
    gfx::Bitmap dst(5, 3, gfx::RGB(200, 200, 200));
    gfx::Bitmap src(7, 2, gfx::RGB(100, 100, 100));
    pic::BlendBitmaps(dst, src, 50);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dst.Pixel(x, y), y < 2 ? gfx::RGB(150, 150, 150) : gfx::RGB(200, 200, 200));
    gfx::Bitmap kept(5, 3, gfx::RGB(10, 20, 30));
    pic::BlendBitmaps(kept, src, 250); // taken as 100
    EXPECT_EQ(kept.Pixel(0, 0), gfx::RGB(100, 100, 100));
    // From the old content: as a copy of it blended in place.
    const gfx::Bitmap old(5, 3, gfx::RGB(200, 200, 200));
    gfx::Bitmap from(2, 2);
    pic::BlendBitmaps(from, old, src, 50);
    EXPECT_EQ(from, dst);
}

// ---- RotateCopy ----

// Every pixel tells where it came from.
gfx::Bitmap Coordinates(int w, int h) {
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, gfx::RGB(uint8_t(x), uint8_t(y), uint8_t(x * 7 + y * 13)));
    return b;
}

// The plain per-pixel rule.
gfx::Bitmap RotateReference(const gfx::Bitmap& dst, const gfx::Bitmap& src, int cx, int cy,
                            double angle) {
    gfx::Bitmap out = dst;
    const double sa = std::sin(angle), ca = std::cos(angle);
    for (int y = 0; y < src.Height(); ++y) {
        for (int x = 0; x < src.Width(); ++x) {
            const int dx = x - cx, dy = y - cy;
            const int sx = cx + int(std::nearbyint(dx * ca - dy * sa));
            const int sy = cy + int(std::nearbyint(dx * sa + dy * ca));
            if (sx >= 0 && sx < dst.Width() && sy >= 0 && sy < dst.Height())
                out.SetPixel(x, y, src.Pixel(sx, sy));
        }
    }
    return out;
}

TEST(RotateCopy, QuarterTurnAboutTheCornerLeavesTheFrameAndNoTurnCopies) {
    gfx::Bitmap src = Coordinates(9, 6);
    gfx::Bitmap dst(9, 6, gfx::RGB(1, 2, 3));
    pic::RotateCopy(dst, src, -1, -1, std::numbers::pi / 2);
    EXPECT_TRUE(dst == gfx::Bitmap(9, 6, gfx::RGB(1, 2, 3)));
    pic::RotateCopy(dst, src, -1, -1, 0.0);
    EXPECT_TRUE(dst == src);
}

TEST(RotateCopy, HalvesRoundToEven) {
    // sin(asin(0.5)) is exactly 0.5, so along row 0 about (0, 0) the source row is x / 2 with
    // its halves rounded to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4. The source column is
    // x cos(pi/6) rounded.
    const double angle = std::asin(0.5);
    ASSERT_EQ(std::sin(angle), 0.5);
    gfx::Bitmap src = Coordinates(8, 8);
    gfx::Bitmap dst(8, 8, gfx::RGB(0, 0, 0));
    pic::RotateCopy(dst, src, 0, 0, angle);
    const gfx::Point from[8] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 4}};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(dst.Pixel(x, 0), src.Pixel(from[x].X, from[x].Y)) << "x " << x;
    EXPECT_TRUE(dst == RotateReference(gfx::Bitmap(8, 8, gfx::RGB(0, 0, 0)), src, 0, 0, angle));
}

TEST(RotateCopy, SameAsThePerPixelRule) {
    // Wide enough for the vector paths, and once wider than the strips the frame is walked in;
    // rotations about the four corners and the centre at angles spread over the quarter turn,
    // and a few beyond it.
    struct TSize {
        int W, H;
    };
    for (TSize size : {TSize{61, 37}, TSize{1100, 9}}) {
        const int w = size.W, h = size.H;
        gfx::Bitmap src = Coordinates(w, h);
        const gfx::Bitmap old(w, h, gfx::RGB(9, 9, 9));
        struct TCentre {
            int X, Y;
        };
        const TCentre centres[] = {{-1, -1}, {-1, h}, {w, -1}, {w, h}, {w / 2, h / 2}, {0, 0}};
        const double angles[] = {0.0,  0.0157, 0.3, std::asin(0.5), 0.7854,  1.2,
                                 1.55, 1.5551, 2.5, -0.4,           3.14159, 5.0};
        for (TCentre c : centres) {
            for (double angle : angles) {
                gfx::Bitmap dst = old;
                pic::RotateCopy(dst, src, c.X, c.Y, angle);
                EXPECT_TRUE(dst == RotateReference(old, src, c.X, c.Y, angle))
                    << w << "x" << h << " centre " << c.X << "," << c.Y << " angle " << angle;
            }
        }
    }
}

} // namespace
