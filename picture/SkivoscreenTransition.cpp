// The transition run loop of the picture control: starting, pacing (animation thread or a
// message-pumping loop), composing each frame through the effect table, stopping and ending.

#include "picture/AnimateThread.h"
#include "picture/MirrorCopy.h"
#include "picture/Skivoscreen.h"

#include "gfx/CopySpan.h"
#include "gfx/Draw.h"
#include "platform/MainThread.h"
#include "platform/Tick.h"

#include <algorithm>
#include <cstring>
#include <span>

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
    size_t left = size_t(r.Left) * 3, right = size_t(r.Right) * 3, row = old.Stride();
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
    const std::span<const gfx::Rect> rects = rgn.Rects();
    int done = 0; // rows above this are composed
    for (size_t first = 0; first < rects.size();) {
        size_t end = first + 1;
        while (end < rects.size() && rects[end].Top == rects[first].Top)
            ++end;
        const int top = std::max(rects[first].Top, done);
        const int bottom = std::min(rects[first].Bottom, h);
        if (top < bottom) {
            CopyRows(screen, old, done, top);
            const bool narrow = end - first > 8;
            for (int y = top; y < bottom; ++y) {
                uint8_t* out = screen.ScanLine(y);
                const uint8_t* from = old.ScanLine(y);
                const uint8_t* in = picture ? picture->ScanLine(y) : nullptr;
                if (narrow)
                    std::memcpy(out, from, screen.Stride());
                int x = 0;
                for (size_t i = first; i < end; ++i) {
                    const int left = std::clamp(rects[i].Left, 0, w);
                    const int right = std::clamp(rects[i].Right, 0, w);
                    if (right <= left)
                        continue;
                    if (!narrow && left > x)
                        gfx::CopySpan(out + size_t(x) * 3, from + size_t(x) * 3,
                                      size_t(left - x) * 3);
                    if (in)
                        gfx::CopySpan(out + size_t(left) * 3, in + size_t(left) * 3,
                                      size_t(right - left) * 3);
                    x = right;
                }
                if (!narrow && x < w)
                    gfx::CopySpan(out + size_t(x) * 3, from + size_t(x) * 3, size_t(w - x) * 3);
            }
            done = bottom;
        }
        first = end;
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

void DrawPiece(gfx::Bitmap& dst, const gfx::Bitmap& src, const TPiece& piece) {
    if (piece.MirrorX || piece.MirrorY)
        MirrorCopy(dst, piece.D, src, piece.S, piece.MirrorX, piece.MirrorY);
    else
        gfx::StretchCopy(dst, piece.D, src, piece.S);
}

// How long the main thread waits for a message before looking at the thread again; the end
// notification wakes it earlier.
constexpr int ThreadWaitMs = 20;

} // namespace

void TCustomSkivoscreen::StartTransition() {
    if (FRunning || !FPicture.HasGraphic())
        return;
    FRunning = true;
    try {
        PrepareTransition();
        if (!FManual)
            RunTransition();
    } catch (...) {
        FPictureBitmap.reset();
        FOldBitmap.reset();
        FRunning = false;
        throw;
    }
}

void TCustomSkivoscreen::PrepareTransition() {
    // The old content is what the screen shows where the new picture goes: without a window
    // the last image may not have been composed yet, and that has to happen before the frame
    // changes size and place.
    ComposeDirty();
    int w = FPicture.Width(), h = FPicture.Height();
    ScreenBitmap.Resize(w, h, Color);
    UpdatePictureRect();
    // Whatever lies beyond the client area is never seen; it keeps the colour.
    auto old = std::make_unique<gfx::Bitmap>(w, h, Color);
    if (!FStretch) {
        gfx::DrawBitmap(*old, -PictureRect.Left, -PictureRect.Top, PaintBuffer);
    } else {
        gfx::Rect s = FStretchFine ? FitRect(PictureRect, ClientRect()) : ClientRect();
        gfx::StretchCopy(*old, old->Bounds(), PaintBuffer, s);
    }
    FOldBitmap = std::move(old);
    FPictureBitmap = std::make_unique<gfx::Bitmap>(FPicture.Bitmap());

    SetProgress(Reverse ? 100 : 0);
}

void TCustomSkivoscreen::SetProgress(unsigned value) {
    if (value > 100)
        value = 100;
    if (!FRunning || value == FProgress)
        return;
    if (value < FProgress && !FPainting) {
        // Less progress can cover less than the frame before, so everything is redrawn.
        const gfx::Bitmap* frame = FPictureBitmap ? FPictureBitmap.get() : &ScreenBitmap;
        InvalidatePictureArea({0, 0, frame->Width(), frame->Height()});
    }
    FProgress = uint8_t(value);
    RenderFrame();
    if (OnProgress && !Destroying())
        OnProgress(this);
}

unsigned TCustomSkivoscreen::NextProgress() const {
    unsigned progress = FProgress, step = FStep;
    if (Reverse)
        return progress < step ? 0 : progress - step;
    return progress + step;
}

bool TCustomSkivoscreen::TransitionDone() const {
    return Reverse ? FProgress == 0 : FProgress == 100;
}

