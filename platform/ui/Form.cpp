// The portable part of a form: its life, painting and presenting through the toolkit. Making
// its window, watching a foreign parent and the presenter are the system side's (x11/, win/).
// A form shown as a Wayland client has surfaces (FSurface) in place of the toolkit window.
#include "platform/ui/Form.h"

#include "base/Trace.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Monitors.h"
#ifndef _WIN32
#include "platform/ui/wayland/WaylandSurface.h"
#else
namespace platform::ui {
// Windows has no Wayland side: no form there ever has surfaces.
class TForm::TSurface {
public:
    bool Alive() const { return false; }
    int Width() const { return 0; }
    int Height() const { return 0; }
    void Invalidate(const gfx::Rect&) {}
    void Fill(const gfx::Rect&, uint32_t) {}
    void Put(const gfx::Bitmap&, int, int, const gfx::Rect&) {}
    void Commit() {}
};
void TForm::DrawSurface() {}
void TForm::RedrawSurface(void*) {}
} // namespace platform::ui
#endif

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

namespace platform::ui {

gfx::Rect TForm::MaximizedArea() const {
    int x = 0, y = 0, w = 0, h = 0;
    if (BorderStyle != bsNone) {
        Fl::screen_work_area(x, y, w, h);
        return {x, y, x + w, y + h};
    }
    if (CoverAllMonitors) {
        std::vector<gfx::Rect> monitors = MonitorRects();
        if (monitors.size() > 1)
            return MonitorsBounds(monitors);
    }
    Fl::screen_xywh(x, y, w, h);
    return {x, y, x + w, y + h};
}

namespace {

gfx::Rect ClipToSize(const gfx::Rect& r, int w, int h) {
    return r.Intersect({0, 0, w, h});
}

} // namespace

std::vector<TForm*>& LiveForms() {
    static std::vector<TForm*> forms;
    return forms;
}

// --- The form ---------------------------------------------------------------------------------

TForm::TForm() {
    if (LiveForms().empty())
        SetCursorVisibilityListener([](bool visible) {
            for (TForm* f : LiveForms())
                f->CursorChanged(visible);
        });
    LiveForms().push_back(this);
}

TForm::~TForm() {
    Fl::remove_timeout(TryGrab, this);
    Fl::remove_timeout(WatchParent, this);
    Fl::remove_timeout(RedrawSurface, this);
    LiveForms().erase(std::remove(LiveForms().begin(), LiveForms().end(), this), LiveForms().end());
    if (LiveForms().empty())
        Fl::remove_system_handler(SystemHandler);
    FPresenter.reset();
    FSurface.reset();
    if (FWindow) {
        FWindow->hide();
        FWindow.reset();
    }
}

void TForm::Close() {
    if (FClosing || (!FWindow && !FSurface))
        return;
    FClosing = true;
    FormClose();
    Fl::remove_timeout(TryGrab, this);
    Fl::remove_timeout(WatchParent, this);
    if (FGrabbed) {
        ReleaseKeyboardAndPointer();
        FGrabbed = false;
    }
    FPresenter.reset();
    if (FSurface) {
        Fl::remove_timeout(RedrawSurface, this);
        FSurface.reset();
        return;
    }
    // The request may come from inside the window's own event handling, so the toolkit
    // deletes the window once it is safe.
    FWindow->hide();
    Fl::delete_widget(FWindow.release());
}

bool TForm::Visible() const {
    if (FSurface)
        return !FClosing && FSurface->Alive();
    return FWindow && !FClosing && FWindow->shown() && FWindow->visible();
}

int TForm::ClientWidth() const {
    if (FSurface)
        return FSurface->Width();
    return FWindow ? FWindow->w() : Width;
}

int TForm::ClientHeight() const {
    if (FSurface)
        return FSurface->Height();
    return FWindow ? FWindow->h() : Height;
}

void TForm::InvalidateRect(const gfx::Rect& area) {
    if (FSurface) {
        FSurface->Invalidate(area);
        if (!Fl::has_timeout(RedrawSurface, this))
            Fl::add_timeout(0.0, RedrawSurface, this);
        return;
    }
    if (!FWindow || !FWindow->shown())
        return;
    gfx::Rect r = ClipToSize(area, FWindow->w(), FWindow->h());
    if (!r.IsEmpty())
        FWindow->damage(FL_DAMAGE_USER1, r.Left, r.Top, r.Width(), r.Height());
}

void TForm::UpdateNow() {
    if (FSurface) {
        DrawSurface();
        return;
    }
    if (!FInDraw && FWindow && FWindow->shown() && FWindow->damage())
        Fl::flush();
}

void TForm::DrawWindow() {
    int x = 0, y = 0, w = 0, h = 0;
    fl_clip_box(0, 0, FWindow->w(), FWindow->h(), x, y, w, h);
    FDrawClip = {x, y, x + w, y + h};
    FInDraw = true;
    try {
        Paint(FDrawClip);
    } catch (...) {
        base::TraceSwallowed("paint");
        // A failed paint leaves the old pixels; the next one tries again.
    }
    FInDraw = false;
}

void TForm::Paint(const gfx::Rect& area) {
    FillRect(area, Color);
}

void TForm::FillRect(const gfx::Rect& area, gfx::TColor color) {
    if (area.IsEmpty())
        return;
    if (FSurface) {
        FSurface->Fill(FInDraw ? area.Intersect(FDrawClip) : area,
                       0xFF000000u | (uint32_t((gfx::GetRValue)(color)) << 16) |
                           (uint32_t((gfx::GetGValue)(color)) << 8) | (gfx::GetBValue)(color));
        return;
    }
    // Parenthesised: the Windows headers, which the toolkit's pull in there, have macros of
    // these names.
    fl_color((gfx::GetRValue)(color), (gfx::GetGValue)(color), (gfx::GetBValue)(color));
    fl_rectf(area.Left, area.Top, area.Width(), area.Height());
}

void TForm::PresentBitmap(const gfx::Bitmap& bitmap, const gfx::Rect& area, int x, int y) {
    if (FSurface) {
        gfx::Rect dst =
            ClipToSize(area.Intersect(bitmap.Bounds()).Offset(x, y), ClientWidth(), ClientHeight());
        if (FInDraw)
            dst = dst.Intersect(FDrawClip);
        if (dst.IsEmpty())
            return;
        FSurface->Put(bitmap, dst.Left - x, dst.Top - y, dst);
        // Inside a paint the frame goes out once the whole area is drawn.
        if (!FInDraw)
            FSurface->Commit();
        return;
    }
    if (!FWindow || !FWindow->shown() || !FPresenter)
        return;
    gfx::Rect src = area.Intersect(bitmap.Bounds());
    gfx::Rect dst = ClipToSize(src.Offset(x, y), FWindow->w(), FWindow->h());
    if (FInDraw)
        dst = dst.Intersect(FDrawClip);
    else
        FWindow->make_current();
    if (dst.IsEmpty())
        return;
    FPresenter->Put(bitmap, dst.Left - x, dst.Top - y, dst, FWindow->w(), FWindow->h());
    ++FPresentedFrames;
}

void TForm::CursorChanged(bool visible) {
    if (FWindow && FWindow->shown())
        FWindow->cursor(visible ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
}

} // namespace platform::ui
