#include "gfx/Draw.h"

#include "gfx/Bands.h"
#include "gfx/CopySpan.h"
#include "gfx/DrawSsse3.h"
#include "gfx/Simd.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace gfx {

namespace {

void CopyPixel(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

} // namespace

void FillRect(Bitmap& dst, const Rect& r, TColor c) {
    Rect v = r.Intersect(dst.Bounds());
    if (v.IsEmpty())
        return;
    const uint8_t px[BytesPerPixel] = {GetBValue(c), GetGValue(c), GetRValue(c)};
    size_t bytes = size_t(v.Width()) * BytesPerPixel;
    uint8_t* first = dst.ScanLine(v.Top) + size_t(v.Left) * BytesPerPixel;
    if (px[0] == px[1] && px[1] == px[2]) {
        for (int y = v.Top; y < v.Bottom; ++y)
            std::memset(dst.ScanLine(y) + size_t(v.Left) * BytesPerPixel, px[0], bytes);
        return;
    }
    for (int x = 0; x < v.Width(); ++x)
        CopyPixel(first + size_t(x) * BytesPerPixel, px);
    for (int y = v.Top + 1; y < v.Bottom; ++y)
        std::memcpy(dst.ScanLine(y) + size_t(v.Left) * BytesPerPixel, first, bytes);
}

void DrawBitmap(Bitmap& dst, int x, int y, const Bitmap& src) {
    Rect placed = src.Bounds().Offset(x, y);
    Rect v = placed.Intersect(dst.Bounds());
    if (v.IsEmpty())
        return;
    size_t bytes = size_t(v.Width()) * BytesPerPixel;
    auto copyRow = [&](int row) {
        std::memmove(dst.ScanLine(row) + size_t(v.Left) * BytesPerPixel,
                     src.ScanLine(row - y) + size_t(v.Left - x) * BytesPerPixel, bytes);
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
    for (const TBand& band : ForEachBand(rgn.Rects(), bounds.Top, bounds.Bottom)) {
        for (int y = band.Top; y < band.Bottom; ++y) {
            uint8_t* out = dst.ScanLine(y);
            const uint8_t* in = src.ScanLine(y);
            for (const Rect& r : band.Rects) {
                const int left = std::max(r.Left, bounds.Left);
                const int right = std::min(r.Right, bounds.Right);
                if (right > left)
                    CopySpan(out + size_t(left) * BytesPerPixel, in + size_t(left) * BytesPerPixel,
                             size_t(right - left) * BytesPerPixel);
            }
        }
    }
}

namespace {

// The source indices of destination indices i, i + 1, ... when n source pixels are spread over
// m destination pixels: the pixel under the destination pixel's centre, taken a hair to the left
// (1/65536) so that a centre falling exactly on a source pixel boundary picks the left one. Each
// step moves the centre by a fixed quotient and remainder, so a whole map costs no divisions.
class TNearestWalk {
public:
    TNearestWalk(int64_t i, int64_t n, int64_t m) : FLast(n - 1), FDen(2 * m) {
        const __int128 centre = __int128((2 * i + 1) * n) * 65536;
        FQuot = int64_t(centre / FDen);
        FRem = int64_t(centre % FDen);
        const int64_t step = n * 2 * 65536;
        FStepQuot = step / FDen;
        FStepRem = step % FDen;
    }
    int Index() const { return int(std::clamp<int64_t>((FQuot - 1) >> 16, 0, FLast)); }
    void Next() {
        FQuot += FStepQuot;
        FRem += FStepRem;
        if (FRem >= FDen) {
            ++FQuot;
            FRem -= FDen;
        }
    }

private:
    int64_t FLast, FDen, FQuot, FRem, FStepQuot, FStepRem;
};

// Pixels of one destination row one by one: xoff holds byte offsets into the source row. Whole
// 4-byte moves are much cheaper than three byte moves; they spill one byte into the next pixel,
// which is written right after, and read one byte past the source pixel, which is allowed
// whenever another source row follows.
void GatherRow(uint8_t* d, const uint8_t* s, const uint32_t* xoff, int n, bool wideReadsOk) {
    if (n <= 0)
        return;
    int i = 0;
    if (wideReadsOk) {
        for (; i < n - 1; ++i) {
            uint32_t v;
            std::memcpy(&v, s + xoff[i], 4);
            std::memcpy(d + size_t(i) * BytesPerPixel, &v, 4);
        }
    }
    for (; i < n; ++i)
        CopyPixel(d + size_t(i) * BytesPerPixel, s + xoff[i]);
}

// The column map is the same for every row, so each call turns it into chunks of five
// destination pixels, each a byte shuffle of one or two 16-byte windows of the source row: one
// load, one shuffle and one store replace five pixel moves. Five whole pixels of an enlarged,
// same-size or mirrored row come from at most 15 source bytes; shrunk up to about 2.4 times
// they need two windows. A chunk's store writes a 16th byte, the next pixel's first, which the
// next chunk (or the pixels after the last chunk) writes again. Beyond that reduction the
// chunks' sources spread too far and pixels are gathered one by one.
struct TShufflePlan {
    int Loads = 0; // windows per chunk; 0: no plan, gather pixels
    int Count = 0;
    const uint32_t* Bases = nullptr; // where each chunk's first window starts in the source row
    const uint8_t* Masks = nullptr;  // 16 bytes per window; 0x80 clears a byte
};

using ssse3::ChunkPixels;

template <class T> T* Reserve(std::vector<T>& v, size_t n) {
    if (v.size() < n)
        v.resize(n);
    return v.data();
}

#if defined(__x86_64__)

// Every window lies inside the source row, so the shuffles may read a source's last row too.
TShufflePlan BuildShufflePlan(const uint32_t* xoff, int n, size_t srcStride,
                              StretchScratch& scratch) {
    TShufflePlan plan;
    // The last chunk's 16th byte must still belong to the row.
    const int count = int((int64_t(n) * BytesPerPixel - 1) / (BytesPerPixel * ChunkPixels));
    if (!UseSsse3() || count <= 0)
        return plan;
    // First each chunk's lowest source byte and the widest chunk, then the masks.
    uint32_t* bases = Reserve(scratch.Bases, size_t(count));
    uint32_t widest = 0;
    for (int j = 0; j < count; ++j) {
        const uint32_t* px = xoff + j * ChunkPixels;
        const auto [lo, hi] = std::minmax({px[0], px[1], px[2], px[3], px[4]});
        bases[j] = lo;
        widest = std::max(widest, hi + BytesPerPixel - lo);
    }
    const int loads = widest <= 16 ? 1 : widest <= 32 ? 2 : 0;
    if (loads == 0 || srcStride < size_t(16 * loads))
        return plan;

    uint8_t* masks = Reserve(scratch.Masks, size_t(count) * 16 * size_t(loads));
    const uint32_t lastBase = uint32_t(srcStride) - 16 * uint32_t(loads);
    for (int j = 0; j < count; ++j)
        bases[j] = std::min(bases[j], lastBase);
    ssse3::BuildMasks(xoff, bases, count, loads, masks);
    plan.Loads = loads;
    plan.Count = count;
    plan.Bases = bases;
    plan.Masks = masks;
    return plan;
}

void ShuffleChunks(const TShufflePlan& plan, uint8_t* out, const uint8_t* in, int j0, int j1) {
    if (plan.Loads == 1)
        ssse3::ShuffleChunks1(out, in, plan.Bases, plan.Masks, j0, j1);
    else
        ssse3::ShuffleChunks2(out, in, plan.Bases, plan.Masks, j0, j1);
}

#else

TShufflePlan BuildShufflePlan(const uint32_t*, int, size_t, TStretchScratch&) {
    return {};
}

void ShuffleChunks(const TShufflePlan&, uint8_t*, const uint8_t*, int, int) {}

#endif

// Pixels [a, b) of the visible row (out at its first pixel): the whole chunks inside the span
// by shuffles, the pixels beside them one by one, so nothing outside the span is written.
void StretchSpan(uint8_t* out, const uint8_t* in, const uint32_t* xoff, int a, int b,
                 const TShufflePlan& plan, bool wideReadsOk) {
    if (plan.Loads) {
        const int j0 = (a + ChunkPixels - 1) / ChunkPixels;
        const int j1 = std::min(
            int((int64_t(b) * BytesPerPixel - 1) / (BytesPerPixel * ChunkPixels)), plan.Count);
        if (j0 < j1) {
            ShuffleChunks(plan, out, in, j0, j1);
            GatherRow(out + size_t(a) * BytesPerPixel, in, xoff + a, j0 * ChunkPixels - a,
                      wideReadsOk);
            const int tail = j1 * ChunkPixels;
            GatherRow(out + size_t(tail) * BytesPerPixel, in, xoff + tail, b - tail, wideReadsOk);
            return;
        }
    }
    GatherRow(out + size_t(a) * BytesPerPixel, in, xoff + a, b - a, wideReadsOk);
}

} // namespace

void StretchCopy(Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& sIn, const Region* clip,
                 bool mirrorX, bool mirrorY, StretchScratch* scratchIn) {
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
        StretchCopy(dst, d, copy, s, clip, mirrorX, mirrorY, scratchIn);
        return;
    }

    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    const bool identityX = sw == dw && !mirrorX;
    StretchScratch local;
    StretchScratch& scratch = scratchIn ? *scratchIn : local;
    uint32_t* srcRow = Reserve(scratch.Rows, size_t(vis.Height()));
    TNearestWalk rowWalk(vis.Top - d.Top, sh, dh);
    int distinctRows = 0;
    for (int y = 0; y < vis.Height(); ++y, rowWalk.Next()) {
        const int k = rowWalk.Index();
        srcRow[y] = uint32_t(s.Top + (mirrorY ? sh - 1 - k : k));
        distinctRows += y == 0 || srcRow[y] != srcRow[y - 1];
    }
    uint32_t* xoff = nullptr;
    TShufflePlan plan;
    if (!identityX) {
        xoff = Reserve(scratch.Columns, size_t(vis.Width()));
        TNearestWalk walk(vis.Left - d.Left, sw, dw);
        for (int x = 0; x < vis.Width(); ++x, walk.Next()) {
            const int k = walk.Index();
            xoff[x] = uint32_t(s.Left + (mirrorX ? sw - 1 - k : k)) * BytesPerPixel;
        }
        // Making the plan costs about as much as gathering a few rows.
        if (distinctRows >= 4)
            plan = BuildShufflePlan(xoff, vis.Width(), src.Stride(), scratch);
    }

    // Without a clip the visible rectangle is the one band. With one, each band of the clip is
    // walked row by row, so a row is finished before the next and can be repeated.
    const std::span<const Rect> rects = clip ? clip->Rects() : std::span<const Rect>(&vis, 1);
    for (const TBand& band : ForEachBand(rects, vis.Top, vis.Bottom)) {
        for (int y = band.Top; y < band.Bottom; ++y) {
            const uint32_t sy = srcRow[y - vis.Top];
            uint8_t* out = dst.ScanLine(y);
            // Enlarging vertically repeats rows: copy the finished one.
            const bool repeat = y > band.Top && sy == srcRow[y - 1 - vis.Top];
            const uint8_t* in = repeat ? out - dst.Stride() : src.ScanLine(int(sy));
            const bool wideReadsOk = int(sy) + 1 < src.Height();
            for (const Rect& r : band.Rects) {
                const int left = std::max(r.Left, vis.Left);
                const int right = std::min(r.Right, vis.Right);
                if (right <= left)
                    continue;
                const size_t bytes = size_t(right - left) * BytesPerPixel;
                if (repeat)
                    CopySpan(out + size_t(left) * BytesPerPixel, in + size_t(left) * BytesPerPixel,
                             bytes);
                else if (identityX)
                    CopySpan(out + size_t(left) * BytesPerPixel,
                             in + size_t(s.Left + (left - d.Left)) * BytesPerPixel, bytes);
                else
                    StretchSpan(out + size_t(vis.Left) * BytesPerPixel, in, xoff, left - vis.Left,
                                right - vis.Left, plan, wideReadsOk);
            }
        }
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
        uint8_t* out = dst.ScanLine(y) + size_t(v.Left) * BytesPerPixel;
        const uint8_t* in = tile.ScanLine(tileRow);
        int column = firstColumn, left = v.Width();
        while (left > 0) {
            int n = std::min(left, tw - column);
            std::memcpy(out, in + size_t(column) * BytesPerPixel, size_t(n) * BytesPerPixel);
            out += size_t(n) * BytesPerPixel;
            left -= n;
            column = 0;
        }
        if (++tileRow == th)
            tileRow = 0;
    }
}

} // namespace gfx
