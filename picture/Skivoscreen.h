#pragma once
// The picture control: holds the picture to show next and the frame on screen, lays the frame
// out in its client area, prepares loaded pictures for the screen and passes from one picture
// to the next through a numbered transition effect, frame by frame.
//
// It needs no window: it talks to whatever shows it through TSkivoscreenHost. Without a host
// (headless) invalidation only marks the back buffer dirty and painting composes PaintBuffer,
// which the next transition takes its old content from.

#include "gfx/Bitmap.h"
#include "gfx/Geometry.h"
#include "gfx/Region.h"
#include "gfx/Text.h"
#include "picture/Effects.h"
#include "picture/LoadOptions.h"
#include "picture/PanZoom.h"
#include "picture/Prefetch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pic {

class TCustomSkivoscreen;
class TAnimateThread;

enum TBackgroundMode : uint8_t { bmNone = 0, bmTiled = 1, bmStretched = 2, bmCentered = 3 };
enum TThreadPriority : uint8_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};
enum TAlign : uint8_t { alNone, alClient };

// Where DrawCaption puts the caption; the values are those the settings store.
enum class TCaptionPosition : uint8_t {
    None = 0,         // no caption
    BelowPicture = 1, // under the picture's content
    AbovePicture = 2, // over the picture's content
    Bottom = 3,       // at the bottom of the control
    Top = 4,          // at the top of the control
    Custom = 5,       // at CaptionLeft, CaptionTop
};

// What a loaded picture is composed on before it is shown.
enum class TBackdropMode : uint8_t {
    None = 0,           // the colour alone
    Tiled = 1,          // BackdropPicture tiled over the control
    Stretched = 2,      // BackdropPicture scaled to the control
    BlurredPicture = 3, // the picture itself covering the control, blurred and darkened
};

using TNotifyEvent = std::function<void(TCustomSkivoscreen* Sender)>;
using TCustomDrawEvent =
    std::function<void(TCustomSkivoscreen* Sender, gfx::Bitmap& Picture, gfx::Bitmap& Screen)>;

// Design-time marker; holds nothing.
class TAbout {};

// A picture object: holds at most one graphic, always a plain 24-bit bitmap here, and tells
// its owner when the graphic changes.
class TPicture {
public:
    bool HasGraphic() const { return !FBitmap.Empty(); }
    int Width() const { return FBitmap.Width(); }
    int Height() const { return FBitmap.Height(); }
    const gfx::Bitmap& Bitmap() const { return FBitmap; }

    // Copies the other picture's graphic; a null source clears it.
    void Assign(const TPicture* source);
    // Takes the bitmap as the new graphic.
    void SetBitmap(gfx::Bitmap bitmap);
    void Clear();

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange)
            OnChange();
    }
    gfx::Bitmap FBitmap;
};

// What the control needs from the window that shows it. All calls come on the main thread.
class TSkivoscreenHost {
public:
    virtual ~TSkivoscreenHost() = default;
    // Marks an area of the parent window (parent coordinates) for repainting without erasing.
    virtual void InvalidateArea(const gfx::Rect& area) = 0;
    // Repaints what is marked, now: the host calls the control's PaintHandler, which composes
    // the frame and hands it back through Present.
    virtual void UpdateNow() = 0;
    // Shows the composed back buffer: the area (client coordinates) of buffer goes to the
    // control's position in the parent window.
    virtual void Present(const gfx::Bitmap& buffer, const gfx::Rect& area) = 0;
};

class TCustomSkivoscreen {
public:
    TCustomSkivoscreen();
    virtual ~TCustomSkivoscreen();
    TCustomSkivoscreen(const TCustomSkivoscreen&) = delete;
    TCustomSkivoscreen& operator=(const TCustomSkivoscreen&) = delete;

    // --- The control as a child of a window ---------------------------------------------
    void SetHost(TSkivoscreenHost* host) { FHost = host; }
    TSkivoscreenHost* Host() const { return FHost; }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int ClientWidth() const { return FWidth; }
    int ClientHeight() const { return FHeight; }
    gfx::Rect ClientRect() const { return {0, 0, FWidth, FHeight}; }
    // Moves and sizes the control; a change of size runs the size handler.
    void SetBounds(int left, int top, int width, int height);
    void SetWidth(int w) { SetBounds(FLeft, FTop, w, FHeight); }
    void SetHeight(int h) { SetBounds(FLeft, FTop, FWidth, h); }
    TAlign Align = alNone;
    // The parent's client area changed; with Align = alClient the control follows it.
    void ParentResized(int parentWidth, int parentHeight);
    gfx::TColor Color = 0x00FFFFFF;

