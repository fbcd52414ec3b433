// The rectangle styles 1..57. Each lists its pieces (D of the frame from S of the new picture)
// in drawing order; ComposeFrame draws the earlier pieces at every progress and the last one
// only between the ends.
//
// Styles 18..34 are styles 1..17 turned on their side. Every piece of those styles spans the
// whole frame across the axis of travel, so a style is written once as spans along one axis
// and laid out horizontally or vertically.
#include "picture/Effects.h"

#include <array>

namespace pic {

namespace {

using gfx::Rect;

void Add(std::vector<TPiece>& pieces, const Rect& d, const Rect& s) {
    pieces.push_back({d, s, false, false});
}

void AddSame(std::vector<TPiece>& pieces, const Rect& r) {
    pieces.push_back({r, r, false, false});
}

// [D0, D1) of the frame from [S0, S1) of the picture along the axis of travel.
struct TSpan {
    int D0 = 0, D1 = 0, S0 = 0, S1 = 0;
    bool Mirror = false;
};

// The fold grows from nothing, keeps a tenth of the side through the middle of the transition
// and shrinks again at the end, so it never reaches past either edge.
int FoldWidth(int len, int dist) {
    if (dist < len / 5)
        return dist / 2;
    if (len - dist < len / 5)
        return (len - dist) / 2;
    return len / 10;
}

// Spans of one-axis style k (1..17) for a side of length len travelled dist; returns the count.
int AxisSpans(int k, int len, int dist, std::array<TSpan, 2>& out) {
    const int l = len, a = dist;
    const int lo = (l - a) / 2, hi = (l + a) / 2; // a centred span of length a
    const int half = a / 2 + 1;
    switch (k) {
    case 1:
        out[0] = {l - a, l, 0, l};
        return 1;
    case 2:
        out[0] = {0, a, 0, l};
        return 1;
    case 3:
        out[0] = {l - a, 2 * l - a, 0, l};
        return 1;
    case 4:
        out[0] = {a - l, a, 0, l};
        return 1;
    case 5:
        out[0] = {0, a, 0, a};
        return 1;
    case 6:
        out[0] = {l - a, l, l - a, l};
        return 1;
    case 7:
        out[0] = {0, 2 * l - a, 0, a};
        return 1;
    case 8:
        out[0] = {a - l, l, l - a, l};
        return 1;
    case 9:
        out[0] = {a - l, 2 * l - a, lo, hi};
        return 1;
    case 10:
        out[0] = {lo, hi, 0, l};
        return 1;
    case 11:
        out[0] = {lo, hi, lo, hi};
        return 1;
    case 12:
        out[0] = {0, half, 0, half};
        out[1] = {l - half, l, l - half, l};
        return 2;
    case 13:
        out[0] = {0, half, 0, l / 2 + 1};
        out[1] = {l - half, l, l / 2, l};
        return 2;
    case 14: {
        const int f = FoldWidth(l, a);
        out[0] = {a, a + f, a + f, a + 2 * f, true};
        out[1] = {0, a, 0, a};
        return 2;
    }
    case 15: {
        const int f = FoldWidth(l, a);
        out[0] = {l - a - f, l - a, l - a - 2 * f, l - a - f, true};
        out[1] = {l - a, l, l - a, l};
        return 2;
    }
    case 16:
        out[0] = {0, a, 0, a};
        out[1] = {a, l, a, a + l / 20};
        return 2;
    case 17:
        out[0] = {l - a, l, l - a, l};
        out[1] = {0, l - a, l - a - l / 20, l - a};
        return 2;
    default:
        return 0;
    }
}

// Two-axis styles: corners, centre, edges and quadrants.
void Style35(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.W - v.X, v.H - v.Y, v.W, v.H}, {0, 0, v.W, v.H});
}
void Style36(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.W - v.X, 0, v.W, v.Y}, {0, 0, v.W, v.H});
}
void Style37(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {0, 0, v.X, v.Y}, {0, 0, v.W, v.H});
}
void Style38(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {0, v.H - v.Y, v.X, v.H}, {0, 0, v.W, v.H});
}
void Style39(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.W - v.X, v.H - v.Y, 2 * v.W - v.X, 2 * v.H - v.Y}, {0, 0, v.W, v.H});
}
void Style40(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.W - v.X, v.Y - v.H, 2 * v.W - v.X, v.Y}, {0, 0, v.W, v.H});
}
void Style41(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.X - v.W, v.Y - v.H, v.X, v.Y}, {0, 0, v.W, v.H});
}
void Style42(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.X - v.W, v.H - v.Y, v.X, 2 * v.H - v.Y}, {0, 0, v.W, v.H});
}
void Style43(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    AddSame(p, {0, 0, v.X, v.Y});
}
void Style44(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    AddSame(p, {0, v.H - v.Y, v.X, v.H});
}
void Style45(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    AddSame(p, {v.W - v.X, v.H - v.Y, v.W, v.H});
}
void Style46(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    AddSame(p, {v.W - v.X, 0, v.W, v.Y});
}
void Style47(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {0, 0, 2 * v.W - v.X, 2 * v.H - v.Y}, {0, 0, v.X, v.Y});
}
void Style48(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {0, v.Y - v.H, 2 * v.W - v.X, v.H}, {0, v.H - v.Y, v.X, v.H});
}
void Style49(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.X - v.W, v.Y - v.H, v.W, v.H}, {v.W - v.X, v.H - v.Y, v.W, v.H});
}
void Style50(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.X - v.W, 0, v.W, 2 * v.H - v.Y}, {v.W - v.X, 0, v.W, v.Y});
}

