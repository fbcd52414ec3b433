// Rectangle styles 1..57: piece geometry for known frames, and the pixels a few of them draw.
#include "gfx/Draw.h"
#include "picture/Effects.h"
#include "picture/MirrorCopy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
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
    pic::Effect(style).Pieces(pic::MakeFrameVars(w, h, progress, 4), pieces);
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
        EXPECT_EQ(pic::Effect(style).Pieces != nullptr, style >= 1 && style <= 57) << style;
}

// Reusing the caller's list must not leave pieces of an earlier, longer style behind.
TEST(RectEffects, EachStyleReplacesThePieceList) {
    std::vector<TPiece> pieces;
    pic::Effect(57).Pieces(pic::MakeFrameVars(64, 48, 50, 4), pieces);
    pic::Effect(5).Pieces(pic::MakeFrameVars(64, 48, 50, 4), pieces);
    EXPECT_EQ(pieces, std::vector<TPiece>{Same({0, 0, 32, 48})});
}

// Pixel tests: each pixel of the new picture names its own position, (x, y) as the colour
// (x + 1, y + 1, 77); the old content is black.
constexpr gfx::TColor OldPixel = gfx::RGB(0, 0, 0);

gfx::Bitmap Labelled(int w, int h) {
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, gfx::RGB(uint8_t(x + 1), uint8_t(y + 1), 77));
    return b;
}

// A frame composed the way the run loop composes rectangle styles: the earlier pieces at every
// progress, the last one only between the ends.
gfx::Bitmap Frame(int style, int w, int h, int progress) {
    const gfx::Bitmap picture = Labelled(w, h);
    gfx::Bitmap frame(w, h, OldPixel);
    const std::vector<TPiece> pieces = Pieces(style, w, h, progress);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 == pieces.size() && (progress == 0 || progress == 100))
            break;
        const TPiece& p = pieces[i];
        if (p.MirrorX || p.MirrorY)
            pic::MirrorCopy(frame, p.D, picture, p.S, p.MirrorX, p.MirrorY);
        else
            gfx::StretchCopy(frame, p.D, picture, p.S);
    }
    return frame;
}

// One line per row (alongX) or per column: the letter of each pixel's source column (or row),
// 'a' for 0; '.' for old content; '?' when the pixel came from another row (or column).
std::vector<std::string> Trace(const gfx::Bitmap& frame, bool alongX) {
    std::vector<std::string> lines;
    const int outer = alongX ? frame.Height() : frame.Width();
    const int inner = alongX ? frame.Width() : frame.Height();
    for (int o = 0; o < outer; ++o) {
        std::string line;
        for (int i = 0; i < inner; ++i) {
            const gfx::TColor c = alongX ? frame.Pixel(i, o) : frame.Pixel(o, i);
            const int sx = gfx::GetRValue(c) - 1, sy = gfx::GetGValue(c) - 1;
            if (c == OldPixel)
                line += '.';
            else if ((alongX ? sy : sx) != o)
                line += '?';
            else
                line += char('a' + (alongX ? sx : sy));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(RectEffects, FramePixels) {
    struct {
        const char* Name;
        int Style, W, H, Progress;
        const char* Expected; // every row (or column, for vertical styles)
    } const cases[] = {
        {"wipe from left", 5, 10, 2, 30, "abc......."},
        {"wipe from right", 6, 10, 2, 30, ".......hij"},
        {"slide in from right", 3, 10, 2, 30, ".......abc"},
        {"slide in from left", 4, 10, 2, 30, "hij......."},
        {"squeeze in from right", 1, 10, 2, 50, ".....acegi"},
        {"squeeze in at centre", 10, 10, 2, 50, "..acegi..."},
        {"unstretch from centre", 9, 10, 2, 50, "dddeeeefff"},
        {"smear", 16, 20, 2, 30, "abcdefgggggggggggggg"},
        {"fold from left", 14, 20, 2, 30, "abcdefji............"},
        {"thin fold from left", 14, 20, 2, 10, "abd................."},
        {"fold from right", 15, 20, 2, 30, "............lkopqrst"},
        {"both sides at 0", 12, 10, 2, 0, "a........."},
        {"wipe from top", 22, 2, 10, 30, "abc......."},
        {"fold from top", 31, 2, 20, 30, "abcdefji............"},
        {"fold from bottom", 32, 2, 20, 30, "............lkopqrst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool vertical = c.Style >= 18 && c.Style <= 34;
        const std::vector<std::string> lines =
            Trace(Frame(c.Style, c.W, c.H, c.Progress), !vertical);
        for (const std::string& line : lines)
            EXPECT_EQ(line, c.Expected);
    }
}

// The mirrored copy fills exactly D (cut to the frame) from S cut to the picture, reversed.
TEST(RectEffects, MirrorCopyFillsExactlyD) {
    const std::string none(12, '.');
    struct {
        const char* Name;
        Rect D, S;
        bool MirrorX, MirrorY;
        std::vector<std::string> Expected; // per frame row: source column letter and row digit
    } const cases[] = {
        {"along x", {1, 1, 4, 2}, {2, 1, 5, 2}, true, false, {none, "..e1d1c1....", none}},
        {"along y",
         {1, 0, 2, 3},
         {3, 0, 4, 3},
         false,
         true,
         {"..d2........", "..d1........", "..d0........"}},
        {"both", {0, 0, 2, 2}, {0, 0, 2, 2}, true, true, {"b1a1........", "b0a0........", none}},
        {"source cut to the picture",
         {2, 0, 4, 1},
         {4, 0, 9, 1},
         true,
         false,
         {"....f0e0....", none, none}},
        {"destination cut to the frame",
         {-1, 2, 2, 3},
         {0, 2, 3, 3},
         true,
         false,
         {none, none, "b2a2........"}},
        {"empty source", {0, 0, 2, 2}, {6, 0, 8, 2}, true, false, {none, none, none}},
    };
    const gfx::Bitmap picture = Labelled(6, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        gfx::Bitmap frame(6, 3, OldPixel);
        pic::MirrorCopy(frame, c.D, picture, c.S, c.MirrorX, c.MirrorY);
        std::vector<std::string> rows;
        for (int y = 0; y < frame.Height(); ++y) {
            std::string row;
            for (int x = 0; x < frame.Width(); ++x) {
                const gfx::TColor p = frame.Pixel(x, y);
                if (p == OldPixel)
                    row += "..";
                else
                    row += {char('a' + gfx::GetRValue(p) - 1), char('0' + gfx::GetGValue(p) - 1)};
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.Expected);
    }
}

} // namespace
