/*
 * Tests the gfx drawing routines (filling, copying, copying through regions, nearest-pixel
 * stretching, tiling and area-averaging scaling) by drawing onto a bitmap filled with Background
 * and checking every destination pixel against an expectation computed on its own. Pattern gives
 * each pixel its own colour, so a wrong source coordinate or swapped byte shows; FromRows and
 * ToRows let small cases be written as letter strings; NearestSource restates the stretch rule in
 * integer arithmetic. Every pixel outside the drawn area must still be Background, so clipping on
 * each side is checked as well.
 */
#include "gfx/Draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

using gfx::Bitmap;
using gfx::Rect;
using gfx::Region;
using gfx::RGB;
using gfx::TColor;

namespace {

// Pattern's red byte is 10 + 20x, which is always even, even when it wraps past 255, so no pattern
// pixel can equal this colour with its red of 1.
const TColor Background = RGB(1, 2, 3);

// Every pixel different, with all three bytes varying, so a wrong source pixel or a swapped
// byte shows.
TColor PatternPixel(int x, int y) {
    return RGB(uint8_t(10 + 20 * x), uint8_t(15 + 30 * y), uint8_t(7 * x + 13 * y + 100));
}

Bitmap Pattern(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, PatternPixel(x, y));
    return b;
}

// Checks every pixel of dst, the untouched halo included.
void ExpectPixels(const Bitmap& dst, const std::function<TColor(int, int)>& expected) {
    int wrong = 0;
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x)
            if (dst.Pixel(x, y) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << dst.Pixel(x, y) << ", expected " << expected(x, y);
    EXPECT_EQ(wrong, 0);
}

// Pictures written as letters: each letter a colour, '.' the background.
const std::map<char, TColor> Palette = {
    {'.', Background},      {'A', RGB(200, 0, 0)},  {'B', RGB(0, 200, 0)},
    {'C', RGB(0, 0, 200)},  {'D', RGB(90, 80, 70)}, {'E', RGB(255, 255, 255)},
    {'F', RGB(17, 34, 51)},
};

// The width is taken from the first row; Palette.at throws on a letter that is not in the palette.
Bitmap FromRows(const std::vector<std::string>& rows) {
    Bitmap b(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, Palette.at(rows[size_t(y)][size_t(x)]));
    return b;
}

// Colours not in the palette become '?', so an unexpected colour shows up in the compared strings.
std::vector<std::string> ToRows(const Bitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x) {
            char c = '?';
            for (const auto& [letter, colour] : Palette)
                if (colour == b.Pixel(x, y))
                    c = letter;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

// The nearest-pixel rule stated on its own: the source pixel under the destination pixel's
// centre, the left one when the centre falls on a boundary.
int NearestSource(int i, int n, int m) {
    int64_t num = int64_t(2 * i + 1) * n, den = 2 * int64_t(m);
    return int((num + den - 1) / den) - 1;
}

} // namespace

TEST(DrawTest, FillRectClipsToTheBitmap) {
    // The cases cover a rectangle inside the bitmap, ones that overhang an edge, one of zero width
    // (4 to 4), one covering everything and one wholly past the right edge.
    const Rect rects[] = {
        {1, 1, 4, 3}, {-2, 3, 3, 9}, {4, 0, 4, 5}, {-5, -5, 50, 50}, {6, 0, 9, 5}};
    for (TColor colour : {RGB(9, 9, 9), RGB(200, 100, 50)}) {
        for (const Rect& r : rects) {
            Bitmap dst(6, 5, Background);
            gfx::FillRect(dst, r, colour);
            ExpectPixels(dst, [&](int x, int y) { return r.Contains(x, y) ? colour : Background; });
        }
    }
}