    // Marks the whole control for repainting.
    void Invalidate();
    // Repaints what is marked, now.
    void Update();
    // Invalidate, then Update.
    void Refresh();
    // The host's paint request: ignored while Painting or off the main thread; otherwise
    // composes the marked area of PaintBuffer and presents it, or presents ScreenBitmap
    // itself when it is the whole frame. What goes to the host is the marked area and the
    // part of needed (client coordinates) the host asks for, such as an exposed area; the
    // whole client area when nothing was marked (the host then repaints for reasons of its
    // own) or when PaintBuffer was composed afresh.
    void PaintHandler(const gfx::Rect& needed = {});
    void MouseEnter();
    void MouseLeave();
    bool Destroying() const { return FDestroying; }

    // --- Published properties -------------------------------------------------------------
    TAbout* About = nullptr;
    TPicture& Picture() { return FPicture; }
    const TPicture& Picture() const { return FPicture; }
    void SetPicture(const TPicture* p) { FPicture.Assign(p); }
    TPicture& BgPicture() { return FBgPicture; }
    void SetBgPicture(const TPicture* p) { FBgPicture.Assign(p); }
    TBackgroundMode BgMode() const { return FBgMode; }
    void SetBgMode(TBackgroundMode v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    bool StretchFine() const { return FStretchFine; }
    void SetStretchFine(bool v);
    bool Threaded = true;
    TThreadPriority ThreadPriority = tpNormal;
    bool Manual() const { return FManual; }
    void SetManual(bool v);
    // Plain fields, read again at every frame. The animation thread reads Delay and Reverse
    // without a lock, hence atomics.
    TShowStyle Style = 101;
    uint16_t Step() const { return FStep; }
    void SetStep(unsigned v);
    std::atomic<uint16_t> Delay{30};
    std::atomic<bool> Reverse{false};
    uint8_t Progress() const { return FProgress; }
    bool Running() const { return FRunning; }

    TNotifyEvent OnChange, OnProgress, OnComplete, OnMouseEnter, OnMouseLeave;
    TCustomDrawEvent OnCustomDraw, OnBeforeNewFrame, OnAfterNewFrame;

    // --- State ----------------------------------------------------------------------------
    gfx::Bitmap ScreenBitmap;
    // What the control shows. With a host, a frame that covers the control at its own place
    // and size goes to the host straight from ScreenBitmap, and PaintBuffer catches up only
    // when ComposeDirty is called before reading it.
    gfx::Bitmap PaintBuffer;
    bool Painting() const { return FPainting; }
    bool Stopping() const { return FStopping; }
    // Present only while a transition runs.
    gfx::Bitmap* OldBitmap() { return FOldBitmap.get(); }
    gfx::Bitmap* PictureBitmap() { return FPictureBitmap.get(); }
    gfx::Rect PictureRect;
    gfx::Rect ContentRect;

    // --- Preparation of loaded pictures ----------------------------------------------------
    bool PreparePictures = true;
    bool FitToControl = false;
    bool EnlargeSmall = false;
    TPicture* PreviousPicture() { return FPreviousPicture.get(); }
    bool PadToClient = false;
    std::string CaptionText;
    gfx::Font CaptionFont;
    TCaptionPosition CaptionPosition = TCaptionPosition::None;
    int32_t CaptionLeft = 0;
    int32_t CaptionTop = 0;
    bool RandomPlacement = false;
    TBackdropMode BackdropMode = TBackdropMode::None;
    // Created by the slideshow driver; owned by the control once assigned.
    std::unique_ptr<TPicture> BackdropPicture;
    TLoadOptions LoadOptions;
    // Set by the slideshow when the next picture is prepared ahead; not owned.
    TPrefetcher* Prefetcher = nullptr;
    // What a prefetch of FileName must be asked for to be usable by LoadPictureFile.
    TPrefetchKey PrefetchKeyFor(const std::string& FileName) const;

    // --- Layout and painting ---------------------------------------------------------------
    void UpdatePictureRect();
    // R in frame coordinates.
    void InvalidatePictureArea(gfx::Rect r);
    void SizeToPicture();
    void PictureChanged(TCustomSkivoscreen* Sender);
    void BgPictureChanged(TCustomSkivoscreen* Sender);
    void ClearOldPicture();
    // Draws CaptionText on a bitmap the size of the control.
    void DrawCaption(gfx::Bitmap& canvas);
    static gfx::Rect FitRect(const gfx::Rect& inner, const gfx::Rect& bounds);
    static void TileDraw(gfx::Bitmap& canvas, const gfx::Rect& r, const gfx::Bitmap& graphic);
    virtual void Paint();

    // --- Loading -----------------------------------------------------------------------------
    // Decodes a file into Target by its extension; throws on failure.
    void LoadPictureInto(TPicture& Target, const std::string& FileName);
    // Loads Picture and prepares it; never throws. False when the file could not be decoded:
    // Picture then keeps the previous picture.
    bool LoadPictureFile(const std::string& FileName);
    // The two halves of LoadPictureFile. The picture as it comes before its preparation:
    // prepared ahead (then Fitted) or decoded now; throws on failure.
    TDecodedPicture DecodeForShow(const std::string& FileName);
    // Takes it as Picture and prepares it; never throws (name is for the trace).
    void ShowDecodedPicture(TDecodedPicture decoded, const std::string& name);
    void FitPictureToControl(bool Enlarge);
    void ComposeOnBackdrop();
    void BurnInCaption();
    void PadPicture();

    // --- Transitions ---------------------------------------------------------------------------
    void StartTransition();
    void StopTransition();
    void SetProgress(unsigned value);
    // The progress the next frame is rendered at, and whether the run is done.
    unsigned NextProgress() const;
    bool TransitionDone() const;
    void PrepareTransition();
    void RunTransition();
    void RenderFrame();
    void TransitionFinished();
    // The thread pacing the running transition, if any.
    TAnimateThread* AnimateThread() const { return FAnimateThread.get(); }

    // --- Slow pan and zoom of the standing picture --------------------------------------------
    // The picture's own pixels inside Picture's bitmap (without bars, backdrop or padding).
    gfx::Rect PictureArea;
    // Takes the frame on screen as the still the motion starts from; false (and no motion)
    // while a transition runs or when there is no picture.
    bool BeginMotion(const TPanZoom& motion);
    // Shows the motion at progress (0..1); does nothing unless a motion has begun.
    void MotionFrame(double progress);
    // The frame stays as it is; the next transition starts from it.
    void EndMotion() { FInMotion = false; }
    bool InMotion() const { return FInMotion; }

protected:
    // Makes PaintBuffer current where it is marked dirty, without presenting it.
    void ComposeDirty();
    // Ends a running transition and its animation thread without raising events; the
    // destructor calls it with Destroying already set.
    void ShutdownTransition();

private:
    friend class TAnimateThread;

    TSkivoscreenHost* FHost = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 100, FHeight = 100;
    bool FDestroying = false;
    gfx::Rect FDirty; // client coordinates of PaintBuffer still to compose and present
    // Client coordinates of PaintBuffer still to compose, already presented from ScreenBitmap.
    gfx::Rect FStale;
    // The bitmap the last Paint left for PaintHandler to present.
    const gfx::Bitmap* FPainted = nullptr;
    // ScreenBitmap lies at the control's own place and size, unstretched: it is the frame.
    bool ScreenIsFrame() const;
    // Makes PaintBuffer current where it is marked dirty or stale.
    void Compose();

    TPicture FPicture;
    TPicture FBgPicture;
    TBackgroundMode FBgMode = bmTiled;
    bool FAutoSize = true;
    bool FCenter = false;
    bool FStretch = false;
    bool FStretchFine = false;
    std::atomic<bool> FManual{false};
    uint16_t FStep = 4;
    std::atomic<uint8_t> FProgress{0};
    bool FRunning = false;
    bool FPainting = false;
    std::atomic<bool> FStopping{false};
    std::unique_ptr<TPicture> FPreviousPicture;
    // The loaded picture's upright size at full scale, which fitting measures by (it may have
    // been decoded smaller); 0 when unknown.
    int FSourceWidth = 0, FSourceHeight = 0;
    void LoadPictureScaled(TPicture& target, const std::string& fileName, int boxW, int boxH);
    std::unique_ptr<gfx::Bitmap> FOldBitmap;
    std::unique_ptr<gfx::Bitmap> FPictureBitmap;
    // The two above between transitions, kept so that the next one reuses their storage
    // instead of faulting in fresh pages for every frame-sized bitmap.
    std::unique_ptr<gfx::Bitmap> FSpareOld, FSparePicture;
    void ReleaseTransitionBitmaps();
    std::unique_ptr<TAnimateThread> FAnimateThread;
    std::shared_ptr<gfx::FontFace> FCaptionFace; // opened for CaptionFont, reopened on change
    gfx::Font FCaptionFaceFont;
    // BgPicture scaled to the client area for bmStretched, made once per picture and size
    // so that repaints during a transition only copy it.
    gfx::Bitmap FStretchedBg;
    TEffectScratch FScratch; // per-frame storage reused between frames
    bool FInMotion = false;
    TPanZoom FMotion;
    gfx::Rect FMotionArea;
    gfx::Bitmap FMotionStill; // kept between pictures so that its storage is reused
    TPanZoomScratch FMotionScratch;
    // The prepared picture before its caption was burnt in; empty without a caption.
    gfx::Bitmap FUncaptioned;
    // Caption pixels inside the moving area, put back over every motion frame so that the
    // caption stands still: rows of runs, and their pixels one run after another.
    struct TCaptionRun {
        int Y, Left, Right;
    };
    std::vector<TCaptionRun> FCaptionRuns;
    std::vector<uint8_t> FCaptionPixels;
};

// The published form the slideshow creates; it adds nothing.
class TSkivoscreen : public TCustomSkivoscreen {};

} // namespace pic
