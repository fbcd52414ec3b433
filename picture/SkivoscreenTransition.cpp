// The transition run loop of the picture control: starting, pacing (animation thread or a
// message-pumping loop), composing each frame through the effect table, stopping and ending.

#include "picture/AnimateThread.h"
#include "picture/MirrorCopy.h"
#include "picture/Skivoscreen.h"

#include "gfx/Draw.h"
#include "platform/MainThread.h"
#include "platform/Tick.h"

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
    int w = FPicture.Width(), h = FPicture.Height();
    ScreenBitmap.Resize(w, h, Color);
    UpdatePictureRect();

    // The old content is what the screen shows where the new picture goes, so the last
    // composed image has to be current first.
    ComposeDirty();
    auto old = std::make_unique<gfx::Bitmap>(w, h);
    if (!FStretch) {
        // Unscaled: a plain copy; whatever lies beyond the client area is never seen.
        old->Fill(Color);
        gfx::DrawBitmap(*old, -PictureRect.Left, -PictureRect.Top, PaintBuffer);
    } else if (PaintBuffer.Empty()) {
        old->Fill(Color);
    } else {
        gfx::Rect s = FStretchFine ? FitRect(PictureRect, ClientRect()) : ClientRect();
        old->Fill(Color);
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
    CopyWhole(ScreenBitmap, *FOldBitmap);
    if (OnBeforeNewFrame)
        OnBeforeNewFrame(this, picture, ScreenBitmap);

    int progress = FProgress;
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
        if (!pieces.empty()) {
            for (size_t i = 0; i + 1 < pieces.size(); ++i) {
                DrawPiece(ScreenBitmap, picture, pieces[i]);
                InvalidatePictureArea(pieces[i].D);
            }
            last = pieces.back();
        }
        break;
    }
    case TEffectKind::Region:
        effect.Region(v, FFrameRegion, FScratch);
        regionBuilt = true;
        break;
    case TEffectKind::Pixels:
        effect.Pixels(v, picture, ScreenBitmap);
        break;
    case TEffectKind::None:
        break;
    }

    if (progress == 100) {
        CopyWhole(ScreenBitmap, picture);
    } else if (progress != 0) {
        if (regionBuilt)
            gfx::CopyThroughRegion(ScreenBitmap, picture, FFrameRegion);
        else if (effect.Kind == TEffectKind::Pieces)
            DrawPiece(ScreenBitmap, picture, last);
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