TEST(DrawTest, DrawBitmapAtAnyOffset) {
    const Bitmap src = Pattern(3, 2);
    // The offsets include negative ones and ones that put the source wholly outside the 6 x 4
    // destination.
    const int offsets[][2] = {{1, 1}, {-1, -1}, {4, 3}, {-3, 0}, {6, 0}, {2, -2}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(testing::Message() << "at (" << o[0] << ", " << o[1] << ")");
        Bitmap dst(6, 4, Background);
        gfx::DrawBitmap(dst, o[0], o[1], src);
        ExpectPixels(dst, [&](int x, int y) {
            int sx = x - o[0], sy = y - o[1];
            return src.Bounds().Contains(sx, sy) ? PatternPixel(sx, sy) : Background;
        });
    }
    // Onto itself, overlapping, in both directions.
    for (int d : {1, -1}) {
        Bitmap self = Pattern(5, 4);
        // Source and destination overlap, so each moved pixel must come from the original picture
        // and never from a pixel already overwritten.
        gfx::DrawBitmap(self, d, d, self);
        ExpectPixels(self, [&](int x, int y) {
            bool moved = self.Bounds().Contains(x - d, y - d);
            return moved ? PatternPixel(x - d, y - d) : PatternPixel(x, y);
        });
    }
}

TEST(DrawTest, CopyThroughRegionCopiesExactlyTheRegionsPixels) {
    Region rgn, tri;
    // Parts of the region lie at negative coordinates and beyond the 7 x 6 source, and the union
    // adds a triangle.
    rgn.SetRects(std::vector<Rect>{{1, 1, 3, 3}, {4, 2, 9, 4}, {-3, 4, 2, 6}});
    tri.SetPolygon(std::vector<gfx::Point>{{0, 5}, {6, 5}, {3, 9}});
    rgn.Union(tri);
    // The source is smaller than the destination: nothing is read or written beyond either.
    const Bitmap src = Pattern(7, 6);
    Bitmap dst(8, 8, Background);
    gfx::CopyThroughRegion(dst, src, rgn);
    ExpectPixels(dst, [&](int x, int y) {
        return rgn.Contains(x, y) && src.Bounds().Contains(x, y) ? PatternPixel(x, y) : Background;
    });

    Bitmap untouched(8, 8, Background);
    // An empty region copies nothing.
    gfx::CopyThroughRegion(untouched, src, Region());
    ExpectPixels(untouched, [](int, int) { return Background; });
}

TEST(DrawTest, StretchCopyPicksNearestPixelsAlongARow) {
    const Bitmap src = FromRows({"ABCD"});
    struct Case {
        Rect D, S;
        bool MirrorX;
        std::string Expected;
    };
    const Case cases[] = {
        {{0, 0, 2, 1}, {0, 0, 4, 1}, false, "AC....."},  // halving: the left of each pair
        {{1, 0, 6, 1}, {0, 0, 2, 1}, false, ".AAABB."},  // enlarging 2 to 5
        {{1, 0, 6, 1}, {0, 0, 2, 1}, true, ".BBBAA."},   // the same, mirrored
        {{0, 0, 4, 1}, {0, 0, 4, 1}, true, "DCBA..."},   // mirror at the same size
        {{3, 0, 7, 1}, {1, 0, 3, 1}, false, "...BBCC"},  // a part of the source
        {{2, 0, 6, 1}, {-2, 0, 2, 1}, false, "..AABB."}, // source cut to the bitmap first
        {{-2, 0, 3, 1}, {0, 0, 4, 1}, false, "BCD...."}, // left part cut off
        {{5, 0, 9, 1}, {0, 0, 4, 1}, false, ".....AB"},  // right part cut off
        {{5, 0, 9, 1}, {0, 0, 4, 1}, true, ".....DC"},
        {{0, 0, 0, 1}, {0, 0, 4, 1}, false, "......."}, // no area
        {{0, 0, 4, 1}, {4, 0, 6, 1}, false, "......."}, // source wholly outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        Bitmap dst(7, 1, Background);
        // The last two arguments mirror horizontally and vertically; a null clip means no
        // clipping.
        gfx::StretchCopy(dst, c.D, src, c.S, nullptr, c.MirrorX, false);
        EXPECT_EQ(ToRows(dst)[0], c.Expected);
    }
}