void TCustomSkivoscreen::RenderFrame() {
    if (!FOldBitmap || !FPictureBitmap)
        return;
    gfx::Bitmap& picture = *FPictureBitmap;
    const gfx::Bitmap& old = *FOldBitmap;
    const int progress = FProgress;
    // When nobody looks at the frame between the old content and the effect, the old content
    // is only copied where the effect leaves it showing: most frames then write each pixel
    // once instead of twice. The result is the same frame.
    const bool direct = !OnBeforeNewFrame && Style <= 127 && ScreenBitmap.Width() == old.Width() &&
                        ScreenBitmap.Height() == old.Height();
    if (!direct) {
        CopyWhole(ScreenBitmap, old);
        if (OnBeforeNewFrame)
            OnBeforeNewFrame(this, picture, ScreenBitmap);
    }

    TFrameVars v = MakeFrameVars(picture.Width(), picture.Height(), progress, FStep);
    TPiece last{{0, 0, v.W, v.H}, {0, 0, v.W, v.H}};
    if (Style > 127)
        return;

    const TEffect& effect = Effect(Style);
    bool regionBuilt = false;
    bool cut = false;
    switch (effect.Kind) {
    case TEffectKind::Cut:
        if (OnCustomDraw) {
            if (direct)
                CopyWhole(ScreenBitmap, old);
            OnCustomDraw(this, picture, ScreenBitmap);
        } else {
            CopyWhole(ScreenBitmap, picture);
            cut = true;
        }
        break;
    case TEffectKind::Pieces: {
        std::vector<TPiece>& pieces = FScratch.Pieces;
        pieces.clear();
        effect.Pieces(v, pieces);
        if (!pieces.empty())
            last = pieces.back();
        if (direct && progress != 100)
            CopyOldBesidePieces(ScreenBitmap, old, picture, FScratch,
                                pieces.empty() ? std::span<const TPiece>(&last, 1)
                                               : std::span<const TPiece>(pieces),
                                progress != 0);
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            // At 100 the whole picture follows, so only the invalidation matters.
            if (!(direct && progress == 100))
                DrawPiece(ScreenBitmap, picture, pieces[i]);
            InvalidatePictureArea(pieces[i].D);
        }
        break;
    }
    case TEffectKind::Region:
        effect.Region(v, FFrameRegion, FScratch);
        regionBuilt = true;
        if (direct && progress == 0)
            CopyWhole(ScreenBitmap, old);
        break;
    case TEffectKind::Pixels:
        if (direct)
            CopyWhole(ScreenBitmap, old);
        effect.Pixels(v, picture, ScreenBitmap);
        break;
    case TEffectKind::None:
        if (direct)
            CopyWhole(ScreenBitmap, old);
        break;
    }

    if (progress == 100) {
        CopyWhole(ScreenBitmap, picture);
    } else if (progress != 0) {
        if (regionBuilt) {
            if (direct)
                ComposeThroughRegion(ScreenBitmap, old, &picture, FFrameRegion);
            else
                gfx::CopyThroughRegion(ScreenBitmap, picture, FFrameRegion);
        } else if (effect.Kind == TEffectKind::Pieces) {
            DrawPiece(ScreenBitmap, picture, last);
        }
    }

    InvalidatePictureArea(last.D);
    if (OnAfterNewFrame)
        OnAfterNewFrame(this, picture, ScreenBitmap);
    if (!FPainting)
        Update();
    // A plain cut is complete after its one frame, whichever way the run goes.
    if (cut)
        FProgress = Reverse ? 0 : 100;
}

void TCustomSkivoscreen::RunTransition() {
    if (Threaded) {
        if (FAnimateThread) {
            // Manual went on and off again before the thread noticed: it just carries on.
            if (FAnimateThread->KeepsRunning())
                return;
            // It is leaving but has not ended yet (it no longer waits for a frame, so waiting
            // for it cannot deadlock): it ends quietly and a fresh one takes over.
            FAnimateThread->Supersede();
            while (FAnimateThread)
                platform::WaitForMessages(ThreadWaitMs);
        }
        FAnimateThread = std::make_unique<TAnimateThread>(this);
        return;
    }
    bool done = false;
    do {
        uint32_t t0 = platform::GetTickCount();
        SetProgress(NextProgress());
        done = TransitionDone();
        if (!done) {
            do {
                platform::ProcessMessages();
            } while (!(platform::GetTickCount() - t0 > Delay) && FRunning && !FManual &&
                     !FStopping);
        }
    } while (!done && FRunning && !FManual && !FStopping);
    // Someone may have stopped the run from an event of its last frame; it has ended then.
    if (done && FRunning)
        TransitionFinished();
}

void TCustomSkivoscreen::TransitionFinished() {
    FAnimateThread.reset();
    if (!FStopping && FManual)
        return;
    FRunning = false;
    FPictureBitmap.reset();
    FOldBitmap.reset();
    if (OnComplete && !Destroying() && !FStopping)
        OnComplete(this);
}

void TCustomSkivoscreen::StopTransition() {
    if (!FRunning || FStopping)
        return;
    FStopping = true;
    try {
        if (FAnimateThread) {
            // The thread's pending frame and its end notification run here on the main
            // thread; the notification clears FAnimateThread.
            FAnimateThread->Terminate();
            while (FAnimateThread)
                platform::WaitForMessages(ThreadWaitMs);
        } else {
            TransitionFinished();
        }
    } catch (...) {
        FStopping = false;
        throw;
    }
    FStopping = false;
}

void TCustomSkivoscreen::ShutdownTransition() {
    if (!FAnimateThread)
        return;
    FAnimateThread->Terminate();
    while (FAnimateThread) {
        try {
            platform::WaitForMessages(ThreadWaitMs);
        } catch (...) {
            // Other queued work failing must not leave the thread running past the control.
        }
    }
}

void TCustomSkivoscreen::SetManual(bool v) {
    if (v == FManual)
        return;
    FManual = v;
    if (!FRunning) {
        FProgress = Reverse ? 100 : 0;
        return;
    }
    if (!v) {
        try {
            RunTransition();
        } catch (...) {
            // Resuming fails like starting does: the work bitmaps go and the run ends.
            if (!FAnimateThread) {
                FPictureBitmap.reset();
                FOldBitmap.reset();
                FRunning = false;
            }
            throw;
        }
    }
}

} // namespace pic
