#include "gfx/Region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using gfx::Point;
using gfx::Rect;
using gfx::Region;

namespace {

using PixelTest = std::function<bool(int, int)>;

// Compares a region with a per-pixel rule over a window, both through Contains and through its
// rectangles (which must not overlap).
void ExpectRegionIs(const Region& rgn, const PixelTest& inside, const Rect& window) {
    const int w = window.Width(), h = window.Height();
    std::vector<int> cover(size_t(w) * h, 0);
    for (const Rect& r : rgn.Rects()) {
        ASSERT_FALSE(r.IsEmpty());
        Rect v = r.Intersect(window);
        for (int y = v.Top; y < v.Bottom; ++y)
            for (int x = v.Left; x < v.Right; ++x)
                ++cover[size_t(y - window.Top) * w + (x - window.Left)];
    }
    int wrong = 0;
    for (int y = window.Top; y < window.Bottom; ++y) {
        for (int x = window.Left; x < window.Right; ++x) {
            bool want = inside(x, y);
            int c = cover[size_t(y - window.Top) * w + (x - window.Left)];
            if ((c == 1) != want || c > 1 || rgn.Contains(x, y) != want) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << want
                                  << ", rectangles cover it " << c << " times";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::string Picture(const Region& rgn, const Rect& window) {
    std::string s;
    for (int y = window.Top; y < window.Bottom; ++y) {
        for (int x = window.Left; x < window.Right; ++x)
            s += rgn.Contains(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// The rounded rectangle by its definition: a pixel belongs when its centre lies in the
// rectangle and, in a corner box, inside that corner's ellipse. Doubled coordinates keep the
// arithmetic exact.
bool InRoundRect(int x, int y, const Rect& r, int64_t ew, int64_t eh) {
    if (!r.Contains(x, y))
        return false;
    ew = std::min<int64_t>(ew, r.Width());
    eh = std::min<int64_t>(eh, r.Height());
    if (ew <= 1 || eh <= 1)
        return true;
    int64_t cx = 2 * int64_t(x) + 1, cy = 2 * int64_t(y) + 1;
    int64_t u = 0, v = 0;
    if (cx < 2 * int64_t(r.Left) + ew)
        u = 2 * int64_t(r.Left) + ew - cx;
    else if (cx > 2 * int64_t(r.Right) - ew)
        u = cx - (2 * int64_t(r.Right) - ew);
    if (cy < 2 * int64_t(r.Top) + eh)
        v = 2 * int64_t(r.Top) + eh - cy;
    else if (cy > 2 * int64_t(r.Bottom) - eh)
        v = cy - (2 * int64_t(r.Bottom) - eh);
    if (u == 0 || v == 0)
        return true;
    return __int128(u * u) * (eh * eh) + __int128(v * v) * (ew * ew) <=
           __int128(ew * ew) * (eh * eh);
}

// Winding number at the pixel centre, nudged an infinitesimal step right so that a centre on
// an edge belongs to the shape on that edge's right: left edges included, right edges not.
bool InPolygon(int x, int y, const std::vector<Point>& pts) {
    int64_t px = 2 * int64_t(x) + 1, py = 2 * int64_t(y) + 1;
    int winding = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        int64_t ax = 2 * int64_t(pts[i].X), ay = 2 * int64_t(pts[i].Y);
        int64_t bx = 2 * int64_t(pts[(i + 1) % pts.size()].X);
        int64_t by = 2 * int64_t(pts[(i + 1) % pts.size()].Y);
        int64_t side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
        if (side == 0)
            side = -(by - ay);
        if (ay < py && by > py && side > 0)
            ++winding;
        else if (ay > py && by < py && side < 0)
            --winding;
    }
    return winding != 0;
}

const Rect Frame{0, 0, 640, 480};

} // namespace

TEST(RegionTest, RectanglesUniteInOneStepAndSkipEmptyOnes) {
    const std::vector<Rect> rects = {
        {2, 3, 10, 8}, {6, 1, 14, 5}, {20, 20, 10, 30}, {0, 12, 3, 12}, {-4, 15, 2, 19}};
    Region rgn;
    rgn.SetRects(rects);
    ExpectRegionIs(rgn,
                   [&](int x, int y) {
                       for (const Rect& r : rects)
                           if (r.Contains(x, y))
                               return true;
                       return false;
                   },
                   {-6, -2, 24, 32});
    EXPECT_EQ(rgn.Bounds(), (Rect{-4, 1, 14, 19}));

    // A lone inverted or empty rectangle makes the empty region.
    for (const Rect& r : {Rect{5, 5, 4, 9}, Rect{5, 5, 9, 5}}) {
        rgn.SetRects(std::vector<Rect>{r});
        EXPECT_TRUE(rgn.IsEmpty());
        rgn.SetRect(r);
        EXPECT_TRUE(rgn.IsEmpty());
        EXPECT_EQ(rgn.Bounds(), Rect{});
    }
}

TEST(RegionTest, SmallCircleHasQuarterEllipseCorners) {
    Region rgn;
    rgn.SetRoundRect({0, 0, 5, 5}, 5, 5);
    EXPECT_EQ(Picture(rgn, {0, 0, 5, 5}), ".###.\n"
                                          "#####\n"
                                          "#####\n"
                                          "#####\n"
                                          ".###.\n");
    rgn.SetRoundRect({0, 0, 8, 4}, 4, 4);
    EXPECT_EQ(Picture(rgn, {0, 0, 8, 4}), ".######.\n"
                                          "########\n"
                                          "########\n"
                                          ".######.\n");
}

TEST(RegionTest, RoundRectMatchesPerPixelDefinition) {
    struct Case {
        Rect R;
        int Ew, Eh;
    };
    const Case cases[] = {
        {{10, 10, 50, 40}, 20, 10},
        {{3, 4, 30, 21}, 7, 9},    // odd ellipse sizes: a centre row and column
        {{0, 0, 20, 30}, 50, 10},  // ellipse wider than the rectangle: clamped
        {{0, 0, 21, 30}, 21, 30},  // a full ellipse
        {{5, 5, 25, 9}, 8, 0},     // no height: a plain rectangle
        {{5, 5, 25, 9}, -3, 6},    // negative size: a plain rectangle
        {{-7, -3, 9, 40}, 16, 43}, // reaching outside the window
        // The curved wipes' shapes: far larger than the frame, ellipses clamped.
        {{-1280, -5, 384, 485}, 1280, 1280},
        {{128, 96, 512, 384}, 345, 259},
        {{-128, -96, 768, 576}, 806, 604},
        {{-1280, -960, 1000, 700}, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.R.Left << ", " << c.R.Top << ", " << c.R.Right << ", "
                     << c.R.Bottom << ", " << c.Ew << ", " << c.Eh << ")");
        Region rgn;
        rgn.SetRoundRect(c.R, c.Ew, c.Eh);
        Rect window = c.R.Intersect({-20, -20, 700, 520});
        window = {window.Left - 3, window.Top - 3, window.Right + 3, window.Bottom + 3};
        ExpectRegionIs(
            rgn, [&](int x, int y) { return InRoundRect(x, y, c.R, c.Ew, c.Eh); }, window);
        EXPECT_EQ(rgn.Bounds(), c.R);
    }
}

TEST(RegionTest, CurvedWipeCrossesTheFrameAsALens) {
    // RoundRect(-1280, -5, 384, 485, 1280, 1280): height 490 clamps the ellipse to 1280 x 490,
    // so its right side is a half ellipse reaching x = 384 at mid-height and leaving the frame
    // well before the top and bottom rows.
    Region rgn;
    rgn.SetRoundRect({-1280, -5, 384, 485}, 1280, 1280);
    EXPECT_TRUE(rgn.Contains(383, 240));
    EXPECT_FALSE(rgn.Contains(384, 240));
    EXPECT_FALSE(rgn.Contains(0, 0));
    EXPECT_FALSE(rgn.Contains(0, 479));
    EXPECT_TRUE(rgn.Contains(0, 120));
}

TEST(RegionTest, PolygonsFollowTheWindingRule) {
    const std::vector<std::vector<Point>> shapes = {
        {{0, 0}, {38, 0}, {0, 29}},              // the mosaic's first cell
        {{3, 2}, {0, 29}, {38, 17}},             // counter-clockwise
        {{38, 17}, {0, 29}, {3, 2}},             // the same, clockwise
        {{-50, -20}, {70, 10}, {0, 90}},         // partly outside the window
        {{320, 240}, {0, 480}, {0, 400}},        // pinwheel piece
        {{-100, -100}, {-50, -100}, {-70, -60}}, // wholly outside
        {{0, 0}, {10, 10}, {30, 30}},            // collinear: nothing
        {{5, 5}, {5, 5}, {20, 9}},               // two equal corners: nothing
        {{0, 3}, {60, 4}, {0, 5}},               // a sliver
        // A pentagram: the winding rule fills its centre (even-odd would leave it out).
        {{30, 0}, {48, 55}, {1, 21}, {59, 21}, {12, 55}},
        // A square wound twice around.
        {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {20, 0}, {20, 20}, {0, 20}},
    };
    const Rect window{-10, -10, 100, 100};
    for (const auto& pts : shapes) {
        SCOPED_TRACE(testing::Message() << "first corner (" << pts[0].X << ", " << pts[0].Y << "), "
                                        << pts.size() << " corners");
        Region rgn;
        rgn.SetPolygon(pts);
        ExpectRegionIs(
            rgn, [&](int x, int y) { return InPolygon(x, y, pts); }, window);
    }
    Region star;
    star.SetPolygon(std::vector<Point>{{30, 0}, {48, 55}, {1, 21}, {59, 21}, {12, 55}});
    EXPECT_TRUE(star.Contains(30, 30));
}

TEST(RegionTest, TrianglesSharingAnEdgeNeitherOverlapNorLeaveAGap) {
    // The square (0, 0, 37, 23) cut along its diagonal, and a fan of four around a centre.
    const std::vector<std::vector<std::vector<Point>>> tilings = {
        {{{0, 0}, {37, 0}, {0, 23}}, {{37, 0}, {37, 23}, {0, 23}}},
        {{{18, 11}, {0, 23}, {0, 0}},
         {{0, 0}, {37, 0}, {18, 11}},
         {{37, 23}, {18, 11}, {37, 0}},
         {{18, 11}, {37, 23}, {0, 23}}},
    };
    for (const auto& tiling : tilings) {
        Region all, piece;
        int64_t area = 0;
        for (const auto& pts : tiling) {
            piece.SetPolygon(pts);
            Region overlap = all;
            overlap.Intersect(piece);
            EXPECT_TRUE(overlap.IsEmpty());
            for (const Rect& r : piece.Rects())
                area += int64_t(r.Width()) * r.Height();
            all.Union(piece);
        }
        Region square;
        square.SetRect({0, 0, 37, 23});
        EXPECT_EQ(all, square);
        EXPECT_EQ(area, 37 * 23);
    }
}

TEST(RegionTest, AlgebraMatchesPerPixelLogic) {
    const Rect rr{-5, 10, 70, 60};
    const std::vector<Point> tri = {{10, -10}, {90, 30}, {0, 75}};
    Region a, b;
    a.SetRoundRect(rr, 40, 30);
    b.SetPolygon(tri);
    auto inA = [&](int x, int y) { return InRoundRect(x, y, rr, 40, 30); };
    auto inB = [&](int x, int y) { return InPolygon(x, y, tri); };
    const Rect window{-10, -15, 95, 80};

    Region u = a, i = a, x = a;
    u.Union(b);
    i.Intersect(b);
    x.Xor(b);
    ExpectRegionIs(
        u, [&](int px, int py) { return inA(px, py) || inB(px, py); }, window);
    ExpectRegionIs(
        i, [&](int px, int py) { return inA(px, py) && inB(px, py); }, window);
    ExpectRegionIs(
        x, [&](int px, int py) { return inA(px, py) != inB(px, py); }, window);

    // The closing oval: the frame minus an oval, made with exclusive-or.
    Region frame, oval;
    frame.SetRect(Frame);
    oval.SetRoundRect({-128, -96, 768, 576}, 806, 604);
    frame.Xor(oval);
    ExpectRegionIs(
        frame,
        [&](int px, int py) {
            return Frame.Contains(px, py) != InRoundRect(px, py, {-128, -96, 768, 576}, 806, 604);
        },
        {-140, -100, 780, 580});

    x.Xor(x);
    EXPECT_TRUE(x.IsEmpty());
}

TEST(RegionTest, OffsetCopyMoveAndEquality) {
    Region a;
    a.SetRoundRect({0, 0, 30, 20}, 12, 8);
    Region b = a;
    b.Offset(-7, 5);
    ExpectRegionIs(b,
                   [&](int x, int y) {
                       return InRoundRect(x + 7, y - 5, {0, 0, 30, 20}, 12, 8);
                   },
                   {-10, 0, 30, 30});
    EXPECT_EQ(b.Bounds(), (Rect{-7, 5, 23, 25}));
    EXPECT_FALSE(a == b);
    b.Offset(7, -5);
    EXPECT_EQ(a, b);

    Region moved = std::move(b);
    EXPECT_EQ(moved, a);
    EXPECT_TRUE(b.IsEmpty()); // NOLINT(bugprone-use-after-move): moved-from stays usable
    b.SetRect({1, 1, 3, 3});
    EXPECT_TRUE(b.Contains(2, 2));
    moved = std::move(b);
    EXPECT_TRUE(moved.Contains(2, 2));
    EXPECT_FALSE(moved.Contains(15, 10));

    // Reusing one region frame after frame keeps only the latest shape. The last column and
    // row have their centres on the slanted right edge, so they stay out.
    Region reused;
    for (int step = 1; step <= 3; ++step) {
        reused.SetPolygon(std::vector<Point>{{0, 0}, {10 * step, 0}, {0, 10 * step}});
        EXPECT_EQ(reused.Bounds(), (Rect{0, 0, 10 * step - 1, 10 * step - 1}));
    }
    reused.Clear();
    EXPECT_TRUE(reused.IsEmpty());
    EXPECT_TRUE(reused.Rects().empty());
}