TEST(DrawTest, StretchCopyMirrorsVerticallyThroughAClipRegion) {
    const Bitmap src = FromRows({"AB", "CD"});
    Bitmap dst(5, 5, Background);
    gfx::StretchCopy(dst, {0, 0, 4, 4}, src, {0, 0, 2, 2}, nullptr, false, true);
    EXPECT_EQ(ToRows(dst), (std::vector<std::string>{"CCDD.", "CCDD.", "AABB.", "AABB.", "....."}));

    Region clip;
    // The second clip rectangle reaches column 4, but column 4 lies outside the destination
    // rectangle, so it stays background.
    clip.SetRects(std::vector<Rect>{{0, 0, 2, 4}, {3, 1, 5, 3}});
    dst.Fill(Background);
    gfx::StretchCopy(dst, {0, 0, 4, 4}, src, {0, 0, 2, 2}, &clip, false, true);
    EXPECT_EQ(ToRows(dst), (std::vector<std::string>{"CC...", "CC.D.", "AA.B.", "AA...", "....."}));

    Region empty;
    dst.Fill(Background);
    // An empty clip region draws nothing, unlike a null clip, even with both mirrors on.
    gfx::StretchCopy(dst, {0, 0, 4, 4}, src, {0, 0, 2, 2}, &empty, true, true);
    EXPECT_EQ(ToRows(dst), (std::vector<std::string>(5, ".....")));
}

TEST(DrawTest, StretchCopyAgreesWithThePerPixelRule) {
    // Sizes around the fast paths: same width (row copies), enlarging (repeated rows), the
    // source's last row (read with narrower moves), mirrors, clipping on every side.
    const Bitmap src = Pattern(9, 7);
    struct Case {
        Rect D, S;
    };
    const Case cases[] = {
        {{0, 0, 9, 7}, {0, 0, 9, 7}},     {{-3, 2, 6, 9}, {0, 0, 9, 7}},
        {{1, 1, 12, 11}, {2, 3, 5, 7}},   {{2, -4, 7, 12}, {0, 1, 9, 7}},
        {{0, 0, 13, 3}, {1, 0, 8, 7}},    {{4, 4, 30, 30}, {5, 5, 9, 7}},
        {{-20, 0, 40, 10}, {0, 6, 9, 7}},
    };
    // The rounded corners cut pixels from every side of the destination, so the clipped cases test
    // uneven row starts.
    Region clip;
    clip.SetRoundRect({1, 0, 11, 9}, 8, 8);
    for (const Case& c : cases) {
        for (int flags = 0; flags < 8; ++flags) {
            // The eight flag values cover every mix of horizontal mirror, vertical mirror and
            // clipping.
            const bool mx = flags & 1, my = flags & 2, clipped = flags & 4;
            SCOPED_TRACE(testing::Message()
                         << "d (" << c.D.Left << ", " << c.D.Top << ", " << c.D.Right << ", "
                         << c.D.Bottom << ") flags " << flags);
            Bitmap dst(12, 10, Background);
            gfx::StretchCopy(dst, c.D, src, c.S, clipped ? &clip : nullptr, mx, my);
            // The source rectangle is cut to the bitmap before mapping, and mirroring works within
            // that cut rectangle.
            const Rect s = c.S.Intersect(src.Bounds());
            ExpectPixels(dst, [&](int x, int y) {
                if (!c.D.Contains(x, y) || (clipped && !clip.Contains(x, y)))
                    return Background;
                // The mapping runs from the destination rectangle's own left and top, so parts of
                // it outside the bitmap still shift which source pixel each visible one takes.
                int kx = NearestSource(x - c.D.Left, s.Width(), c.D.Width());
                int ky = NearestSource(y - c.D.Top, s.Height(), c.D.Height());
                if (mx)
                    kx = s.Width() - 1 - kx;
                if (my)
                    ky = s.Height() - 1 - ky;
                return PatternPixel(s.Left + kx, s.Top + ky);
            });
        }
    }
}

