// The transition run loop of the picture control: starting, pacing (animation thread or a
// message-pumping loop), composing each frame through ComposeFrame, stopping and ending.

#include "picture/AnimateThread.h"
#include "picture/ComposeFrame.h"
#include "picture/Skivoscreen.h"

#include "base/Trace.h"
#include "base/Verify.h"
#include "gfx/Draw.h"
#include "platform/MainThread.h"
#include "platform/Tick.h"

#include <algorithm>
#include <string>

namespace pic {

namespace {

// How long the main thread waits for a message before looking at the thread again; the end
// notification wakes it earlier.
constexpr int ThreadWaitMs = 20;

} // namespace

void TCustomSkivoscreen::StartTransition() {
    VERIFY(platform::IsMainThread(), "transitions start on the main thread");
    if (FRunning || !FPicture.HasGraphic())
        return;
    if (base::TraceEnabled())
        base::Trace("effect", std::to_string(Style) + " " + Effect(Style).Name +
                                  (Reverse ? " (reversed)" : ""));
    FRunning = true;
    FInMotion = false;
    try {
        PrepareTransition();
        if (!FManual)
            RunTransition();
    } catch (...) {
        ReleaseTransitionBitmaps();
        FRunning = false;
        throw;
    }
}

void TCustomSkivoscreen::PrepareTransition() {
    const int w = FPicture.Width(), h = FPicture.Height();
    auto old = FSpareOld ? std::move(FSpareOld) : std::make_unique<gfx::Bitmap>();
    // The old content is what the screen shows where the new picture goes. When the frame
    // went to the screen as it is and the new one takes its place, that is the frame itself,
    // and PaintBuffer, stale everywhere, need not be composed just to be copied.
    const gfx::Rect client = ClientRect();
    if (ScreenIsFrame() && w == FWidth && h == FHeight &&
        FDirty.Unite(FStale).Intersect(client) == client) {
        *old = ScreenBitmap;
        UpdatePictureRect();
    } else {
        // Without a window the last image may not have been composed yet, and that has to
        // happen before the frame changes size and place.
        ComposeDirty();
        ScreenBitmap.Resize(w, h, Color);
        UpdatePictureRect();
        // Whatever lies beyond the client area is never seen; it keeps the colour.
        old->SetSize(w, h);
        old->Fill(Color);
        if (!FStretch) {
            gfx::DrawBitmap(*old, -PictureRect.Left, -PictureRect.Top, PaintBuffer);
        } else {
            gfx::Rect s = FStretchFine ? FitRect(PictureRect, client) : client;
            gfx::StretchCopy(*old, old->Bounds(), PaintBuffer, s, nullptr, false, false,
                             &FScratch.Stretch);
        }
    }
    auto picture = FSparePicture ? std::move(FSparePicture) : std::make_unique<gfx::Bitmap>();
    *picture = FPicture.Bitmap();
    FOldBitmap = std::move(old);
    FPictureBitmap = std::move(picture);

    SetProgress(Reverse ? 100 : 0);
}

void TCustomSkivoscreen::ReleaseTransitionBitmaps() {
    if (FOldBitmap)
        FSpareOld = std::move(FOldBitmap);
    if (FPictureBitmap)
        FSparePicture = std::move(FPictureBitmap);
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
    VERIFY(platform::IsMainThread(), "frames are drawn on the main thread");
    if (!FOldBitmap || !FPictureBitmap)
        return;
    gfx::Bitmap& picture = *FPictureBitmap;
    const TEffect& effect = Effect(Style);
    TComposeOptions options;
    if (OnBeforeNewFrame)
        options.BeforeEffect = [this](gfx::Bitmap& screen) {
            OnBeforeNewFrame(this, *FPictureBitmap, screen);
        };
    if (OnCustomDraw)
        options.CustomCut = [this](gfx::Bitmap& screen) {
            OnCustomDraw(this, *FPictureBitmap, screen);
        };
    const TFrameVars v = MakeFrameVars(picture.Width(), picture.Height(), FProgress, FStep);
    const TFrameResult frame =
        ComposeFrame(effect, v, *FOldBitmap, picture, ScreenBitmap, FScratch, options);
    if (effect.Kind == TEffectKind::None)
        return;

    for (const gfx::Rect& area : frame.Changed)
        InvalidatePictureArea(area);
    if (OnAfterNewFrame)
        OnAfterNewFrame(this, picture, ScreenBitmap);
    if (!FPainting)
        Update();
    // A plain cut is complete after its one frame, whichever way the run goes.
    if (frame.Complete)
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
    ReleaseTransitionBitmaps();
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
            base::TraceSwallowed("queued work while the transition thread ends");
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
                ReleaseTransitionBitmaps();
                FRunning = false;
            }
            throw;
        }
    }
}

