// The scaled copy against a plain per-pixel statement of its rule, on many random shapes: the
// copy takes different routes for enlarging, shrinking a little or a lot, mirroring, clipping
// and narrow rows, and every route must give the same bytes. Bitmaps are allocated to their
// exact size, so a sanitizer build also catches any move past a bitmap's first or last byte.
#include "gfx/Draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using gfx::Bitmap;
using gfx::Rect;
using gfx::Region;

namespace {

Bitmap Noise(int w, int h, std::mt19937& rng) {
    Bitmap b(w, h);
    for (size_t i = 0; i < b.ByteSize(); ++i)
        b.Bits()[i] = uint8_t(rng());
    return b;
}

// The source pixel under the destination pixel's centre, the left one on a boundary.
int NearestSource(int i, int n, int m) {
    int64_t num = int64_t(2 * i + 1) * n, den = 2 * int64_t(m);
    return int((num + den - 1) / den) - 1;
}

// dst as the copy should leave it, pixel by pixel.
Bitmap Reference(const Bitmap& dst, const Rect& d, const Bitmap& src, const Rect& sIn,
                 const Region* clip, bool mx, bool my) {
    Bitmap out = dst;
    const Rect s = sIn.Intersect(src.Bounds());
    if (d.IsEmpty() || s.IsEmpty())
        return out;
    for (int y = 0; y < dst.Height(); ++y) {
        for (int x = 0; x < dst.Width(); ++x) {
            if (!d.Contains(x, y) || (clip && !clip->Contains(x, y)))
                continue;
            int kx = NearestSource(x - d.Left, s.Width(), d.Width());
            int ky = NearestSource(y - d.Top, s.Height(), d.Height());
            if (mx)
                kx = s.Width() - 1 - kx;
            if (my)
                ky = s.Height() - 1 - ky;
            out.SetPixel(x, y, src.Pixel(s.Left + kx, s.Top + ky));
        }
    }
    return out;
}

struct TCase {
    int SrcW = 0, SrcH = 0, DstW = 0, DstH = 0;
    Rect D, S;
    bool MirrorX = false, MirrorY = false;
    std::vector<Rect> Clip; // none when empty
    bool Onto = false;      // source and destination the same bitmap
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

std::ostream& operator<<(std::ostream& os, const TCase& c) {
    os << "src " << c.SrcW << "x" << c.SrcH << " dst " << c.DstW << "x" << c.DstH << " d " << c.D
       << " s " << c.S << " mirror " << c.MirrorX << c.MirrorY << (c.Onto ? " onto itself" : "");
    for (const Rect& r : c.Clip)
        os << " clip " << r;
    return os;
}

TCase Shape(int srcW, int srcH, int dstW, int dstH, Rect d, Rect s, bool mx = false,
            bool my = false, std::vector<Rect> clip = {}) {
    TCase c;
    c.SrcW = srcW;
    c.SrcH = srcH;
    c.DstW = dstW;
    c.DstH = dstH;
    c.D = d;
    c.S = s;
    c.MirrorX = mx;
    c.MirrorY = my;
    c.Clip = std::move(clip);
    return c;
}

// Runs one case; returns false (after reporting the first wrong pixel) on a mismatch.
bool Check(const TCase& c, std::mt19937& rng) {
    Bitmap dst = Noise(c.DstW, c.DstH, rng);
    const Bitmap other = Noise(c.SrcW, c.SrcH, rng);
    const Bitmap& src = c.Onto ? dst : other;
    std::optional<Region> clip;
    if (!c.Clip.empty()) {
        clip.emplace();
        clip->SetRects(c.Clip);
    }
    const Region* clipPtr = clip ? &*clip : nullptr;
    const Bitmap expected = Reference(dst, c.D, src, c.S, clipPtr, c.MirrorX, c.MirrorY);
    gfx::StretchCopy(dst, c.D, src, c.S, clipPtr, c.MirrorX, c.MirrorY);
    if (dst == expected)
        return true;
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x)
            if (dst.Pixel(x, y) != expected.Pixel(x, y)) {
                ADD_FAILURE() << c << ": pixel (" << x << ", " << y << ") is " << std::hex
                              << dst.Pixel(x, y) << ", expected " << expected.Pixel(x, y);
                return false;
            }
    return false;
}

// [a, b) starting up to margin pixels beyond either end of [0, size), up to maxLength long:
// often reaching past a bitmap's edges, sometimes without area.
std::pair<int, int> RandomSpan(std::mt19937& rng, int size, int margin, int maxLength) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int a = pick(-margin, size + margin - 1);
    const int b = a + pick(-1, maxLength);
    return {a, b};
}

} // namespace

