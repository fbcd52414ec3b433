#include "gfx/Draw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

void CopyPixel(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// The source index of destination index i when n source pixels are spread over m destination
// pixels: the pixel under the destination pixel's centre, taken a hair to the left (1/65536) so
// that a centre falling exactly on a source pixel boundary picks the left one.
int NearestIndex(int64_t i, int64_t n, int64_t m) {
    __int128 centre = (__int128(2 * i + 1) * n * 65536) / (2 * m);
    int64_t k = int64_t((centre - 1) >> 16);
    return int(std::clamp<int64_t>(k, 0, n - 1));
}

// One destination row of a nearest-pixel copy: xoff holds byte offsets into the source row.
// Whole 4-byte moves are much cheaper than three byte moves; they spill one byte into the
// next pixel, which is written right after, and read one byte past the source pixel, which is
// allowed whenever another source row follows.
void GatherRow(uint8_t* d, const uint8_t* s, const uint32_t* xoff, int n, bool wideReadsOk) {
    if (n <= 0)
        return;
    int i = 0;
    if (wideReadsOk) {
        for (; i < n - 1; ++i) {
            uint32_t v;
            std::memcpy(&v, s + xoff[i], 4);
            std::memcpy(d + size_t(i) * 3, &v, 4);
        }
    }
    for (; i < n; ++i)
        CopyPixel(d + size_t(i) * 3, s + xoff[i]);
}

// Small destinations use the stack for their column map; per-frame copies allocate nothing.
class OffsetMap {
public:
    explicit OffsetMap(int n) {
        if (n > int(FLocal.size())) {
            FHeap.resize(size_t(n));
            FData = FHeap.data();
        }
    }
    uint32_t* Data() { return FData; }

private:
    std::array<uint32_t, 8192> FLocal;
    std::vector<uint32_t> FHeap;
    uint32_t* FData = FLocal.data();
};

} // namespace