bool TCustomSkivoscreen::BeginMotion(const TPanZoom& motion) {
    FInMotion = false;
    if (FRunning || ScreenBitmap.Empty() || !FPicture.HasGraphic() ||
        ScreenBitmap.Width() != FPicture.Width() || ScreenBitmap.Height() != FPicture.Height())
        return false;
    FMotionArea = PictureArea.IsEmpty() ? ScreenBitmap.Bounds()
                                        : PictureArea.Intersect(ScreenBitmap.Bounds());
    if (FMotionArea.IsEmpty())
        return false;
    // Same size as last time: the copy goes into the storage already there.
    if (FMotionStill.Width() != ScreenBitmap.Width() ||
        FMotionStill.Height() != ScreenBitmap.Height())
        FMotionStill.SetSize(ScreenBitmap.Width(), ScreenBitmap.Height());
    FCaptionRuns.clear();
    FCaptionPixels.clear();
    const bool captioned = FUncaptioned.Width() == ScreenBitmap.Width() &&
                           FUncaptioned.Height() == ScreenBitmap.Height();
    const gfx::Bitmap& still = captioned ? FUncaptioned : ScreenBitmap;
    std::copy_n(still.Bits(), still.ByteSize(), FMotionStill.Bits());
    if (captioned) {
        for (int y = FMotionArea.Top; y < FMotionArea.Bottom; ++y) {
            const uint8_t* with = ScreenBitmap.ScanLine(y);
            const uint8_t* without = FUncaptioned.ScanLine(y);
            for (int x = FMotionArea.Left; x < FMotionArea.Right;) {
                if (std::equal(with + x * gfx::BytesPerPixel, with + (x + 1) * gfx::BytesPerPixel,
                               without + x * gfx::BytesPerPixel)) {
                    ++x;
                    continue;
                }
                const int left = x;
                while (x < FMotionArea.Right && !std::equal(with + x * gfx::BytesPerPixel,
                                                            with + (x + 1) * gfx::BytesPerPixel,
                                                            without + x * gfx::BytesPerPixel))
                    ++x;
                FCaptionRuns.push_back({y, left, x});
                FCaptionPixels.insert(FCaptionPixels.end(), with + left * gfx::BytesPerPixel,
                                      with + x * gfx::BytesPerPixel);
            }
        }
    }
    FMotion = motion;
    FInMotion = true;
    return true;
}

void TCustomSkivoscreen::MotionFrame(double progress) {
    VERIFY(platform::IsMainThread(), "frames are drawn on the main thread");
    if (!FInMotion || FRunning || ScreenBitmap.Width() != FMotionStill.Width() ||
        ScreenBitmap.Height() != FMotionStill.Height())
        return;
    ComposePanZoom(FMotionStill, FMotionArea, FMotion, progress, ScreenBitmap, FMotionScratch);
    const uint8_t* caption = FCaptionPixels.data();
    for (const TCaptionRun& run : FCaptionRuns) {
        const size_t bytes = size_t(run.Right - run.Left) * gfx::BytesPerPixel;
        std::copy_n(caption, bytes,
                    ScreenBitmap.ScanLine(run.Y) + size_t(run.Left) * gfx::BytesPerPixel);
        caption += bytes;
    }
    InvalidatePictureArea(FMotionArea);
    if (!FPainting)
        Update();
}

} // namespace pic