TEST(StretchCopyTest, RandomShapesMatchThePerPixelRule) {
    std::mt19937 rng(20240611);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int failures = 0;
    for (int n = 0; n < 4000 && failures < 5; ++n) {
        TCase c;
        // Widths from a pixel or two (rows shorter than one 16-byte move) to a few dozen.
        c.SrcW = pick(1, n % 3 == 0 ? 8 : 80);
        // Short copies skip the per-call preparation of the longer ones; both are covered.
        c.SrcH = pick(1, 12);
        c.DstW = pick(1, 90);
        c.DstH = pick(1, 12);
        c.Onto = n % 17 == 0;
        if (c.Onto) {
            c.SrcW = c.DstW;
            c.SrcH = c.DstH;
        }
        // Rectangles in or near the bitmaps, of any size; a narrow s or a long d for large
        // enlargements; the same width, which may move whole rows; or a d up to about 2.6 times
        // narrower than s, which reads source bytes from further apart.
        const int mode = n % 5;
        auto [sl, sr] = RandomSpan(rng, c.SrcW, 3, mode == 1 ? 3 : c.SrcW + 4);
        auto [dl, dr] = RandomSpan(rng, c.DstW, 10, mode == 2 ? 250 : c.DstW + 20);
        auto [st, sb] = RandomSpan(rng, c.SrcH, 2, c.SrcH + 2);
        auto [dt, db] = RandomSpan(rng, c.DstH, 2, c.DstH + 3);
        if (mode == 3)
            dr = dl + (sr - sl);
        if (mode == 4)
            dr = dl + std::max(1, (sr - sl) * pick(38, 100) / 100);
        c.S = {sl, st, sr, sb};
        c.D = {dl, dt, dr, db};
        c.MirrorX = pick(0, 1);
        c.MirrorY = pick(0, 1);
        if (pick(0, 3) == 0) {
            for (int k = pick(1, 4); k > 0; --k) {
                auto [cl, cr] = RandomSpan(rng, c.DstW, 3, c.DstW);
                auto [ct, cb] = RandomSpan(rng, c.DstH, 1, c.DstH);
                c.Clip.push_back({cl, ct, cr, cb});
            }
        }
        if (!Check(c, rng))
            ++failures;
    }
}

TEST(StretchCopyTest, LongRowsAndExtremeScales) {
    // Rows far wider than any fixed buffer, a single column smeared over a row, a row shrunk by
    // about half or squeezed into a few pixels, both directions, reading the last source row.
    const TCase cases[] = {
        Shape(3000, 6, 10000, 6, {0, 0, 10000, 6}, {0, 0, 3000, 6}),
        Shape(3000, 6, 10000, 6, {-7, 0, 10003, 6}, {1, 0, 2999, 6}, true, true),
        Shape(12000, 5, 9000, 7, {0, 0, 9000, 7}, {0, 0, 12000, 5}, true),
        Shape(40, 9, 1931, 6, {0, 0, 1931, 6}, {39, 3, 40, 9}),
        Shape(40, 9, 1931, 6, {5, 0, 1931, 6}, {0, 3, 2, 9}, true),
        Shape(1931, 6, 100, 6, {3, 0, 8, 6}, {0, 0, 1931, 6}),
        Shape(1931, 6, 100, 6, {0, 0, 100, 6}, {0, 0, 1931, 6}, true),
        Shape(1920, 6, 1920, 6, {0, 0, 1920, 6}, {96, 0, 192, 6}),
        Shape(1920, 6, 1920, 6, {960, 0, 1920, 6}, {0, 0, 1920, 6}, true, false, {{0, 1, 1000, 6}}),
        Shape(1920, 6, 1920, 6, {0, 0, 1000, 6}, {0, 0, 1920, 6}),
        Shape(1920, 6, 1920, 6, {0, 0, 790, 6}, {0, 0, 1920, 6}),
        Shape(1920, 6, 1920, 6, {1, 0, 999, 6}, {1, 0, 1919, 6}, true),
        Shape(1920, 6, 1920, 6, {-960, 0, 1920, 6}, {0, 0, 1920, 6}, false, false,
              {{3, 0, 29, 6}, {31, 0, 1917, 6}}),
    };
    std::mt19937 rng(7);
    for (const TCase& c : cases)
        Check(c, rng);
}