// The centred rectangle of X by Y.
Rect Centred(const TFrameVars& v) {
    return {(v.W - v.X) / 2, (v.H - v.Y) / 2, (v.W + v.X) / 2, (v.H + v.Y) / 2};
}

void Style51(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, {v.X - v.W, v.Y - v.H, 2 * v.W - v.X, 2 * v.H - v.Y}, Centred(v));
}
void Style52(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    Add(p, Centred(v), {0, 0, v.W, v.H});
}
void Style53(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    AddSame(p, Centred(v));
}
void Style54(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    const int x = v.X / 2, y = v.Y / 2;
    AddSame(p, {0, 0, v.W, y});
    AddSame(p, {0, v.H - y, v.W, v.H});
    AddSame(p, {0, 0, x, v.H});
    AddSame(p, {v.W - x, 0, v.W, v.H});
}
void Style55(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    const int x = v.X / 2 + 1, y = v.Y / 2 + 1;
    AddSame(p, {0, 0, x, y});
    AddSame(p, {0, v.H - y, x, v.H});
    AddSame(p, {v.W - x, v.H - y, v.W, v.H});
    AddSame(p, {v.W - x, 0, v.W, y});
}
// The quarter boundaries of 56 and 57 differ by a pixel from piece to piece; the formulas are
// kept as they are so that frames stay exactly as users know them.
void Style56(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    const int x = v.X / 2, y = v.Y / 2, mw = v.W / 2 + 1, mh = v.H / 2 + 1;
    Add(p, {0, 0, x + 1, y + 1}, {0, 0, mw, mh});
    Add(p, {0, v.H - y, x + 1, v.H}, {0, mh, mw, v.H});
    Add(p, {v.W - x, v.H - y, v.W, v.H}, {mw, mh, v.W, v.H});
    Add(p, {v.W - x, 0, v.W, y + 1}, {mw, 0, v.W, mh});
}
void Style57(const TFrameVars& v, std::vector<TPiece>& p) {
    p.clear();
    const int w = v.W, h = v.H, x = v.X / 2, y = v.Y / 2;
    Add(p, {(v.X - w) / 2, 0, x + 1, h / 2 + 1}, {0, 0, w / 2 + 1, h / 2 + 1});
    Add(p, {w / 2 - 1, (v.Y - h) / 2, w, y + 1}, {w / 2 - 1, 0, w, h / 2 + 1});
    Add(p, {w - x, h / 2 - 1, w + (w - v.X) / 2, h}, {w / 2 + 1, h / 2 - 1, w, h});
    Add(p, {0, h - y, w / 2 + 1, h + (h - v.Y) / 2}, {0, h / 2 + 1, w / 2 + 1, h});
}

constexpr TPieceFn TwoAxisStyles[] = {
    Style35, Style36, Style37, Style38, Style39, Style40, Style41, Style42,
    Style43, Style44, Style45, Style46, Style47, Style48, Style49, Style50,
    Style51, Style52, Style53, Style54, Style55, Style56, Style57,
};

} // namespace

void AxisPieces(int k, bool vertical, const TFrameVars& v, std::vector<TPiece>& pieces) {
    pieces.clear();
    std::array<TSpan, 2> spans;
    const int count = vertical ? AxisSpans(k, v.H, v.Y, spans) : AxisSpans(k, v.W, v.X, spans);
    for (int i = 0; i < count; ++i) {
        const TSpan& t = spans[size_t(i)];
        if (vertical)
            pieces.push_back({{0, t.D0, v.W, t.D1}, {0, t.S0, v.W, t.S1}, false, t.Mirror});
        else
            pieces.push_back({{t.D0, 0, t.D1, v.H}, {t.S0, 0, t.S1, v.H}, t.Mirror, false});
    }
}

void TwoAxisPieces(int style, const TFrameVars& v, std::vector<TPiece>& pieces) {
    pieces.clear();
    if (style >= 35 && style <= 57)
        TwoAxisStyles[style - 35](v, pieces);
}

} // namespace pic
