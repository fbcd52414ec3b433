#include "gfx/Region.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace gfx {

static_assert(sizeof(Rect) == sizeof(pixman_box32_t));
static_assert(offsetof(Rect, Left) == offsetof(pixman_box32_t, x1));
static_assert(offsetof(Rect, Top) == offsetof(pixman_box32_t, y1));
static_assert(offsetof(Rect, Right) == offsetof(pixman_box32_t, x2));
static_assert(offsetof(Rect, Bottom) == offsetof(pixman_box32_t, y2));

namespace {

const pixman_box32_t* AsBoxes(const Rect* r) {
    return reinterpret_cast<const pixman_box32_t*>(r);
}

void Check(pixman_bool_t ok) {
    // pixman only fails when it cannot allocate; it leaves the region marked broken then.
    if (!ok)
        throw std::bad_alloc();
}

// Appends the spans of one row, or stretches the previous row's spans down by one when they
// are the same, so that tall curved shapes hand pixman few rectangles.
class RowEmitter {
public:
    explicit RowEmitter(std::vector<Rect>& out) : FOut(out) { FOut.clear(); }

    void BeginRow(int y) {
        FRowY = y;
        FRowStart = FOut.size();
    }
    void Span(int left, int right) {
        if (right > left)
            FOut.push_back({left, FRowY, right, FRowY + 1});
    }
    void EndRow() {
        size_t count = FOut.size() - FRowStart;
        size_t prevCount = FRowStart - FPrevStart;
        if (count > 0 && count == prevCount && FPrevBottom == FRowY) {
            bool same = true;
            for (size_t i = 0; i < count && same; ++i)
                same = FOut[FPrevStart + i].Left == FOut[FRowStart + i].Left &&
                       FOut[FPrevStart + i].Right == FOut[FRowStart + i].Right;
            if (same) {
                FOut.resize(FRowStart);
                for (size_t i = 0; i < count; ++i)
                    FOut[FPrevStart + i].Bottom = FRowY + 1;
                FPrevBottom = FRowY + 1;
                return;
            }
        }
        FPrevStart = FRowStart;
        FPrevBottom = count > 0 ? FRowY + 1 : INT32_MIN;
    }

private:
    std::vector<Rect>& FOut;
    size_t FRowStart = 0;
    size_t FPrevStart = 0;
    int FRowY = 0;
    int FPrevBottom = INT32_MIN;
};

// Whether the pixel whose centre lies U/2 across and V/2 down from the centre of an ellipse
// EW wide and EH high is inside it. Exact integer arithmetic: pixel centres that fall exactly
// on the outline must not flip with floating-point rounding.
bool InsideEllipse(int64_t u, int64_t v, int64_t ew, int64_t eh) {
    if (ew < (int64_t(1) << 28) && eh < (int64_t(1) << 28)) {
        __int128 lhs = __int128(u * u) * (eh * eh) + __int128(v * v) * (ew * ew);
        return lhs <= __int128(ew * ew) * (eh * eh);
    }
    long double fu = (long double)u / ew, fv = (long double)v / eh;
    return fu * fu + fv * fv <= 1.0L;
}

// How many pixels a row of a corner leaves out on its side: the smallest i for which the pixel
// i columns in from the edge has its centre inside the corner's ellipse. V is twice the
// vertical distance of the row's centre from the ellipse's centre (0 <= V < EH).
int64_t CornerInset(int64_t v, int64_t ew, int64_t eh) {
    // U of the pixel i columns in: |2i + 1 - EW|; the estimate is then corrected exactly.
    long double fv = (long double)v / eh;
    long double uMax = ew * std::sqrt(std::max(0.0L, 1.0L - fv * fv));
    int64_t inset = int64_t(std::ceil((ew - 1 - uMax) / 2));
    int64_t limit = ew / 2; // first column centred at or past the ellipse's centre
    inset = std::clamp<int64_t>(inset, 0, limit);
    auto inside = [&](int64_t i) { return InsideEllipse(std::llabs(2 * i + 1 - ew), v, ew, eh); };
    while (inset > 0 && inside(inset - 1))
        --inset;
    while (inset < limit && !inside(inset))
        ++inset;
    return inset;
}

int64_t CeilDiv(__int128 n, __int128 d) { // d > 0
    __int128 q = n / d;
    if (n % d != 0 && n > 0)
        ++q;
    return int64_t(q);
}

struct Crossing {
    int64_t X;
    int Dir;
};

} // namespace

