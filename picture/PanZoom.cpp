#include "picture/PanZoom.h"

#include "base/Verify.h"
#include "gfx/Simd.h"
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

// One output row from two rows resampled across, weighted fy / 256 toward the lower one. High
// halves of 16-bit products keep the loop in 16-bit lanes; with fy = 0 the row is exact.
void Down(uint8_t* __restrict d, const uint16_t* __restrict a, const uint16_t* __restrict b,
          uint32_t fy, size_t n) {
    if (fy == 0) {
        for (size_t k = 0; k < n; ++k)
            d[k] = uint8_t((a[k] + 128u) >> 8);
        return;
    }
    const uint16_t wa = uint16_t((256 - fy) << 8), wb = uint16_t(fy << 8);
    for (size_t k = 0; k < n; ++k) {
        const uint16_t sum =
            uint16_t(uint16_t((uint32_t(a[k]) * wa) >> 16) + uint16_t((uint32_t(b[k]) * wb) >> 16));
        d[k] = uint8_t((sum + 128u) >> 8);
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
    const int aw = a.Width(), ah = a.Height();
    progress = std::clamp(progress, 0.0, 1.0);
    const double zoom = 1.0 + (std::max(motion.EndZoom, 1.0) - 1.0) * progress;
    const double vw = aw / zoom, vh = ah / zoom;
    const double ox = a.Left + (aw - vw) * std::clamp(motion.TargetX, 0.0, 1.0);
    const double oy = a.Top + (ah - vh) * std::clamp(motion.TargetY, 0.0, 1.0);

    const size_t need = size_t(aw) + size_t(ah);
    if (scratch.X0.size() < need) {
        scratch.X0.resize(need);
        scratch.FX.resize(need);
    }
    MakeTable(aw, ox, vw, a.Left, a.Right, scratch.X0, scratch.FX, 0);
    MakeTable(ah, oy, vh, a.Top, a.Bottom, scratch.X0, scratch.FX, size_t(aw));
    const int32_t* xs = scratch.X0.data();
    const uint16_t* fxs = scratch.FX.data();
    const int32_t* ys = xs + aw;
    const uint16_t* fys = fxs + aw;
    if (scratch.Left.size() < size_t(aw)) {
        scratch.Left.resize(size_t(aw));
        scratch.Right.resize(size_t(aw));
    }
    for (int i = 0; i < aw; ++i) {
        scratch.Left[size_t(i)] = uint32_t(xs[i]) * 3;
        scratch.Right[size_t(i)] = uint32_t(std::min(xs[i] + 1, a.Right - 1)) * 3;
    }
    const size_t rowLen = size_t(aw) * 3;
    for (auto& r : scratch.Rows)
        if (r.size() < rowLen + 1) // one lane beyond for the four-lane stores
            r.resize(rowLen + 1);

    // Across first, once per source row: the view is enlarged, so neighbouring output rows
    // mostly share their source rows and each is resampled only once.
    const uint32_t* lefts = scratch.Left.data();
    const uint32_t* rights = scratch.Right.data();
    // Columns whose right-hand pixel is not the last of the row may read four bytes at once
    // (the fourth belongs to the next pixel and is weighted out).
    int wide = aw;
    while (wide > 0 && rights[wide - 1] / 3 + 1 >= uint32_t(still.Width()))
        --wide;
    int blocks = 0;
#ifdef PIC_PANZOOM_SSSE3
    if (gfx::UseSsse3()) {
        const size_t rowBytes = size_t(still.Width()) * 3;
        const size_t most = size_t(aw / 4);
        if (scratch.BlockBase.size() < most) {
            scratch.BlockBase.resize(most);
            scratch.BlockMask.resize(most * 32);
            scratch.BlockWeight.resize(most * 32);
        }
        for (size_t b = 0; b < most; ++b) {
            const uint32_t base = lefts[b * 4];
            if (base + 16 > rowBytes || rights[b * 4 + 3] + 2 - base >= 16)
                break;
            scratch.BlockBase[b] = base;
            uint8_t* m = scratch.BlockMask.data() + b * 32;
            uint16_t* w = scratch.BlockWeight.data() + b * 32;
            for (int j = 0; j < 16; ++j) {
                const size_t col = b * 4 + size_t(j / 3);
                const bool used = j < 12;
                m[j] = used ? uint8_t(lefts[col] - base + uint32_t(j % 3)) : 0x80;
                m[16 + j] = used ? uint8_t(rights[col] - base + uint32_t(j % 3)) : 0x80;
                const uint16_t f = used ? fxs[col] : 0;
                // Lanes 0-7 of each half, then lanes 8-15: wa, wb, wa, wb.
                w[(j / 8) * 16 + j % 8] = uint16_t(256 - f);
                w[(j / 8) * 16 + 8 + j % 8] = f;
            }
            blocks = int(b) + 1;
        }
    }
#endif
    auto across = [&](int y, uint16_t* __restrict dst) {
        const uint8_t* src = still.ScanLine(y);
        int i = 0;
#ifdef PIC_PANZOOM_SSSE3
        if (blocks > 0) {
            ssse3::PanZoomAcross(src, dst, blocks, scratch.BlockBase.data(),
                                 scratch.BlockMask.data(), scratch.BlockWeight.data());
            i = blocks * 4;
        }
#endif
        for (; i < wide; ++i) {
            uint32_t l, r;
            std::memcpy(&l, src + lefts[i], 4);
            std::memcpy(&r, src + rights[i], 4);
            const uint64_t f = fxs[i];
            // Three channels in 16-bit lanes: 255 * 256 at most, so no lane carries into the next.
            const uint64_t sum = Spread(l) * (256 - f) + Spread(r) * f;
            std::memcpy(dst + size_t(i) * 3, &sum, 8); // the fourth lane is overwritten next
        }
        for (; i < aw; ++i) {
            const uint8_t* l = src + lefts[i];
            const uint8_t* r = src + rights[i];
            const int f = fxs[i];
            uint16_t* d = dst + size_t(i) * 3;
            d[0] = uint16_t((l[0] << 8) + (r[0] - l[0]) * f);
            d[1] = uint16_t((l[1] << 8) + (r[1] - l[1]) * f);
            d[2] = uint16_t((l[2] << 8) + (r[2] - l[2]) * f);
        }
    };
    uint16_t* row0 = scratch.Rows[0].data();
    uint16_t* row1 = scratch.Rows[1].data();
    int have0 = -1, have1 = -1;
    for (int j = 0; j < ah; ++j) {
        const int y0 = ys[j];
        const int y1 = std::min(y0 + 1, a.Bottom - 1);
        if (have0 != y0) {
            if (have1 == y0) {
                std::swap(row0, row1);
                std::swap(have0, have1);
            } else {
                across(y0, row0);
                have0 = y0;
            }
        }
        const uint32_t fy = fys[j];
        uint8_t* d = out.ScanLine(a.Top + j) + size_t(a.Left) * 3;
        if (fy == 0) {
            Down(d, row0, row0, 0, rowLen);
            continue;
        }
        if (have1 != y1) {
            across(y1, row1);
            have1 = y1;
        }
        Down(d, row0, row1, fy, rowLen);
    }
}

} // namespace pic
