#include "gfx/Draw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace gfx {

namespace {

void CopyPixel(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Short spans (the narrow columns of band regions) are copied inline: a library call costs more
// than the bytes. Overlapping moves cover the lengths between the power-of-two sizes.
inline void CopySpan(uint8_t* d, const uint8_t* s, size_t n) {
    if (n >= 32) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        uint8_t a[16], b[16];
        std::memcpy(a, s, 16);
        std::memcpy(b, s + n - 16, 16);
        std::memcpy(d, a, 16);
        std::memcpy(d + n - 16, b, 16);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

// The source index of destination index i when n source pixels are spread over m destination
// pixels: the pixel under the destination pixel's centre, taken a hair to the left (1/65536) so
// that a centre falling exactly on a source pixel boundary picks the left one.
int NearestIndex(int64_t i, int64_t n, int64_t m) {
    const int64_t scaledCentre = (2 * i + 1) * n; // below 2^33 * 2^31; times 65536 may not fit
    int64_t centre = scaledCentre < (int64_t(1) << 46)
                         ? scaledCentre * 65536 / (2 * m)
                         : int64_t((__int128(scaledCentre) * 65536) / (2 * m));
    return int(std::clamp<int64_t>((centre - 1) >> 16, 0, n - 1));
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
    const Rect bounds = dst.Bounds().Intersect(src.Bounds());
    const std::span<const Rect> rects = rgn.Rects();
    // The rectangles come in bands sharing Top and Bottom. Walking a band row by row touches
    // each row once; rectangle by rectangle, narrow columns would sweep the band many times.
    for (size_t first = 0; first < rects.size();) {
        size_t end = first + 1;
        while (end < rects.size() && rects[end].Top == rects[first].Top)
            ++end;
        const int top = std::max(rects[first].Top, bounds.Top);
        const int bottom = std::min(rects[first].Bottom, bounds.Bottom);
        for (int y = top; y < bottom; ++y) {
            uint8_t* out = dst.ScanLine(y);
            const uint8_t* in = src.ScanLine(y);
            for (size_t i = first; i < end; ++i) {
                const int left = std::max(rects[i].Left, bounds.Left);
                const int right = std::min(rects[i].Right, bounds.Right);
                if (right > left)
                    CopySpan(out + size_t(left) * 3, in + size_t(left) * 3,
                             size_t(right - left) * 3);
            }
        }
        first = end;
    }
}

void StretchCopy(Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& sIn, const Region* clip,
                 bool mirrorX, bool mirrorY) {
    if (d.IsEmpty())
        return;
    const Rect s = sIn.Intersect(src.Bounds());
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
    OffsetMap columnMap(identityX ? 0 : vis.Width()), rowMap(vis.Height());
    uint32_t* xoff = columnMap.Data();
    uint32_t* srcRow = rowMap.Data();
    if (!identityX) {
        for (int x = vis.Left; x < vis.Right; ++x) {
            int k = NearestIndex(x - d.Left, sw, dw);
            xoff[x - vis.Left] = uint32_t(s.Left + (mirrorX ? sw - 1 - k : k)) * 3;
        }
    }
    for (int y = vis.Top; y < vis.Bottom; ++y) {
        int k = NearestIndex(y - d.Top, sh, dh);
        srcRow[y - vis.Top] = uint32_t(s.Top + (mirrorY ? sh - 1 - k : k));
    }

    // Without a clip the visible rectangle is the one band. With one, each band of the clip is
    // walked row by row, so a row is finished before the next and can be repeated.
    const std::span<const Rect> rects = clip ? clip->Rects() : std::span<const Rect>(&vis, 1);
    for (size_t first = 0; first < rects.size();) {
        size_t end = first + 1;
        while (end < rects.size() && rects[end].Top == rects[first].Top)
            ++end;
        const int top = std::max(rects[first].Top, vis.Top);
        const int bottom = std::min(rects[first].Bottom, vis.Bottom);
        for (int y = top; y < bottom; ++y) {
            const uint32_t sy = srcRow[y - vis.Top];
            uint8_t* out = dst.ScanLine(y);
            // Enlarging vertically repeats rows: copy the finished one.
            const bool repeat = y > top && sy == srcRow[y - 1 - vis.Top];
            const uint8_t* in = repeat ? out - dst.Stride() : src.ScanLine(int(sy));
            const bool wideReadsOk = int(sy) + 1 < src.Height();
            for (size_t i = first; i < end; ++i) {
                const int left = std::max(rects[i].Left, vis.Left);
                const int right = std::min(rects[i].Right, vis.Right);
                if (right <= left)
                    continue;
                const size_t bytes = size_t(right - left) * 3;
                if (repeat)
                    CopySpan(out + size_t(left) * 3, in + size_t(left) * 3, bytes);
                else if (identityX)
                    CopySpan(out + size_t(left) * 3, in + size_t(s.Left + (left - d.Left)) * 3,
                             bytes);
                else
                    GatherRow(out + size_t(left) * 3, in, xoff + (left - vis.Left), right - left,
                              wideReadsOk);
            }
        }
        first = end;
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
