#pragma once
// Integer geometry shared by every layer: rectangles with exclusive right and bottom edges,
// Windows-style MulDiv, and points.

#include <algorithm>
#include <cstdint>

namespace gfx {

struct Point {
    int X = 0;
    int Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// (Left, Top, Right, Bottom); Right and Bottom are exclusive. The layout matches
// pixman_box32_t so regions can hand out their boxes without copying.
struct Rect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    Rect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    Rect Intersect(const Rect& o) const {
        return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                std::min(Bottom, o.Bottom)};
    }
    // The smallest rectangle that holds both; an empty one adds nothing.
    Rect Unite(const Rect& o) const {
        if (o.IsEmpty())
            return *this;
        if (IsEmpty())
            return o;
        return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
                std::max(Bottom, o.Bottom)};
    }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline int RectWidth(const Rect& r) {
    return r.Right - r.Left;
}
inline int RectHeight(const Rect& r) {
    return r.Bottom - r.Top;
}

// a*b/d with a 64-bit product, rounded to nearest with halves away from zero; -1 when d is 0
// or the result does not fit, as the Windows call answers.
inline int MulDiv(int a, int b, int d) {
    if (d == 0)
        return -1;
    int64_t p = int64_t(a) * b;
    bool negative = (p < 0) != (d < 0);
    uint64_t up = p < 0 ? uint64_t(-p) : uint64_t(p);
    uint64_t ud = d < 0 ? uint64_t(-int64_t(d)) : uint64_t(d);
    uint64_t q = (up + ud / 2) / ud;
    if (q > uint64_t(INT32_MAX) + (negative ? 1 : 0))
        return -1;
    return negative ? int(-int64_t(q)) : int(q);
}

} // namespace gfx