void FillRect(Bitmap& dst, const Rect& r, TColor c) {
    Rect v = r.Intersect(dst.Bounds());
    if (v.IsEmpty())
        return;
    const uint8_t px[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
    size_t bytes = size_t(v.Width()) * 3;
    uint8_t* first = dst.ScanLine(v.Top) + size_t(v.Left) * 3;
    if (px[0] == px[1] && px[1] == px[2]) {
        for (int y = v.Top; y < v.Bottom; ++y)
            std::memset(dst.ScanLine(y) + size_t(v.Left) * 3, px[0], bytes);
        return;
    }
    for (int x = 0; x < v.Width(); ++x)
        CopyPixel(first + size_t(x) * 3, px);
    for (int y = v.Top + 1; y < v.Bottom; ++y)
        std::memcpy(dst.ScanLine(y) + size_t(v.Left) * 3, first, bytes);
}

void DrawBitmap(Bitmap& dst, int x, int y, const Bitmap& src) {
    Rect placed = src.Bounds().Offset(x, y);
    Rect v = placed.Intersect(dst.Bounds());
    if (v.IsEmpty())
        return;
    size_t bytes = size_t(v.Width()) * 3;
    auto copyRow = [&](int row) {
        std::memmove(dst.ScanLine(row) + size_t(v.Left) * 3,
                     src.ScanLine(row - y) + size_t(v.Left - x) * 3, bytes);
    };
    // Drawing a bitmap onto itself moves rows; walk against the move so none is read after
    // being overwritten.
    if (&dst == &src && y > 0) {
        for (int row = v.Bottom; row-- > v.Top;)
            copyRow(row);
    } else {
        for (int row = v.Top; row < v.Bottom; ++row)
            copyRow(row);
    }
}

void CopyThroughRegion(Bitmap& dst, const Bitmap& src, const Region& rgn) {
    if (&dst == &src)
        return;
    Rect bounds = dst.Bounds().Intersect(src.Bounds());
    for (const Rect& r : rgn.Rects()) {
        Rect v = r.Intersect(bounds);
        if (v.IsEmpty())
            continue;
        size_t offset = size_t(v.Left) * 3, bytes = size_t(v.Width()) * 3;
        for (int y = v.Top; y < v.Bottom; ++y)
            std::memcpy(dst.ScanLine(y) + offset, src.ScanLine(y) + offset, bytes);
    }
}

void StretchCopy(Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& sIn, const Region* clip,
                 bool mirrorX, bool mirrorY) {
    if (d.IsEmpty())
        return;
    Rect s = sIn.Intersect(src.Bounds());
    if (s.IsEmpty())
        return;
    Rect vis = d.Intersect(dst.Bounds());
    if (clip)
        vis = vis.Intersect(clip->Bounds());
    if (vis.IsEmpty())
        return;
    if (&dst == &src) {
        const Bitmap copy = src;
        StretchCopy(dst, d, copy, s, clip, mirrorX, mirrorY);
        return;
    }

    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    const bool identityX = sw == dw && !mirrorX;
    OffsetMap map(identityX ? 0 : vis.Width());
    uint32_t* xoff = map.Data();
    if (!identityX) {
        for (int x = vis.Left; x < vis.Right; ++x) {
            int k = NearestIndex(x - d.Left, sw, dw);
            if (mirrorX)
                k = sw - 1 - k;
            xoff[x - vis.Left] = uint32_t(s.Left + k) * 3;
        }
    }
    auto sourceRow = [&](int y) {
        int k = NearestIndex(y - d.Top, sh, dh);
        return s.Top + (mirrorY ? sh - 1 - k : k);
    };

    auto copyRect = [&](const Rect& r) {
        const size_t bytes = size_t(r.Width()) * 3;
        const size_t dstOffset = size_t(r.Left) * 3;
        const uint32_t* rowMap = xoff + (r.Left - vis.Left);
        int prevSy = -1;
        for (int y = r.Top; y < r.Bottom; ++y) {
            int sy = sourceRow(y);
            uint8_t* out = dst.ScanLine(y) + dstOffset;
            if (sy == prevSy) {
                // Enlarging vertically repeats rows: copy the finished one.
                std::memcpy(out, out - dst.Stride(), bytes);
                continue;
            }
            prevSy = sy;
            const uint8_t* in = src.ScanLine(sy);
            if (identityX)
                std::memcpy(out, in + size_t(s.Left + (r.Left - d.Left)) * 3, bytes);
            else
                GatherRow(out, in, rowMap, r.Width(), sy + 1 < src.Height());
        }
    };

    if (!clip) {
        copyRect(vis);
        return;
    }
    for (const Rect& c : clip->Rects()) {
        Rect r = c.Intersect(vis);
        if (!r.IsEmpty())
            copyRect(r);
    }
}

void TileFill(Bitmap& dst, const Rect& r, const Bitmap& tile, int originX, int originY) {
    if (tile.Empty() || &tile == &dst)
        return;
    Rect v = r.Intersect(dst.Bounds());
    if (v.IsEmpty())
        return;
    const int tw = tile.Width(), th = tile.Height();
    auto wrap = [](int64_t a, int n) { return int(((a % n) + n) % n); };
    const int firstColumn = wrap(int64_t(v.Left) - originX, tw);
    int tileRow = wrap(int64_t(v.Top) - originY, th);
    for (int y = v.Top; y < v.Bottom; ++y) {
        uint8_t* out = dst.ScanLine(y) + size_t(v.Left) * 3;
        const uint8_t* in = tile.ScanLine(tileRow);
        int column = firstColumn, left = v.Width();
        while (left > 0) {
            int n = std::min(left, tw - column);
            std::memcpy(out, in + size_t(column) * 3, size_t(n) * 3);
            out += size_t(n) * 3;
            left -= n;
            column = 0;
        }
        if (++tileRow == th)
            tileRow = 0;
    }
}

} // namespace gfx
