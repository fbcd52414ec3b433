// Rectangle styles 1..57: piece geometry for known frames, and the pixels a few of them draw.
#include "gfx/Draw.h"
#include "picture/Effects.h"
#include "picture/MirrorCopy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace gfx {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}
} // namespace gfx

namespace pic {
inline void PrintTo(const TPiece& p, std::ostream* os) {
    *os << "D=";
    gfx::PrintTo(p.D, os);
    *os << " S=";
    gfx::PrintTo(p.S, os);
    if (p.MirrorX)
        *os << " mirrorX";
    if (p.MirrorY)
        *os << " mirrorY";
}
} // namespace pic

namespace {

using gfx::Rect;
using pic::TPiece;

std::vector<TPiece> Pieces(int style, int w, int h, int progress) {
    std::vector<TPiece> pieces;
    pic::PieceEffects[style](pic::MakeFrameVars(w, h, progress, 4), pieces);
    return pieces;
}

TPiece P(Rect d, Rect s, bool mirrorX = false, bool mirrorY = false) {
    return {d, s, mirrorX, mirrorY};
}
TPiece Same(Rect r) {
    return {r, r, false, false};
}

constexpr Rect Whole640{0, 0, 640, 480};

struct TGeometryCase {
    int Style, W, H, Progress;
    std::vector<TPiece> Expected;
};

TEST(RectEffects, PiecesOfKnownFrames) {
    const TGeometryCase cases[] = {
        {1, 640, 480, 30, {P({448, 0, 640, 480}, Whole640)}},
        {3, 640, 480, 30, {P({448, 0, 1088, 480}, Whole640)}},
        {9, 640, 480, 30, {P({-448, 0, 1088, 480}, {224, 0, 416, 480})}},
        {12, 640, 480, 30, {Same({0, 0, 97, 480}), Same({543, 0, 640, 480})}},
        {12, 640, 480, 0, {Same({0, 0, 1, 480}), Same({639, 0, 640, 480})}},
        {14,
         640,
         480,
         30,
         {P({192, 0, 256, 480}, {256, 0, 320, 480}, true), Same({0, 0, 192, 480})}},
        {16, 640, 480, 30, {Same({0, 0, 192, 480}), P({192, 0, 640, 480}, {192, 0, 224, 480})}},
        {26, 640, 480, 30, {P({0, -336, 640, 816}, {0, 168, 640, 312})}},
        {31,
         640,
         480,
         30,
         {P({0, 144, 640, 192}, {0, 192, 640, 240}, false, true), Same({0, 0, 640, 144})}},
        // Higher than wide: the longer side sets the pace, X follows in proportion.
        {5, 480, 640, 30, {Same({0, 0, 144, 640})}},
        {39, 640, 480, 30, {P({448, 336, 1088, 816}, Whole640)}},
        {47, 640, 480, 30, {P({0, 0, 1088, 816}, {0, 0, 192, 144})}},
        {51, 640, 480, 30, {P({-448, -336, 1088, 816}, {224, 168, 416, 312})}},
        {52, 640, 480, 30, {P({224, 168, 416, 312}, Whole640)}},
        {54,
         640,
         480,
         30,
         {Same({0, 0, 640, 72}), Same({0, 408, 640, 480}), Same({0, 0, 96, 480}),
          Same({544, 0, 640, 480})}},
        {56,
         640,
         480,
         30,
         {P({0, 0, 97, 73}, {0, 0, 321, 241}), P({0, 408, 97, 480}, {0, 241, 321, 480}),
          P({544, 408, 640, 480}, {321, 241, 640, 480}), P({544, 0, 640, 73}, {321, 0, 640, 241})}},
        {57,
         640,
         480,
         30,
         {P({-224, 0, 97, 241}, {0, 0, 321, 241}), P({319, -168, 640, 73}, {319, 0, 640, 241}),
          P({544, 239, 864, 480}, {321, 239, 640, 480}),
          P({0, 408, 321, 648}, {0, 241, 321, 480})}},
        // 641 x 481 at 50: X = 321 (half rounds up), Y = 241.
        {55,
         641,
         481,
         50,
         {Same({0, 0, 161, 121}), Same({0, 360, 161, 481}), Same({480, 360, 641, 481}),
          Same({480, 0, 641, 121})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.Style << " on " << c.W << "x" << c.H << " at " << c.Progress);
        EXPECT_EQ(Pieces(c.Style, c.W, c.H, c.Progress), c.Expected);
    }
}

// The fold grows from nothing, holds a tenth of the side and shrinks back at the end, on both
// axes; the folded strip always sits right beside the wiped edge.
TEST(RectEffects, FoldWidthFollowsTheTransition) {
    struct {
        int Progress, Fold;
    } const cases[] = {{0, 0},   {10, 32}, {19, 61}, {20, 64}, {50, 64},
                       {80, 64}, {81, 61}, {95, 16}, {100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "progress " << c.Progress);
        const pic::TFrameVars v = pic::MakeFrameVars(640, 640, c.Progress, 4);
        const int x = v.X, w = 640, f = c.Fold;
        EXPECT_EQ(Pieces(14, w, w, c.Progress)[0],
                  P({x, 0, x + f, w}, {x + f, 0, x + 2 * f, w}, true));
        EXPECT_EQ(Pieces(15, w, w, c.Progress)[0],
                  P({w - x - f, 0, w - x, w}, {w - x - 2 * f, 0, w - x - f, w}, true));
        EXPECT_EQ(Pieces(31, w, w, c.Progress)[0],
                  P({0, x, w, x + f}, {0, x + f, w, x + 2 * f}, false, true));
        EXPECT_EQ(Pieces(32, w, w, c.Progress)[0],
                  P({0, w - x - f, w, w - x}, {0, w - x - 2 * f, w, w - x - f}, false, true));
    }
}

// Styles 18..34 are 1..17 on their side: on a square frame every piece is the transposed
// piece of its horizontal twin.
TEST(RectEffects, VerticalStylesAreTransposedHorizontalOnes) {
    auto transpose = [](const Rect& r) { return Rect{r.Top, r.Left, r.Bottom, r.Right}; };
    for (int k = 1; k <= 17; ++k) {
        for (int progress : {0, 7, 30, 64, 99}) {
            SCOPED_TRACE(testing::Message() << "style " << k << " at " << progress);
            std::vector<TPiece> expected;
            for (const TPiece& p : Pieces(k, 300, 300, progress))
                expected.push_back(P(transpose(p.D), transpose(p.S), p.MirrorY, p.MirrorX));
            EXPECT_EQ(Pieces(17 + k, 300, 300, progress), expected);
        }
    }
}

TEST(RectEffects, TableHoldsExactlyTheRectangleStyles) {
    for (int style = 0; style < 128; ++style)
        EXPECT_EQ(pic::PieceEffects[style] != nullptr, style >= 1 && style <= 57) << style;
}

// Reusing the caller's list must not leave pieces of an earlier, longer style behind.
TEST(RectEffects, EachStyleReplacesThePieceList) {
    std::vector<TPiece> pieces;
    pic::PieceEffects[57](pic::MakeFrameVars(64, 48, 50, 4), pieces);
    pic::PieceEffects[5](pic::MakeFrameVars(64, 48, 50, 4), pieces);
    EXPECT_EQ(pieces, std::vector<TPiece>{Same({0, 0, 32, 48})});
}

} // namespace