TEST(DrawTest, TileFillRepeatsFromTheOrigin) {
    const Bitmap tile = Pattern(3, 2);
    const struct {
        Rect R;
        int OriginX, OriginY;
    } cases[] = {{{1, 1, 9, 7}, 2, -1}, {{-4, 3, 5, 20}, -100, 55}, {{0, 0, 10, 8}, 0, 0}};
    for (const auto& c : cases) {
        Bitmap dst(10, 8, Background);
        gfx::TileFill(dst, c.R, tile, c.OriginX, c.OriginY);
        ExpectPixels(dst, [&](int x, int y) {
            if (!c.R.Contains(x, y))
                return Background;
            // Adding the tile size before the second modulo keeps the index positive: x = 0 with
            // origin 2 gives -2 % 3 = -2, then 1.
            return PatternPixel(((x - c.OriginX) % 3 + 3) % 3, ((y - c.OriginY) % 2 + 2) % 2);
        });
    }
}

TEST(DrawTest, DrawScaledAveragesAreasAndInterpolatesExactly) {
    // 2 x 2 blocks into single pixels: the rounded mean of each block.
    Bitmap src(4, 2);
    src.SetPixel(0, 0, RGB(10, 0, 255));
    src.SetPixel(1, 0, RGB(20, 100, 255));
    src.SetPixel(0, 1, RGB(30, 50, 255));
    src.SetPixel(1, 1, RGB(41, 51, 251));
    src.SetPixel(2, 0, RGB(0, 0, 0));
    src.SetPixel(3, 0, RGB(255, 255, 255));
    src.SetPixel(2, 1, RGB(1, 2, 3));
    src.SetPixel(3, 1, RGB(3, 2, 1));
    Bitmap dst(4, 3, Background);
    gfx::DrawScaled(dst, {1, 1, 3, 2}, src);
    // The first 2 x 2 block averages to red 101 / 4 = 25.25, giving 25, green 201 / 4, giving 50,
    // and blue 1016 / 4 = 254; the second averages 259 / 4 = 64.75 on each byte, giving 65.
    ExpectPixels(dst, [](int x, int y) {
        if (y == 1 && x == 1)
            return RGB(25, 50, 254);
        if (y == 1 && x == 2)
            return RGB(65, 65, 65);
        return Background;
    });

    // Three pixels into two: each destination pixel covers one and a half source pixels.
    Bitmap row3(3, 1);
    for (int x = 0; x < 3; ++x)
        row3.SetPixel(x, 0, RGB(uint8_t(90 * x), 0, 0));
    Bitmap two(2, 1, Background);
    gfx::DrawScaled(two, two.Bounds(), row3);
    // Pixel 0 covers source 0 and half of source 1: (0 + 45) / 1.5 = 30; pixel 1 covers the other
    // half and source 2: (45 + 180) / 1.5 = 150.
    EXPECT_EQ(two.Pixel(0, 0), RGB(30, 0, 0));
    EXPECT_EQ(two.Pixel(1, 0), RGB(150, 0, 0));

    // Two pixels into four: linear between the pixel centres, flat beyond the outer ones.
    Bitmap row2(2, 1);
    row2.SetPixel(0, 0, RGB(0, 0, 0));
    row2.SetPixel(1, 0, RGB(200, 0, 0));
    Bitmap four(4, 1, Background);
    gfx::DrawScaled(four, four.Bounds(), row2);
    // Destination centres fall at 0.25, 0.75, 1.25 and 1.75 source pixels, against source centres
    // at 0.5 and 1.5: 0.25 and 1.75 lie outside them, hence flat; 0.75 is a quarter of the way,
    // giving 50, and 1.25 three quarters, giving 150.
    EXPECT_EQ(four.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(four.Pixel(1, 0), RGB(50, 0, 0));
    EXPECT_EQ(four.Pixel(2, 0), RGB(150, 0, 0));
    EXPECT_EQ(four.Pixel(3, 0), RGB(200, 0, 0));
}

TEST(DrawTest, DrawScaledKeepsAFlatColourFlat) {
    const TColor colour = RGB(201, 77, 13);
    const struct {
        int W, H;
        Rect D;
    } cases[] = {
        {37, 23, {1, 1, 11, 8}},
        {3, 2, {0, 1, 11, 10}},
        {40, 3, {2, 0, 9, 12}},
        {1, 1, {1, 2, 6, 6}},
        {6, 4, {3, 3, 9, 7}},
        {97, 61, {-30, -20, 9, 9}},
        {5, 300, {4, 0, 12, 7}},
        // More source pixels per destination pixel than the weights have steps.
        {20000, 2, {0, 0, 1, 1}},
        {3, 20000, {5, 5, 7, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        Bitmap src(c.W, c.H, colour);
        Bitmap dst(12, 12, Background);
        gfx::DrawScaled(dst, c.D, src);
        // Every pixel inside the destination must be the exact colour, so the weights must sum to
        // exactly one even when a single pixel gathers 20000 source pixels.
        ExpectPixels(dst, [&](int x, int y) { return c.D.Contains(x, y) ? colour : Background; });
    }
}

TEST(DrawTest, DrawScaledClippedMatchesTheUncutPicture) {
    const Bitmap src = Pattern(13, 9);
    for (Rect d : {Rect{-5, -3, 15, 11}, Rect{4, 2, 10, 6}, Rect{-10, 1, 3, 30}}) {
        Bitmap whole(40, 50, Background);
        const int dx = 20, dy = 10;
        // The uncut drawing goes 20 right and 10 down into a 40 x 50 bitmap, large enough to hold
        // each whole rectangle, so each pixel of the cut drawing must equal its partner there.
        gfx::DrawScaled(whole, d.Offset(dx, dy), src);
        Bitmap cut(10, 8, Background);
        gfx::DrawScaled(cut, d, src);
        ExpectPixels(cut, [&](int x, int y) {
            return d.Contains(x, y) ? whole.Pixel(x + dx, y + dy) : Background;
        });
    }
}

TEST(DrawTest, DrawScaledLargePictureIsTheBoxMean) {
    // Large enough to be shared between threads; every destination row is checked against
    // the mean of its 8 x 8 block.
    const int sw = 2000, sh = 1200, f = 8;
    Bitmap src(sw, sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            src.SetPixel(x, y,
                         RGB(uint8_t(x * 255 / (sw - 1)), uint8_t(y * 255 / (sh - 1)),
                             uint8_t((x ^ y) & 0xff)));
    // 2000 x 1200 scaled by 8 on each axis gives 250 x 150, so each destination pixel is the mean
    // of one 8 x 8 block.
    Bitmap dst(sw / f, sh / f, Background);
    gfx::DrawScaled(dst, dst.Bounds(), src);
    int wrong = 0;
    for (int y = 0; y < dst.Height(); ++y) {
        for (int x = 0; x < dst.Width(); ++x) {
            int sum[3] = {0, 0, 0};
            for (int j = 0; j < f; ++j) {
                // Each block row is 8 pixels of 3 bytes, so 24 bytes, starting x * 8 pixels into
                // the scan line; i % 3 picks the channel.
                const uint8_t* p = src.ScanLine(y * f + j) + size_t(x * f) * 3;
                for (int i = 0; i < f * 3; ++i)
                    sum[i % 3] += p[i];
            }
            const uint8_t* q = dst.ScanLine(y) + size_t(x) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::abs(q[c] * f * f - sum[c]) > f * f / 2 + 1 && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") byte " << c << " is "
                                  << int(q[c]) << ", block mean " << sum[c] / double(f * f);
        }
    }
    EXPECT_EQ(wrong, 0);
}
