/*
 * The drawing side of the picture control. TPicture holds one bitmap and fires OnChange, which the
 * constructor routes to PictureChanged and BgPictureChanged. Bounds changes, property setters and
 * InvalidatePictureArea mark a dirty rectangle in client coordinates and report the matching
 * parent area to the host. When the host paints, PaintHandler calls Paint. Paint either hands
 * ScreenBitmap over unchanged when it exactly fills the control, or composes colour, background
 * and frame into PaintBuffer over the dirty and stale areas only. FPainting blocks re-entry, and
 * setters skip Invalidate while it is set.
 */
#include "picture/Skivoscreen.h"

#include "base/Trace.h"
#include "gfx/Draw.h"
#include "picture/AnimateThread.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <cstring>

namespace pic {

// --- TPicture ---------------------------------------------------------------------------------

void TPicture::Assign(const TPicture* source) {
    // Clear fires Changed itself, so returning here keeps listeners to one notification.
    if (!source) {
        Clear();
        return;
    }
    // Assigning a picture to itself skips the copy but still notifies listeners.
    if (source != this)
        FBitmap = source->FBitmap;
    Changed();
}

void TPicture::SetBitmap(gfx::Bitmap bitmap) {
    FBitmap = std::move(bitmap);
    Changed();
}

void TPicture::Clear() {
    // A fresh object rather than a zero size, so a dropped photo gives its memory back.
    FBitmap = gfx::Bitmap();
    Changed();
}

// --- Drawing helpers ----------------------------------------------------------------------------

namespace {

// Right and Bottom are exclusive, so equal edges still count as covered: outer {0,0,100,100}
// covers inner {10,10,100,100}.
bool Covers(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// src unscaled at (x, y), only where it falls inside clip: lets a repaint touch nothing but
// the area it was asked for.
void DrawClipped(gfx::Bitmap& dst, int x, int y, const gfx::Bitmap& src, const gfx::Rect& clip) {
    // Clipping to both clip and dst keeps every row copy inside dst, and since r lies inside src's
    // rectangle at (x, y), the source offsets stay inside src. For example, a 50x50 src at (-10,
    // 0) in a 100x100 dst gives r {0,0,40,50}, copied from src column 10.
    gfx::Rect r =
        gfx::Rect{x, y, x + src.Width(), y + src.Height()}.Intersect(clip).Intersect(dst.Bounds());
    if (r.IsEmpty())
        return;
    size_t bytes = size_t(r.Width()) * gfx::BytesPerPixel;
    for (int row = r.Top; row < r.Bottom; ++row)
        std::memcpy(dst.ScanLine(row) + size_t(r.Left) * gfx::BytesPerPixel,
                    src.ScanLine(row - y) + size_t(r.Left - x) * gfx::BytesPerPixel, bytes);
}

} // namespace

// --- Construction -------------------------------------------------------------------------------

TCustomSkivoscreen::TCustomSkivoscreen() {
    // The lambdas capture this; the control cannot be copied, so the pointer stays valid as long
    // as the member pictures exist.
    FPicture.OnChange = [this] { PictureChanged(this); };
    FBgPicture.OnChange = [this] {
        // Dropping the cached scaled background makes Compose rescale it from the new picture.
        FStretchedBg.Clear();
        BgPictureChanged(this);
    };
}

TCustomSkivoscreen::~TCustomSkivoscreen() {
    // Set before shutdown so that Invalidate, SetBounds and PictureChanged no longer reach the
    // host or raise OnChange.
    FDestroying = true;
    try {
        ShutdownTransition();
    } catch (...) {
        base::TraceSwallowed("transition shutdown");
        // Nothing sensible is left to do with an error while the control goes away.
    }
}

// --- The control as a child of a window -------------------------------------------------------

void TCustomSkivoscreen::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become zero.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Unchanged bounds return before anything is marked or reported.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    bool resized = width != FWidth || height != FHeight;
    // The parent must repaint what the control uncovers.
    if (FHost && !FDestroying)
        FHost->InvalidateArea(ClientRect().Offset(FLeft, FTop));
    // The old area was reported to the host before the fields change; Invalidate below then
    // reports the new one.
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate();
    // A centred frame moves with the size: a 100-wide frame in a 200-wide client gets Left 50.
    if (resized && FPicture.HasGraphic()) {
        UpdatePictureRect();
        if (!ScreenBitmap.Empty() && !FPainting)
            Invalidate();
    }
}

void TCustomSkivoscreen::ParentResized(int parentWidth, int parentHeight) {
    // Only alClient follows the parent; with alNone the bounds stay as set.
    if (Align == alClient)
        SetBounds(0, 0, parentWidth, parentHeight);
}

void TCustomSkivoscreen::Invalidate() {
    // Replaces rather than unites, since the whole client area contains any earlier mark.
    FDirty = ClientRect();
    if (FHost && !FDestroying)
        FHost->InvalidateArea(ClientRect().Offset(FLeft, FTop));
}

void TCustomSkivoscreen::Update() {
    // Headless, nobody looks until PaintBuffer is read, so composing waits for ComposeDirty.
    if (FHost && !FDestroying)
        FHost->UpdateNow();
}

void TCustomSkivoscreen::Refresh() {
    Invalidate();
    Update();
}

void TCustomSkivoscreen::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TCustomSkivoscreen::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// --- Published properties -----------------------------------------------------------------------

void TCustomSkivoscreen::SetBgMode(TBackgroundMode v) {
    // Writing the same value neither stores nor repaints; a mode change repaints only when there
    // is a background graphic.
    if (v == FBgMode)
        return;
    FBgMode = v;
    if (FBgPicture.HasGraphic() && !FPainting)
        Invalidate();
}

void TCustomSkivoscreen::SetAutoSize(bool v) {
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    // Turning AutoSize off leaves the current size alone.
    if (v)
        SizeToPicture();
}

void TCustomSkivoscreen::SetCenter(bool v) {
    if (v == FCenter)
        return;
    FCenter = v;
    if (FPicture.HasGraphic()) {
        UpdatePictureRect();
        if (!ScreenBitmap.Empty() && !FPainting)
            Invalidate();
    }
}

void TCustomSkivoscreen::SetStretch(bool v) {
    if (v == FStretch)
        return;
    FStretch = v;
    if (!ScreenBitmap.Empty() && !FPainting)
        Invalidate();
}

void TCustomSkivoscreen::SetStretchFine(bool v) {
    if (v == FStretchFine)
        return;
    FStretchFine = v;
    if (!ScreenBitmap.Empty() && !FPainting)
        Invalidate();
}

void TCustomSkivoscreen::SetStep(unsigned v) {
    // Clamped to 1..100 before the cast, so 0 becomes 1 and 250 becomes 100, and the uint16_t
    // cannot overflow.
    FStep = uint16_t(std::clamp(v, 1u, 100u));
}

// --- Layout
// ---------------------------------------------------------------------------------------

void TCustomSkivoscreen::UpdatePictureRect() {
    // Without a frame, PictureRect keeps its last value.
    if (ScreenBitmap.Empty())
        return;
    int w = ScreenBitmap.Width(), h = ScreenBitmap.Height();
    PictureRect = {0, 0, w, h};
    // The offset is negative when the frame is larger than the client: a 300-wide frame in a
    // 200-wide client gets Left -50, so the centres line up.
    if (FCenter)
        PictureRect = PictureRect.Offset((ClientWidth() - w) / 2, (ClientHeight() - h) / 2);
}

gfx::Rect TCustomSkivoscreen::FitRect(const gfx::Rect& inner, const gfx::Rect& bounds) {
    int pw = inner.Width(), ph = inner.Height();
    int bw = bounds.Width(), bh = bounds.Height();
    if (pw <= 0 || ph <= 0) {
        // No aspect ratio to keep: an empty rectangle in the middle rather than MulDiv's -1.
        int x = bounds.Left + bw / 2, y = bounds.Top + bh / 2;
        return {x, y, x, y};
    }
    int w, h;
    // The smaller of the two scale factors sets the size. For inner 400x300 in bounds 200x200,
    // 200/300 > 200/400, so width limits: w = 200, h = 150, offset (0, 25).
    if (double(bh) / ph > double(bw) / pw) {
        w = gfx::MulDiv(pw, bw, pw);
        h = gfx::MulDiv(ph, bw, pw);
    } else {
        w = gfx::MulDiv(pw, bh, ph);
        h = gfx::MulDiv(ph, bh, ph);
    }
    return gfx::Rect{0, 0, w, h}.Offset(bounds.Left + (bw - w) / 2, bounds.Top + (bh - h) / 2);
}

void TCustomSkivoscreen::TileDraw(gfx::Bitmap& canvas, const gfx::Rect& r,
                                  const gfx::Bitmap& graphic) {
    if (graphic.Empty())
        return;
    int gw = graphic.Width(), gh = graphic.Height();
    // One extra row and column cover the partial tiles at the right and bottom: r 250 wide with gw
    // 100 gives 3 columns, reaching 300.
    int rows = r.Height() / gh + 1, columns = r.Width() / gw + 1;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            gfx::DrawBitmap(canvas, r.Left + gw * j, r.Top + gh * i, graphic);
}

void TCustomSkivoscreen::InvalidatePictureArea(gfx::Rect r) {
    // Scales r from frame coordinates to the stretched destination: with pw 100 and d 200 wide at
    // Left 0, r.Left 10 becomes 20.
    if (FStretch) {
        gfx::Rect d = FStretchFine ? FitRect(PictureRect, ClientRect()) : ClientRect();
        int pw = PictureRect.Width(), ph = PictureRect.Height();
        // A zero-size PictureRect would divide by zero in MulDiv, so the whole destination is
        // marked.
        if (pw <= 0 || ph <= 0) {
            r = d;
        } else {
            r = {d.Left + gfx::MulDiv(r.Left, d.Width(), pw),
                 d.Top + gfx::MulDiv(r.Top, d.Height(), ph),
                 d.Left + gfx::MulDiv(r.Right, d.Width(), pw),
                 d.Top + gfx::MulDiv(r.Bottom, d.Height(), ph)};
        }
    } else {
        // Without centring, UpdatePictureRect puts PictureRect at the origin, so no offset is
        // needed.
        if (FCenter)
            r = r.Offset(PictureRect.Left, PictureRect.Top);
        r = r.Intersect(PictureRect);
    }
    // Only the part inside the client grows FDirty, while the host still gets all of r in parent
    // coordinates.
    gfx::Rect inside = r.Intersect(ClientRect());
    if (!inside.IsEmpty())
        FDirty = FDirty.Unite(inside);
    if (!FDestroying && FHost && !r.IsEmpty())
        FHost->InvalidateArea(r.Offset(FLeft, FTop));
}

void TCustomSkivoscreen::SizeToPicture() {
    // With alClient the parent decides the size, so fitting to the picture applies only to alNone.
    if (FPicture.HasGraphic() && Align == alNone)
        SetBounds(FLeft, FTop, FPicture.Width(), FPicture.Height());
}

void TCustomSkivoscreen::PictureChanged(TCustomSkivoscreen*) {
    if (FDestroying)
        return;
    if (FPicture.HasGraphic() && FAutoSize)
        SizeToPicture();
    if (OnChange)
        OnChange(this);
}

void TCustomSkivoscreen::BgPictureChanged(TCustomSkivoscreen*) {
    if (FBgMode != bmNone && !FPainting)
        Invalidate();
}

void TCustomSkivoscreen::ClearOldPicture() {
    // During a transition the frame is in use and is kept.
    if (FRunning || ScreenBitmap.Empty())
        return;
    ScreenBitmap = gfx::Bitmap();
    Invalidate();
}

void TCustomSkivoscreen::DrawCaption(gfx::Bitmap& canvas) {
    if (CaptionText.empty() || CaptionPosition == TCaptionPosition::None)
        return;
    // The face is cached and reopened only when CaptionFont differs from the font it was opened
    // for.
    if (!FCaptionFace || !(FCaptionFaceFont == CaptionFont)) {
        FCaptionFace.reset();
        FCaptionFace = gfx::FontFace::Open(CaptionFont);
        FCaptionFaceFont = CaptionFont;
    }
    int w = FWidth, h = FHeight;
    int tw = FCaptionFace->TextWidth(CaptionText);
    int th = FCaptionFace->TextHeight(CaptionText);
    int x, y;
    if (CaptionPosition == TCaptionPosition::Custom) {
        x = std::max(CaptionLeft, 0);
        y = std::max(CaptionTop, 0);
        // A custom position past the edge is pulled back so the text ends at the edge: w 800, tw
        // 100, CaptionLeft 900 gives x 700.
        if (x > w)
            x = w - tw;
        if (y > h)
            y = h - th;
    } else {
        x = (w - tw) / 2;
        // Above and below are measured from ContentRect's height centred in the control: h 600, ch
        // 400 gives base 100, so BelowPicture puts y at 510.
        int ch = ContentRect.Height();
        int base = (h - ch) / 2;
        switch (CaptionPosition) {
        case TCaptionPosition::BelowPicture:
            y = base + ch + 10;
            break;
        case TCaptionPosition::AbovePicture:
            y = base - (th + 10);
            break;
        case TCaptionPosition::Top:
            y = 10;
            break;
        default:
            y = h - (th + 10);
            break;
        }
        // Keeps the caption at least 10 pixels from the top, even when AbovePicture content fills
        // the control.
        y = std::max(y, 10);
        x = std::max(x, 0);
    }
    FCaptionFace->TextOut(canvas, x, y, CaptionText, CaptionFont.Color);
}

// --- Painting ---------------------------------------------------------------------------------

bool TCustomSkivoscreen::ScreenIsFrame() const {
    // Then every client pixel comes from ScreenBitmap, and the colour and background beneath it
    // would never show.
    return !FStretch && !ScreenBitmap.Empty() && ScreenBitmap.Width() == FWidth &&
           ScreenBitmap.Height() == FHeight && PictureRect.Left == 0 && PictureRect.Top == 0;
}

void TCustomSkivoscreen::Paint() {
    // Composing would only copy the frame: the host takes it as it is, and PaintBuffer waits
    // for somebody to read it.
    if (FHost && ScreenIsFrame()) {
        // The marked area goes out from ScreenBitmap, so PaintBuffer falls behind there; FStale
        // remembers it for the next Compose.
        FStale = FStale.Unite(FDirty.Intersect(ClientRect()));
        FDirty = {};
        FPainted = &ScreenBitmap;
        return;
    }
    Compose();
    FPainted = &PaintBuffer;
}

void TCustomSkivoscreen::Compose() {
    gfx::Rect area;
    // A size change redraws the whole buffer.
    if (PaintBuffer.Width() != FWidth || PaintBuffer.Height() != FHeight) {
        // The storage is reused, so nothing of the old content can be trusted.
        PaintBuffer.SetSize(FWidth, FHeight);
        area = ClientRect();
    } else {
        area = FDirty.Unite(FStale).Intersect(ClientRect());
    }
    if (!area.IsEmpty()) {
        gfx::Rect cr = ClientRect();
        gfx::Rect screen{};
        // A stretched frame gets no coverage rectangle, so colour and background are always drawn
        // beneath it, filling any bars FitRect leaves.
        if (!ScreenBitmap.Empty() && !FStretch)
            screen = gfx::Rect{0, 0, ScreenBitmap.Width(), ScreenBitmap.Height()}.Offset(
                PictureRect.Left, PictureRect.Top);
        // During a transition the frame usually covers everything that changed; the colour
        // and background beneath it would only be overdrawn.
        if (screen.IsEmpty() || !Covers(screen, area)) {
            gfx::FillRect(PaintBuffer, area, Color);
            const gfx::Bitmap& bg = FBgPicture.Bitmap();
            if (!bg.Empty()) {
                switch (FBgMode) {
                case bmTiled:
                    gfx::TileFill(PaintBuffer, area, bg, cr.Left, cr.Top);
                    break;
                case bmStretched:
                    // Rebuilt only when the client size changed or a new BgPicture cleared the
                    // cache to an empty bitmap.
                    if (FStretchedBg.Width() != cr.Width() ||
                        FStretchedBg.Height() != cr.Height()) {
                        FStretchedBg.Clear();
                        FStretchedBg.SetSize(cr.Width(), cr.Height());
                        gfx::DrawScaled(FStretchedBg, FStretchedBg.Bounds(), bg);
                    }
                    DrawClipped(PaintBuffer, cr.Left, cr.Top, FStretchedBg, area);
                    break;
                case bmCentered:
                    // The offset is negative when the background is larger than the client;
                    // DrawClipped copies just the visible part.
                    DrawClipped(PaintBuffer, (cr.Width() - bg.Width()) / 2,
                                (cr.Height() - bg.Height()) / 2, bg, area);
                    break;
                case bmNone:
                    break;
                }
            }
        }
        if (!ScreenBitmap.Empty()) {
            if (!FStretch) {
                DrawClipped(PaintBuffer, PictureRect.Left, PictureRect.Top, ScreenBitmap, area);
            } else {
                gfx::Rect d = FStretchFine ? FitRect(PictureRect, cr) : cr;
                gfx::Region clip;
                clip.SetRect(area);
                // Clipping is skipped when the whole client area is being composed.
                gfx::StretchCopy(PaintBuffer, d, ScreenBitmap, ScreenBitmap.Bounds(),
                                 area == cr ? nullptr : &clip, false, false, &FScratch.Stretch);
            }
        }
    }
    // Both marks are cleared because PaintBuffer now matches everything they covered.
    FDirty = {};
    FStale = {};
}

void TCustomSkivoscreen::ComposeDirty() {
    // A buffer of the wrong size is composed even with nothing marked, since Compose then redraws
    // it whole.
    if (!FDirty.IsEmpty() || !FStale.IsEmpty() || PaintBuffer.Width() != FWidth ||
        PaintBuffer.Height() != FHeight)
        Compose();
}

void TCustomSkivoscreen::PaintHandler(const gfx::Rect& needed) {
    // Nested paint requests, and any off the main thread, are dropped.
    if (FPainting || !platform::IsMainThread())
        return;
    // Taken before Paint, which clears FDirty.
    const gfx::Rect dirty = FDirty.Intersect(ClientRect());
    const bool unsized = PaintBuffer.Width() != FWidth || PaintBuffer.Height() != FHeight;
    FPainting = true;
    // A default for Paint, which sets the bitmap to present in each of its two paths.
    FPainted = &PaintBuffer;
    try {
        Paint();
    } catch (...) {
        // Reset before rethrowing, otherwise every later paint would be dropped as nested.
        FPainting = false;
        throw;
    }
    FPainting = false;
    // A PaintBuffer composed afresh is new everywhere. Otherwise the marked area is what
    // changed, but the window may need more: a first paint or an expose of a window whose
    // frames so far went out straight from the frame covers parts nothing marked.
    const bool whole = dirty.IsEmpty() || (FPainted == &PaintBuffer && unsized);
    if (FHost)
        FHost->Present(*FPainted,
                       whole ? ClientRect() : dirty.Unite(needed.Intersect(ClientRect())));
}

} // namespace pic