Region::Region() {
    pixman_region32_init(&FRegion);
}

Region::~Region() {
    pixman_region32_fini(&FRegion);
}

Region::Region(const Region& o) {
    pixman_region32_init(&FRegion);
    Check(pixman_region32_copy(&FRegion, &o.FRegion));
}

Region& Region::operator=(const Region& o) {
    if (this != &o)
        Check(pixman_region32_copy(&FRegion, &o.FRegion));
    return *this;
}

// A pixman region holds no pointer into itself, so its bits can change hands.
Region::Region(Region&& o) noexcept : FRegion(o.FRegion), FScratch(std::move(o.FScratch)) {
    pixman_region32_init(&o.FRegion);
}

Region& Region::operator=(Region&& o) noexcept {
    if (this != &o) {
        std::swap(FRegion, o.FRegion);
        std::swap(FScratch, o.FScratch);
    }
    return *this;
}

void Region::Clear() {
    pixman_region32_clear(&FRegion);
}

void Region::SetRect(const Rect& r) {
    if (r.IsEmpty()) {
        Clear();
        return;
    }
    pixman_box32_t box{r.Left, r.Top, r.Right, r.Bottom};
    pixman_region32_reset(&FRegion, &box);
}

void Region::SetRects(std::span<const Rect> rects) {
    // pixman complains on stderr about a single inverted rectangle; it skips them in a batch.
    if (rects.size() <= 1) {
        if (rects.empty())
            Clear();
        else
            SetRect(rects[0]);
        return;
    }
    pixman_region32_fini(&FRegion);
    if (!pixman_region32_init_rects(&FRegion, AsBoxes(rects.data()), int(rects.size()))) {
        pixman_region32_init(&FRegion);
        throw std::bad_alloc();
    }
}

void Region::SetRoundRect(const Rect& r, int ew, int eh) {
    if (r.IsEmpty()) {
        Clear();
        return;
    }
    int64_t width = int64_t(r.Right) - r.Left, height = int64_t(r.Bottom) - r.Top;
    // An ellipse larger than the rectangle is cut to it, so only its curved side shows.
    int64_t w = std::min<int64_t>(std::max(ew, 0), width);
    int64_t h = std::min<int64_t>(std::max(eh, 0), height);
    if (w <= 1 || h <= 1) {
        SetRect(r);
        return;
    }
    // Rows above the corner ellipses' centre line; the bottom corners mirror them.
    int64_t cornerRows = h / 2; // rows with 2y + 1 < EH
    RowEmitter out(FScratch);
    auto emitRow = [&](int64_t y, int64_t inset) {
        out.BeginRow(int(y));
        out.Span(int(r.Left + inset), int(r.Right - inset));
        out.EndRow();
    };
    for (int64_t i = 0; i < cornerRows; ++i)
        emitRow(r.Top + i, CornerInset(h - 2 * i - 1, w, h));
    size_t topCount = FScratch.size();
    if (height > 2 * cornerRows)
        FScratch.push_back({r.Left, int(r.Top + cornerRows), r.Right, int(r.Bottom - cornerRows)});
    for (size_t i = topCount; i-- > 0;) {
        Rect t = FScratch[i];
        FScratch.push_back(
            {t.Left, r.Top + r.Bottom - t.Bottom, t.Right, r.Top + r.Bottom - t.Top});
    }
    SetRects(FScratch);
}

