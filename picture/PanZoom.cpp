#include "picture/PanZoom.h"

#include "base/Verify.h"
#include "gfx/Bands.h"
#include "gfx/Simd.h"
#include "picture/PanZoomAvx2.h"
#include "picture/PanZoomSsse3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pic {

TPanZoom PanZoomTowardCorner(uint32_t seed, double endZoom) {
    TPanZoom m;
    m.EndZoom = endZoom;
    m.TargetX = (seed & 1) ? 1.0 : 0.0;
    m.TargetY = (seed & 2) ? 1.0 : 0.0;
    return m;
}

namespace {

// Source positions in 16.16 fixed point for n output pixels of a view starting at origin and
// span wide inside [lo, hi); the sample pair never leaves [lo, hi).
void MakeTable(int n, double origin, double span, int lo, int hi, std::vector<int32_t>& idx,
               std::vector<uint16_t>& frac, size_t at) {
    const double step = span / n;
    for (int i = 0; i < n; ++i) {
        double s = origin + (i + 0.5) * step - 0.5;
        s = std::clamp(s, double(lo), double(hi - 1));
        int64_t fixed = std::llround(s * 65536.0);
        int32_t whole = int32_t(fixed >> 16);
        uint16_t f = uint16_t(fixed & 0xFFFF);
        if (whole >= hi - 1) {
            whole = hi - 1;
            f = 0;
        }
        idx[at + size_t(i)] = whole;
        frac[at + size_t(i)] = f >> 8; // 8 bits of weight are plenty for 8-bit channels
    }
}

// The three bytes of a pixel in 16-bit lanes.
inline uint64_t Spread(uint32_t v) {
    return (v & 0xFFu) | (uint64_t(v & 0xFF00u) << 8) | (uint64_t(v & 0xFF0000u) << 16);
}

// The part of the still in view at a moment of the motion, in pixels of the still.
struct TView {
    double X, Y, W, H;
};

TView ViewAt(const gfx::Rect& a, const TPanZoom& motion, double progress) {
    const int aw = a.Width(), ah = a.Height();
    progress = std::clamp(progress, 0.0, 1.0);
    const double zoom = 1.0 + (std::max(motion.EndZoom, 1.0) - 1.0) * progress;
    const double vw = aw / zoom, vh = ah / zoom;
    return {a.Left + (aw - vw) * std::clamp(motion.TargetX, 0.0, 1.0),
            a.Top + (ah - vh) * std::clamp(motion.TargetY, 0.0, 1.0), vw, vh};
}

// How the frame's rows and columns sample the view: the source positions of the columns, then
// of the rows, in X0 and FX, and each column's two source pixels as byte offsets in a row.
void MakeSampling(const gfx::Rect& a, const TView& view, TPanZoomScratch& scratch) {
    const int aw = a.Width(), ah = a.Height();
    const size_t need = size_t(aw) + size_t(ah);
    if (scratch.X0.size() < need) {
        scratch.X0.resize(need);
        scratch.FX.resize(need);
    }
    MakeTable(aw, view.X, view.W, a.Left, a.Right, scratch.X0, scratch.FX, 0);
    MakeTable(ah, view.Y, view.H, a.Top, a.Bottom, scratch.X0, scratch.FX, size_t(aw));
    if (scratch.Left.size() < size_t(aw)) {
        scratch.Left.resize(size_t(aw));
        scratch.Right.resize(size_t(aw));
    }
    const int32_t* xs = scratch.X0.data();
    for (int i = 0; i < aw; ++i) {
        scratch.Left[size_t(i)] = uint32_t(xs[i]) * gfx::BytesPerPixel;
        scratch.Right[size_t(i)] = uint32_t(std::min(xs[i] + 1, a.Right - 1)) * gfx::BytesPerPixel;
    }
    const size_t rowLen = size_t(aw) * gfx::BytesPerPixel;
    for (auto& r : scratch.Rows)
        if (r.size() < rowLen + 1) // one lane beyond for the four-lane stores
            r.resize(rowLen + 1);
}

// How one source row is resampled across into the frame's columns: the leading blocks of eight
// channels by byte shuffles, columns up to Wide by four-byte reads (their right-hand pixel is
// not the last of the row, so the fourth byte, which belongs to the next pixel and is weighted
// out, is still inside it), the rest one byte at a time.
struct TAcross {
    const uint32_t* Lefts;
    const uint32_t* Rights;
    const uint16_t* Fx;
    int Columns, Wide;
    ssse3::TAcrossBlocks Blocks;
    bool Ssse3, Avx2;
    // Whether the frame's rows are written past the cache: a frame larger than the cache (a 4K
    // one, with its still beside it) is only pushed out again before the widening or the
    // screen reads it, while a smaller one is still there when they do.
    bool PastCache;
};

int FourByteColumns(const uint32_t* rights, int columns, int stillWidth) {
    int wide = columns;
    while (wide > 0 && rights[wide - 1] / gfx::BytesPerPixel + 1 >= uint32_t(stillWidth))
        --wide;
    return wide;
}

// The tables of the leading blocks whose source bytes fit one 16-byte load inside the row;
// returns how many there are.
int MakeBlocks(const uint32_t* lefts, const uint32_t* rights, const uint16_t* fxs, int columns,
               size_t rowBytes, TPanZoomScratch& scratch) {
    constexpr int n = ssse3::BlockChannels;
    const size_t most = size_t(columns) * gfx::BytesPerPixel / n;
    if (scratch.BlockBase.size() < most) {
        scratch.BlockBase.resize(most);
        scratch.BlockPairs.resize(most * 16);
        scratch.BlockLefts.resize(most * 16);
        scratch.BlockWeights.resize(most * 16);
    }
    for (size_t b = 0; b < most; ++b) {
        const uint32_t base = lefts[b * n / gfx::BytesPerPixel];
        if (base + 16 > rowBytes)
            return int(b);
        uint8_t* pairs = scratch.BlockPairs.data() + b * 16;
        uint8_t* lows = scratch.BlockLefts.data() + b * 16;
        uint8_t* weights = scratch.BlockWeights.data() + b * 16;
        for (int j = 0; j < n; ++j) {
            const size_t channel = b * n + size_t(j);
            const size_t col = channel / gfx::BytesPerPixel;
            const uint32_t c = uint32_t(channel % gfx::BytesPerPixel);
            const uint32_t l = lefts[col] + c - base, r = rights[col] + c - base;
            if (r >= 16)
                return int(b);
            pairs[2 * j] = uint8_t(l);
            pairs[2 * j + 1] = uint8_t(r);
            lows[2 * j] = uint8_t(l);
            lows[2 * j + 1] = 0x80; // a zero high byte
            weights[2 * j] = uint8_t(255 - fxs[col]);
            weights[2 * j + 1] = uint8_t(fxs[col]);
        }
        scratch.BlockBase[b] = base;
    }
    return int(most);
}

TAcross PlanAcross(const gfx::Bitmap& still, int columns, TPanZoomScratch& scratch) {
    TAcross plan{scratch.Left.data(),
                 scratch.Right.data(),
                 scratch.FX.data(),
                 columns,
                 0,
                 {nullptr, nullptr, nullptr, nullptr, 0},
                 false,
                 false,
                 false};
    plan.Wide = FourByteColumns(plan.Rights, columns, still.Width());
#ifdef PIC_PANZOOM_SSSE3
    plan.Avx2 = gfx::UseAvx2();
    plan.Ssse3 = gfx::UseSsse3();
    if (plan.Ssse3 || plan.Avx2) {
        plan.Blocks.Count = MakeBlocks(plan.Lefts, plan.Rights, plan.Fx, columns,
                                       size_t(still.Width()) * gfx::BytesPerPixel, scratch);
        plan.Blocks.Bases = scratch.BlockBase.data();
        plan.Blocks.Pairs = scratch.BlockPairs.data();
        plan.Blocks.Lefts = scratch.BlockLefts.data();
        plan.Blocks.Weights = scratch.BlockWeights.data();
    }
#endif
    return plan;
}

// One source row resampled across, three 8.8 channels per column; next is the row likely to
// come after it, or null.
void Across(const TAcross& plan, const uint8_t* src, const uint8_t* next,
            uint16_t* __restrict dst) {
    const uint32_t* lefts = plan.Lefts;
    const uint32_t* rights = plan.Rights;
    const uint16_t* fxs = plan.Fx;
    int i = 0;
#ifdef PIC_PANZOOM_SSSE3
    if (plan.Blocks.Count > 0) {
        int done = 0;
        if (plan.Avx2)
            done = avx2::PanZoomAcross(src, next, dst, plan.Blocks);
        if (done < plan.Blocks.Count && plan.Ssse3) {
            ssse3::TAcrossBlocks rest = plan.Blocks;
            rest.Bases += done;
            rest.Pairs += size_t(done) * 16;
            rest.Lefts += size_t(done) * 16;
            rest.Weights += size_t(done) * 16;
            rest.Count -= done;
            ssse3::PanZoomAcross(src, next, dst + size_t(done) * ssse3::BlockChannels, rest);
            done = plan.Blocks.Count;
        }
        // A block may end inside a column: that column is drawn again whole, to the same values.
        i = done * ssse3::BlockChannels / gfx::BytesPerPixel;
    }
#else
    (void)next;
#endif
    for (; i < plan.Wide; ++i) {
        uint32_t l, r;
        std::memcpy(&l, src + lefts[i], 4);
        std::memcpy(&r, src + rights[i], 4);
        const uint64_t f = fxs[i];
        // Three channels in 16-bit lanes: 255 * 256 at most, so no lane carries into the next.
        const uint64_t sum = Spread(l) * (256 - f) + Spread(r) * f;
        // The fourth lane is overwritten next.
        std::memcpy(dst + size_t(i) * gfx::BytesPerPixel, &sum, 8);
    }
    for (; i < plan.Columns; ++i) {
        const uint8_t* l = src + lefts[i];
        const uint8_t* r = src + rights[i];
        const int f = fxs[i];
        uint16_t* d = dst + size_t(i) * gfx::BytesPerPixel;
        d[0] = uint16_t((l[0] << 8) + (r[0] - l[0]) * f);
        d[1] = uint16_t((l[1] << 8) + (r[1] - l[1]) * f);
        d[2] = uint16_t((l[2] << 8) + (r[2] - l[2]) * f);
    }
}

// One output row from two rows resampled across, weighted fy / 256 toward the lower one. High
// halves of 16-bit products keep the loop in 16-bit lanes; with fy = 0 the row is exact.
void Down(uint8_t* __restrict d, const uint16_t* __restrict a, const uint16_t* __restrict b,
          uint32_t fy, size_t n, const TAcross& plan) {
    size_t k = 0;
#ifdef PIC_PANZOOM_SSSE3
    if (plan.Avx2)
        k = avx2::PanZoomDown(d, a, b, fy, n, plan.PastCache);
#else
    (void)plan;
#endif
    if (fy == 0) {
        for (; k < n; ++k)
            d[k] = uint8_t((a[k] + 128u) >> 8);
        return;
    }
    const uint16_t wa = uint16_t((256 - fy) << 8), wb = uint16_t(fy << 8);
    for (; k < n; ++k) {
        const uint16_t sum =
            uint16_t(uint16_t((uint32_t(a[k]) * wa) >> 16) + uint16_t((uint32_t(b[k]) * wb) >> 16));
        d[k] = uint8_t((sum + 128u) >> 8);
    }
}

// The frame's rows first..last-1 inside a, each from its two source rows resampled across
// into row0 and row1. Across comes first, once per source row: the view is enlarged, so
// neighbouring output rows mostly share their source rows, and the two last resampled are kept.
void ResampleRows(const gfx::Bitmap& still, const gfx::Rect& a, const TAcross& plan,
                  gfx::Bitmap& out, const TPanZoomScratch& scratch, uint16_t* row0, uint16_t* row1,
                  int first, int last) {
    const int32_t* ys = scratch.X0.data() + a.Width();
    const uint16_t* fys = scratch.FX.data() + a.Width();
    const size_t rowLen = size_t(a.Width()) * gfx::BytesPerPixel;
    int have0 = -1, have1 = -1;
    auto below = [&](int y) { return y + 1 < a.Bottom ? still.ScanLine(y + 1) : nullptr; };
    for (int j = first; j < last; ++j) {
        const int y0 = ys[j];
        const int y1 = std::min(y0 + 1, a.Bottom - 1);
        if (have0 != y0) {
            if (have1 == y0) {
                std::swap(row0, row1);
                std::swap(have0, have1);
            } else {
                Across(plan, still.ScanLine(y0), below(y0), row0);
                have0 = y0;
            }
        }
        const uint32_t fy = fys[j];
        uint8_t* d = out.ScanLine(a.Top + j) + size_t(a.Left) * gfx::BytesPerPixel;
        if (fy == 0) {
            Down(d, row0, row0, 0, rowLen, plan);
            continue;
        }
        if (have1 != y1) {
            Across(plan, still.ScanLine(y1), below(y1), row1);
            have1 = y1;
        }
        Down(d, row0, row1, fy, rowLen, plan);
    }
}

} // namespace

void ComposePanZoom(const gfx::Bitmap& still, const gfx::Rect& area, const TPanZoom& motion,
                    double progress, gfx::Bitmap& out, TPanZoomScratch& scratch) {
    VERIFY(still.Width() == out.Width() && still.Height() == out.Height(),
           "motion frame the size of its still");
    const gfx::Rect a = area.Intersect(still.Bounds());
    if (a.IsEmpty())
        return;
    MakeSampling(a, ViewAt(a, motion, progress), scratch);
    TAcross plan = PlanAcross(still, a.Width(), scratch);
    plan.PastCache = int64_t(a.Width()) * a.Height() * gfx::BytesPerPixel >= (16 << 20);
    // Each row stands on its own; at 4K one thread alone cannot draw 60 frames a second.
    gfx::InTwoBands(a.Height(), int64_t(a.Width()) * a.Height(), [&](int first, int last) {
        const size_t pair = first == 0 ? 0 : 2;
        ResampleRows(still, a, plan, out, scratch, scratch.Rows[pair].data(),
                     scratch.Rows[pair + 1].data(), first, last);
    });
}

} // namespace pic
