// Windows side of the forms: the toolkit's window, made topmost for a full-screen show or
// turned into a child of a foreign window for the preview, and a device-independent bitmap
// to present frames through.
#define FL_INTERNALS // the toolkit's device context, fl_gc
#include "platform/ui/Form.h"

#include "gfx/PixelFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/win/WinWindow.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::ui {

namespace {

// A new window becomes the foreground one within a few messages; retrying for two seconds
// covers a slow start without holding up the show.
constexpr int GrabTries = 40;
constexpr double GrabRetry = 0.05;
// The system tells a child nothing of its foreign parent's resizing or end: a look four
// times a second keeps the preview in step without costing anything.
constexpr double ParentLook = 0.25;

// Frames go through a 32-bit top-down bitmap of the area, whose rows need no padding; the
// 24-bit rows of gfx::Bitmap are not aligned as the system wants them.
class TDibPresenter : public TForm::TPresenter {
public:
    void Put(const gfx::Bitmap& src, int srcX, int srcY, const gfx::Rect& dst, int, int) override {
        const int w = dst.Width(), h = dst.Height();
        FPixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src.ScanLine(srcY + y) + size_t(srcX) * 3;
            gfx::WidenToBgrx(s, reinterpret_cast<uint8_t*>(FPixels.data() + size_t(y) * size_t(w)),
                             size_t(w));
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h; // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(fl_gc, dst.Left, dst.Top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h),
                          FPixels.data(), &info, DIB_RGB_COLORS);
    }

private:
    std::vector<uint32_t> FPixels;
};

} // namespace

void TForm::Show() {
    if (Visible() || !TApplication::Initialize())
        return;
    FClosing = false;
    if (ParentWindow != 0) {
        if (!CreateChildWindow())
            return;
    } else {
        FWindow = std::make_unique<TWindow>(*this, Left, Top, Width, Height);
        if (BorderStyle == bsNone)
            FWindow->border(0);
        gfx::Rect area{Left, Top, Left + Width, Top + Height};
        if (WindowState == wsMaximized) {
            area = MaximizedArea();
            FWindow->resize(area.Left, area.Top, area.Width(), area.Height());
            FWindow->KeepPosition();
        }
        FWindow->show();
        HWND window = fl_xid(FWindow.get());
        if (BorderStyle == bsNone && WindowState == wsMaximized) {
            // A borderless window of the toolkit is a pop-up without a taskbar entry; on top
            // of every other window, it covers the taskbar as well.
            SetWindowPos(window, GrabInput ? HWND_TOPMOST : HWND_TOP, area.Left, area.Top,
                         area.Width(), area.Height(), SWP_SHOWWINDOW);
        }
        if (GrabInput) {
            FGrabTries = 0;
            TryGrab(this);
        } else {
            RequestActivation(Handle());
        }
    }
    FPresenter = std::make_unique<TDibPresenter>();
    CursorChanged(CursorVisible());
    FormShow();
}

bool TForm::CreateChildWindow() {
    HWND parent = HwndFromId(ParentWindow);
    RECT area{};
    if (!IsWindow(parent) || !GetClientRect(parent, &area))
        return false;
    const int w = std::max<int>(area.right - area.left, 1);
    const int h = std::max<int>(area.bottom - area.top, 1);
    // The toolkit makes a top-level pop-up; made far off screen, it is not seen before it
    // becomes the child.
    FWindow = std::make_unique<TWindow>(*this, -32000, -32000, w, h);
    FWindow->border(0);
    FWindow->KeepPosition();
    FWindow->show();
    HWND window = fl_xid(FWindow.get());
    if (!window) {
        FWindow.reset();
        return false;
    }
    SetWindowLongPtrW(window, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    SetWindowLongPtrW(window, GWL_EXSTYLE, 0);
    if (!SetParent(window, parent)) {
        FWindow->hide();
        FWindow.reset();
        return false;
    }
    SetWindowPos(window, nullptr, Left, Top, w, h,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    FWindow->resize(Left, Top, w, h);
    // A preview leaves keyboard and mouse to the program it lives in.
    if (!AcceptInput)
        EnableWindow(window, FALSE);
    Fl::add_timeout(ParentLook, WatchParent, this);
    return true;
}

// The system tells us nothing by queued messages about foreign windows.
int TForm::SystemHandler(void*, void*) {
    return 0;
}

void TForm::WatchParent(void* data) {
    auto* form = static_cast<TForm*>(data);
    if (!form->FWindow || form->FClosing)
        return;
    HWND parent = HwndFromId(form->ParentWindow);
    RECT area{};
    if (!IsWindow(parent) || !GetClientRect(parent, &area)) {
        form->Close();
        return;
    }
    form->ParentChanged(area.right - area.left, area.bottom - area.top);
    Fl::repeat_timeout(ParentLook, WatchParent, form);
}

void TForm::TryGrab(void* data) {
    auto* form = static_cast<TForm*>(data);
    if (!form->Visible() || form->FGrabbed)
        return;
    if (GrabKeyboardAndPointer(form->Handle())) {
        form->FGrabbed = true;
        return;
    }
    if (++form->FGrabTries < GrabTries)
        Fl::repeat_timeout(GrabRetry, TryGrab, form);
}

void TForm::ParentChanged(int width, int height) {
    if (!FWindow || width <= 0 || height <= 0 || (width == FWindow->w() && height == FWindow->h()))
        return;
    SetWindowPos(fl_xid(FWindow.get()), nullptr, Left, Top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FWindow->resize(Left, Top, width, height);
}

uint32_t TForm::Handle() const {
    return FWindow && FWindow->shown() ? IdFromHwnd(fl_xid(FWindow.get())) : 0;
}

} // namespace platform::ui