void Region::SetPolygon(std::span<const Point> points) {
    size_t n = points.size();
    if (n < 3) {
        Clear();
        return;
    }
    int yMin = points[0].Y, yMax = points[0].Y;
    for (const Point& p : points) {
        yMin = std::min(yMin, p.Y);
        yMax = std::max(yMax, p.Y);
    }
    // Room for every crossing of a row without allocating for the shapes the effects use.
    std::array<Crossing, 64> local;
    std::vector<Crossing> heap;
    Crossing* crossings = local.data();
    if (n > local.size()) {
        heap.resize(n);
        crossings = heap.data();
    }
    RowEmitter out(FScratch);
    for (int64_t y = yMin; y < yMax; ++y) {
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            Point a = points[i], b = points[(i + 1) % n];
            if (a.Y == b.Y)
                continue;
            int dir = 1;
            if (a.Y > b.Y) {
                std::swap(a, b);
                dir = -1;
            }
            // The edge counts for the rows whose centre y + 0.5 lies in [a.Y, b.Y).
            if (y < a.Y || y >= b.Y)
                continue;
            // First pixel whose centre is at or right of the crossing: ceil(xc - 1/2) with
            // xc = a.X + (y + 1/2 - a.Y) * (b.X - a.X) / (b.Y - a.Y).
            int64_t d = int64_t(b.Y) - a.Y;
            __int128 num = __int128(2 * int64_t(a.X) - 1) * d +
                           __int128(2 * (y - a.Y) + 1) * (int64_t(b.X) - a.X);
            crossings[count++] = {CeilDiv(num, 2 * __int128(d)), dir};
        }
        std::sort(crossings, crossings + count,
                  [](const Crossing& p, const Crossing& q) { return p.X < q.X; });
        out.BeginRow(int(y));
        int winding = 0;
        int64_t start = 0;
        for (size_t i = 0; i < count; ++i) {
            int before = winding;
            winding += crossings[i].Dir;
            if (before == 0 && winding != 0)
                start = crossings[i].X;
            else if (before != 0 && winding == 0)
                out.Span(int(start), int(crossings[i].X));
        }
        out.EndRow();
    }
    SetRects(FScratch);
}

void Region::Union(const Region& o) {
    Check(pixman_region32_union(&FRegion, &FRegion, &o.FRegion));
}

void Region::Intersect(const Region& o) {
    Check(pixman_region32_intersect(&FRegion, &FRegion, &o.FRegion));
}

void Region::Xor(const Region& o) {
    if (this == &o) {
        Clear();
        return;
    }
    pixman_region32_t onlyOther;
    pixman_region32_init(&onlyOther);
    bool ok = pixman_region32_subtract(&onlyOther, &o.FRegion, &FRegion) &&
              pixman_region32_subtract(&FRegion, &FRegion, &o.FRegion) &&
              pixman_region32_union(&FRegion, &FRegion, &onlyOther);
    pixman_region32_fini(&onlyOther);
    Check(ok);
}

void Region::Offset(int dx, int dy) {
    pixman_region32_translate(&FRegion, dx, dy);
}

bool Region::IsEmpty() const {
    return !pixman_region32_not_empty(&FRegion);
}

bool Region::Contains(int x, int y) const {
    return pixman_region32_contains_point(&FRegion, x, y, nullptr);
}

Rect Region::Bounds() const {
    if (IsEmpty())
        return {};
    const pixman_box32_t* e = pixman_region32_extents(&FRegion);
    return {e->x1, e->y1, e->x2, e->y2};
}

std::span<const Rect> Region::Rects() const {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&FRegion, &n);
    return {reinterpret_cast<const Rect*>(boxes), size_t(n)};
}

bool operator==(const Region& a, const Region& b) {
    return pixman_region32_equal(&a.FRegion, &b.FRegion);
}

} // namespace gfx
