#include "picture/ComposeFrame.h"

#include "gfx/Bands.h"
#include "gfx/CopySpan.h"
#include "gfx/Draw.h"
#include "gfx/Simd.h"
#include "picture/MirrorCopy.h"

#include <algorithm>
#include <cstring>

namespace pic {

namespace {

// Frames start from whole-bitmap copies; the bitmaps are contiguous, so one memcpy does it.
void CopyWhole(gfx::Bitmap& dst, const gfx::Bitmap& src) {
    if (dst.Width() == src.Width() && dst.Height() == src.Height())
        std::memcpy(dst.Bits(), src.Bits(), src.ByteSize());
    else
        gfx::DrawBitmap(dst, 0, 0, src);
}

// Rows top..bottom of src into dst (same size): one block, as rows have no padding.
void CopyRows(gfx::Bitmap& dst, const gfx::Bitmap& src, int top, int bottom) {
    if (bottom > top)
        std::memcpy(dst.ScanLine(top), src.ScanLine(top), size_t(bottom - top) * src.Stride());
}

// The old content everywhere but inside r, which the caller overwrites completely.
void CopyOldAround(gfx::Bitmap& screen, const gfx::Bitmap& old, const gfx::Rect& r) {
    CopyRows(screen, old, 0, r.Top);
    size_t left = size_t(r.Left) * gfx::BytesPerPixel, right = size_t(r.Right) * gfx::BytesPerPixel,
           row = old.Stride();
    for (int y = r.Top; y < r.Bottom; ++y) {
        std::memcpy(screen.ScanLine(y), old.ScanLine(y), left);
        std::memcpy(screen.ScanLine(y) + right, old.ScanLine(y) + right, row - right);
    }
    CopyRows(screen, old, r.Bottom, old.Height());
}

// The old content outside the region and, when given, the new picture inside it, in one pass
// over the frame instead of a whole copy followed by the region's part. Bands cut into many
// narrow spans take the old row whole first: two calls per span would cost more than the
// bytes. Without a picture the inside is left for the caller to cover.
void ComposeThroughRegion(gfx::Bitmap& screen, const gfx::Bitmap& old, const gfx::Bitmap* picture,
                          const gfx::Region& rgn) {
    const int w = screen.Width(), h = screen.Height();
    int done = 0; // rows above this are composed
    for (const gfx::TBand& band : gfx::ForEachBand(rgn.Rects(), 0, h)) {
        CopyRows(screen, old, done, band.Top);
        const bool narrow = band.Rects.size() > 8;
        for (int y = band.Top; y < band.Bottom; ++y) {
            uint8_t* out = screen.ScanLine(y);
            const uint8_t* from = old.ScanLine(y);
            const uint8_t* in = picture ? picture->ScanLine(y) : nullptr;
            if (narrow)
                std::memcpy(out, from, screen.Stride());
            int x = 0;
            for (const gfx::Rect& r : band.Rects) {
                const int left = std::clamp(r.Left, 0, w);
                const int right = std::clamp(r.Right, 0, w);
                if (right <= left)
                    continue;
                if (!narrow && left > x)
                    gfx::CopySpan(out + size_t(x) * gfx::BytesPerPixel,
                                  from + size_t(x) * gfx::BytesPerPixel,
                                  size_t(left - x) * gfx::BytesPerPixel);
                if (in)
                    gfx::CopySpan(out + size_t(left) * gfx::BytesPerPixel,
                                  in + size_t(left) * gfx::BytesPerPixel,
                                  size_t(right - left) * gfx::BytesPerPixel);
                x = right;
            }
            if (!narrow && x < w)
                gfx::CopySpan(out + size_t(x) * gfx::BytesPerPixel,
                              from + size_t(x) * gfx::BytesPerPixel,
                              size_t(w - x) * gfx::BytesPerPixel);
        }
        done = band.Bottom;
    }
    CopyRows(screen, old, done, h);
}

// A piece writes every pixel of its D inside the frame when it has a source to draw from, so
// the old content is only needed beside the pieces (at progress 0 the last piece is not drawn).
void CopyOldBesidePieces(gfx::Bitmap& screen, const gfx::Bitmap& old, const gfx::Bitmap& picture,
                         TEffectScratch& scratch, std::span<const TPiece> pieces, bool lastDrawn) {
    std::vector<gfx::Rect>& covered = scratch.Rects;
    covered.clear();
    for (size_t i = 0; i < pieces.size() - (lastDrawn ? 0 : 1); ++i) {
        gfx::Rect d = pieces[i].D.Intersect(old.Bounds());
        if (!d.IsEmpty() && !pieces[i].S.Intersect(picture.Bounds()).IsEmpty())
            covered.push_back(d);
    }
    if (covered.empty()) {
        CopyWhole(screen, old);
    } else if (covered.size() == 1) {
        CopyOldAround(screen, old, covered[0]);
    } else {
        scratch.Tmp.SetRects(covered);
        ComposeThroughRegion(screen, old, nullptr, scratch.Tmp);
    }
}

void DrawPiece(gfx::Bitmap& dst, const gfx::Bitmap& src, const TPiece& piece,
               TEffectScratch& scratch) {
    if (piece.MirrorX || piece.MirrorY)
        MirrorCopy(dst, piece.D, src, piece.S, piece.MirrorX, piece.MirrorY, &scratch.Stretch);
    else
        gfx::StretchCopy(dst, piece.D, src, piece.S, nullptr, false, false, &scratch.Stretch);
}

// The whole frame changed.
TFrameResult WholeFrame(const TFrameVars& v, TEffectScratch& scratch) {
    scratch.Changed.assign(1, gfx::Rect{0, 0, v.W, v.H});
    return {scratch.Changed, false};
}

// The pieces of the frame; the last is the frame's own piece (the whole frame when the effect
// lists none).
std::span<const TPiece> FramePieces(const TEffect& effect, const TFrameVars& v,
                                    TEffectScratch& scratch) {
    std::vector<TPiece>& pieces = scratch.Pieces;
    pieces.clear();
    effect.Pieces(v, pieces);
    if (pieces.empty())
        pieces.push_back({{0, 0, v.W, v.H}, {0, 0, v.W, v.H}});
    scratch.Changed.clear();
    for (const TPiece& p : pieces)
        scratch.Changed.push_back(p.D);
    return pieces;
}

} // namespace

bool DirectCompositionDisabled() {
    static const bool disabled = gfx::DisabledByEnvironment("direct");
    return disabled;
}

bool CanComposeDirect(const TEffect& effect, const gfx::Bitmap& old, const gfx::Bitmap& screen,
                      const TComposeOptions& options) {
    return !options.ForcePlain && !options.BeforeEffect && effect.Kind != TEffectKind::None &&
           screen.Width() == old.Width() && screen.Height() == old.Height() &&
           !DirectCompositionDisabled();
}

TFrameResult ComposePlain(const TEffect& effect, const TFrameVars& v, const gfx::Bitmap& old,
                          const gfx::Bitmap& picture, gfx::Bitmap& screen, TEffectScratch& scratch,
                          const TComposeOptions& options) {
    const int progress = v.P;
    CopyWhole(screen, old);
    if (options.BeforeEffect)
        options.BeforeEffect(screen);
    TFrameResult result;
    switch (effect.Kind) {
    case TEffectKind::None:
        scratch.Changed.clear();
        return {scratch.Changed, false};
    case TEffectKind::Cut:
        result = WholeFrame(v, scratch);
        if (options.CustomCut) {
            options.CustomCut(screen);
        } else {
            CopyWhole(screen, picture);
            result.Complete = true;
        }
        break;
    case TEffectKind::Pieces: {
        const std::span<const TPiece> pieces = FramePieces(effect, v, scratch);
        result.Changed = scratch.Changed;
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
            DrawPiece(screen, picture, pieces[i], scratch);
        if (progress != 0 && progress != 100)
            DrawPiece(screen, picture, pieces.back(), scratch);
        break;
    }
    case TEffectKind::Region:
        effect.Region(v, scratch.Frame, scratch);
        result = WholeFrame(v, scratch);
        if (progress != 0 && progress != 100)
            gfx::CopyThroughRegion(screen, picture, scratch.Frame);
        break;
    case TEffectKind::Pixels:
        effect.Pixels(v, picture, screen);
        result = WholeFrame(v, scratch);
        break;
    }
    if (progress == 100)
        CopyWhole(screen, picture);
    return result;
}

TFrameResult ComposeDirect(const TEffect& effect, const TFrameVars& v, const gfx::Bitmap& old,
                           const gfx::Bitmap& picture, gfx::Bitmap& screen, TEffectScratch& scratch,
                           const TComposeOptions& options) {
    const int progress = v.P;
    TFrameResult result;
    switch (effect.Kind) {
    case TEffectKind::None:
        CopyWhole(screen, old);
        scratch.Changed.clear();
        return {scratch.Changed, false};
    case TEffectKind::Cut:
        result = WholeFrame(v, scratch);
        if (options.CustomCut) {
            CopyWhole(screen, old);
            options.CustomCut(screen);
        } else {
            CopyWhole(screen, picture);
            result.Complete = true;
        }
        break;
    case TEffectKind::Pieces: {
        const std::span<const TPiece> pieces = FramePieces(effect, v, scratch);
        result.Changed = scratch.Changed;
        // At 100 the whole picture follows, so the pieces need not be drawn.
        if (progress != 100) {
            CopyOldBesidePieces(screen, old, picture, scratch, pieces, progress != 0);
            for (size_t i = 0; i + 1 < pieces.size(); ++i)
                DrawPiece(screen, picture, pieces[i], scratch);
            if (progress != 0)
                DrawPiece(screen, picture, pieces.back(), scratch);
        }
        break;
    }
    case TEffectKind::Region:
        effect.Region(v, scratch.Frame, scratch);
        result = WholeFrame(v, scratch);
        if (progress == 0)
            CopyWhole(screen, old);
        else if (progress != 100)
            ComposeThroughRegion(screen, old, &picture, scratch.Frame);
        break;
    case TEffectKind::Pixels:
        result = WholeFrame(v, scratch);
        // At 100 a picture covering the frame follows, so the pixels need not be drawn.
        if (progress == 100 && picture.Width() == screen.Width() &&
            picture.Height() == screen.Height())
            break;
        if (effect.PixelsFrom) {
            effect.PixelsFrom(v, old, picture, screen);
        } else {
            CopyWhole(screen, old);
            effect.Pixels(v, picture, screen);
        }
        break;
    }
    if (progress == 100)
        CopyWhole(screen, picture);
    return result;
}

TFrameResult ComposeFrame(const TEffect& effect, const TFrameVars& v, const gfx::Bitmap& old,
                          const gfx::Bitmap& picture, gfx::Bitmap& screen, TEffectScratch& scratch,
                          const TComposeOptions& options) {
    if (CanComposeDirect(effect, old, screen, options))
        return ComposeDirect(effect, v, old, picture, screen, scratch, options);
    return ComposePlain(effect, v, old, picture, screen, scratch, options);
}

} // namespace pic
