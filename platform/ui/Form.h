#pragma once
// A form: one window of this program. It can be an ordinary top-level window, cover the screen
// without a border, or be a child of a foreign window (an X window id or a Windows window
// handle, handed on the command line) that it covers and follows in size; when that parent
// goes away the form closes.
//
// A form paints through a back buffer of its owner's: Paint() runs inside the window's paint
// cycle with the area to repaint, and PresentBitmap() puts part of a 24-bit bitmap on screen
// (X: shared memory where the server offers it, else the toolkit's image call; Windows: a
// device-independent bitmap copied to the window's device context).

#include "gfx/Bitmap.h"
#include "gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::ui {

enum TBorderStyle { bsNone, bsSizeable };
enum TWindowState { wsNormal, wsMaximized };

class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Design-time properties; they take effect when the form is shown.
    std::string Caption;
    gfx::TColor Color = 0;
    int Left = 0, Top = 0, Width = 320, Height = 240;
    TBorderStyle BorderStyle = bsSizeable;
    // Maximized without a border covers the whole screen.
    TWindowState WindowState = wsNormal;
    // A foreign window to live in (see TWindowId in Desktop.h); 0 for none.
    uint32_t ParentWindow = 0;
    // Off: a child of a foreign window leaves keyboard and mouse to its parent's owner.
    bool AcceptInput = true;
    // On: while shown, the form owns the keyboard and the pointer (a screen saver's grab),
    // so every key and click comes to it whatever the window manager does with the focus.
    // Borderless and maximized, such a form covers the screen outside the window manager's
    // care (above every panel, no taskbar entry).
    bool GrabInput = false;
    // Borderless and maximized with several monitors: the window covers all of them, not
    // only the one under the pointer.
    bool CoverAllMonitors = false;

    // Creates and maps the window, then calls FormShow. Without a display, or with a
    // ParentWindow that is no window, nothing is shown.
    void Show();
    // Calls FormClose, then hides and releases the window.
    void Close();
    bool Visible() const;
    // The window's id (X window id, or Windows window handle); 0 while not shown.
    uint32_t Handle() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // Marks an area (client coordinates) for repainting.
    void InvalidateRect(const gfx::Rect& area);
    // Repaints what is marked, now.
    void UpdateNow();
    // Puts the area of bitmap (bitmap coordinates) on screen with its top-left corner at
    // (x + area.Left, y + area.Top) of the client area.
    void PresentBitmap(const gfx::Bitmap& bitmap, const gfx::Rect& area, int x, int y);
    // Frames put on screen since the form was shown.
    uint64_t PresentedFrames() const { return FPresentedFrames; }
    // True while the form holds its grab (GrabInput).
    bool InputGrabbed() const { return FGrabbed; }

protected:
    virtual void FormShow() {}
    virtual void FormClose() {}
    // Repaints the area (client coordinates); the default fills it with Color.
    virtual void Paint(const gfx::Rect& area);
    // The client size changed.
    virtual void Resized() {}
    // Fills an area with Color (for use from Paint).
    void FillRect(const gfx::Rect& area, gfx::TColor color);

public:
    // The window layer's own parts (FormWindow.h).
    class TWindow;
    class TPresenter;
    // The Wayland side's surfaces (one per output) when the form shows there.
    class TSurface;

private:
    friend class TWindow;

    bool CreateChildWindow();
    // Shows the form as a Wayland client; only a borderless maximized form goes there.
    void ShowOnWayland();
    void DrawSurface();
    static void RedrawSurface(void* data);
    // The area a maximized form covers: the screen (or every monitor) without a border, the
    // work area with one.
    gfx::Rect MaximizedArea() const;
    void DrawWindow();
    void ParentChanged(int width, int height);
    void CursorChanged(bool visible);
    static int SystemHandler(void* event, void* data);
    static void TryGrab(void* data);
    // Follows a foreign parent's size and closes the form when the parent is gone, where the
    // system does not tell us by events.
    static void WatchParent(void* data);

    std::unique_ptr<TWindow> FWindow;
    std::unique_ptr<TPresenter> FPresenter;
    std::unique_ptr<TSurface> FSurface;
    bool FClosing = false;
    bool FInDraw = false;
    gfx::Rect FDrawClip;
    uint64_t FPresentedFrames = 0;
    bool FGrabbed = false;
    int FGrabTries = 0;
};

} // namespace platform::ui
