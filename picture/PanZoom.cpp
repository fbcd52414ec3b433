#include "picture/PanZoom.h"

#include "base/Verify.h"

#include <algorithm>
#include <cmath>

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

    for (int j = 0; j < ah; ++j) {
        const int y0 = ys[j];
        const int y1 = std::min(y0 + 1, a.Bottom - 1);
        const uint32_t fy = fys[j], gy = 256 - fy;
        const uint8_t* r0 = still.ScanLine(y0);
        const uint8_t* r1 = still.ScanLine(y1);
        uint8_t* d = out.ScanLine(a.Top + j) + size_t(a.Left) * 3;
        for (int i = 0; i < aw; ++i) {
            const int x0 = xs[i];
            const int step = x0 + 1 < a.Right ? 3 : 0;
            const uint32_t fx = fxs[i], gx = 256 - fx;
            const uint8_t* p0 = r0 + size_t(x0) * 3;
            const uint8_t* p1 = r1 + size_t(x0) * 3;
            for (int c = 0; c < 3; ++c) {
                uint32_t top = p0[c] * gx + p0[c + step] * fx;
                uint32_t bottom = p1[c] * gx + p1[c + step] * fx;
                d[c] = uint8_t((top * gy + bottom * fy + 32768) >> 16);
            }
            d += 3;
        }
    }
}

} // namespace pic
