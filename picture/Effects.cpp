#include "picture/Effects.h"

#include "gfx/Geometry.h"

#include <array>

namespace pic {

TFrameVars MakeFrameVars(int w, int h, int progress, int step) {
    TFrameVars v;
    v.W = w;
    v.H = h;
    v.P = progress;
    if (h > w) {
        v.Y = gfx::MulDiv(h, progress, 100);
        v.X = gfx::MulDiv(v.Y, w, h);
        v.N = gfx::MulDiv(h, step, 90);
    } else {
        v.X = gfx::MulDiv(w, progress, 100);
        v.Y = w == 0 ? 0 : gfx::MulDiv(v.X, h, w);
        v.N = gfx::MulDiv(w, step, 90);
    }
    return v;
}

namespace {

std::array<TEffect, 128> BuildTable() {
    std::array<TEffect, 128> t{};
    t[0].Kind = TEffectKind::Cut;
    for (int s = 1; s < 128; ++s) {
        if (PieceEffects[s])
            t[s] = {TEffectKind::Pieces, PieceEffects[s], nullptr, nullptr};
        else if (RegionEffects[s])
            t[s] = {TEffectKind::Region, nullptr, RegionEffects[s], nullptr};
        else if (PixelEffects[s])
            t[s] = {TEffectKind::Pixels, nullptr, nullptr, PixelEffects[s]};
    }
    return t;
}

} // namespace

const TEffect& Effect(int style) {
    static const std::array<TEffect, 128> table = BuildTable();
    static const TEffect none{};
    return style >= 0 && style < 128 ? table[size_t(style)] : none;
}

} // namespace pic
