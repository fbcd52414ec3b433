// X side of the forms: the window made by the toolkit or as a child of a foreign X window,
// the keyboard and pointer grab, and presenting through shared memory.
#define FL_INTERNALS // the foreign-parent child window is handed to the toolkit by its id
#include "platform/ui/Form.h"
#include "platform/ui/FormWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"

#include "gfx/PixelFormat.h"
#include "platform/ui/wayland/WaylandDisplay.h"
#include "platform/ui/x11/XDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace platform::ui {

namespace {

// Another client's grab (a menu held open, a window manager's key binding in progress) ends
// soon; a window manager maps a new window within a few round trips. Retrying for two
// seconds covers both without holding up the show.
constexpr int GrabTries = 40;
constexpr double GrabRetry = 0.05;

} // namespace

// --- Putting bitmaps on screen ------------------------------------------------------------------

// Shared-memory images as large as the window, filled with 32-bit pixels where the server's
// visual is B,G,R,X in memory; elsewhere the toolkit's image call with a per-line conversion.
//
// Two images take turns: the server copies one frame out of one while the next is widened
// into the other, so neither side waits for the other's copy. Each put asks for a completion
// event, so the wait before reusing an image ends when that image's put is done, not when
// everything sent since is.
class TShmPresenter : public TForm::TPresenter {
public:
    explicit TShmPresenter(Window xid) : FXid(xid) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        const Visual* v = fl_visual->visual;
        FShmUsable = std::endian::native == std::endian::little &&
                     XShmQueryVersion(fl_display, &major, &minor, &pixmaps) &&
                     fl_visual->depth >= 24 && v->red_mask == 0xFF0000 &&
                     v->green_mask == 0x00FF00 && v->blue_mask == 0x0000FF;
        if (FShmUsable)
            FCompletion = XShmGetEventBase(fl_display) + ShmCompletion;
    }
    ~TShmPresenter() override { ReleaseImages(); }

    void Put(const gfx::Bitmap& src, int srcX, int srcY, const gfx::Rect& dst, int windowW,
             int windowH) override {
        if (FShmUsable && EnsureImages(windowW, windowH)) {
            TImage& image = FImages[FNext];
            FNext ^= 1;
            WaitUntilRead(image);
            gfx::WidenRowsToBgrx(src.ScanLine(srcY) + size_t(srcX) * 3, src.Stride(),
                                 reinterpret_cast<uint8_t*>(image.Image->data) +
                                     size_t(dst.Top) * size_t(image.Image->bytes_per_line) +
                                     size_t(dst.Left) * 4,
                                 size_t(image.Image->bytes_per_line), dst.Width(), dst.Height());
            image.Sent = NextRequest(fl_display);
            XShmPutImage(fl_display, FXid, fl_gc, image.Image, dst.Left, dst.Top, dst.Left, dst.Top,
                         unsigned(dst.Width()), unsigned(dst.Height()), True);
            XFlush(fl_display);
            return;
        }
        TLine line{&src, srcX, srcY};
        fl_draw_image(LineCallback, &line, dst.Left, dst.Top, dst.Width(), dst.Height(), 3);
    }

private:
    struct TLine {
        const gfx::Bitmap* Source;
        int X, Y;
    };

    struct TImage {
        XImage* Image = nullptr;
        XShmSegmentInfo Shm{};
        bool Attached = false;
        // The put that last read the image (its request number), 0 once it is known done.
        unsigned long Sent = 0;
    };

    static void LineCallback(void* data, int x, int y, int w, uchar* buf) {
        auto* line = static_cast<TLine*>(data);
        const uint8_t* s = line->Source->ScanLine(line->Y + y) + size_t(line->X + x) * 3;
        for (int i = 0; i < w; ++i, s += 3, buf += 3) {
            buf[0] = s[2];
            buf[1] = s[1];
            buf[2] = s[0];
        }
    }

    // The server reports every request it has handled through the events and errors it
    // sends; the put's completion event, or its error, moves that mark past it. Completion
    // events of this window are dropped on the way: the toolkit has no use for them.
    void WaitUntilRead(TImage& image) {
        if (image.Sent == 0)
            return;
        Display* d = fl_display;
        for (;;) {
            XEventsQueued(d, QueuedAfterReading);
            XEvent e;
            while (XCheckTypedWindowEvent(d, FXid, FCompletion, &e)) {
            }
            if (LastKnownRequestProcessed(d) >= image.Sent)
                break;
            pollfd ready{ConnectionNumber(d), POLLIN, 0};
            poll(&ready, 1, -1);
        }
        image.Sent = 0;
    }

    bool EnsureImages(int w, int h) {
        if (FImages[0].Image && FImages[0].Image->width >= w && FImages[0].Image->height >= h)
            return true;
        ReleaseImages();
        return MakeImage(FImages[0], w, h) && MakeImage(FImages[1], w, h);
    }

    bool MakeImage(TImage& image, int w, int h) {
        image.Image = XShmCreateImage(fl_display, fl_visual->visual, unsigned(fl_visual->depth),
                                      ZPixmap, nullptr, &image.Shm, unsigned(w), unsigned(h));
        if (!image.Image || image.Image->bits_per_pixel != 32 ||
            image.Image->byte_order != LSBFirst)
            return Fail();
        image.Shm.shmid =
            shmget(IPC_PRIVATE, size_t(image.Image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        if (image.Shm.shmid < 0)
            return Fail();
        void* address = shmat(image.Shm.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(image.Shm.shmid, IPC_RMID, nullptr);
            return Fail();
        }
        image.Shm.shmaddr = image.Image->data = static_cast<char*>(address);
        image.Shm.readOnly = False;
        unsigned long errors = XErrorCount();
        Status attached = XShmAttach(fl_display, &image.Shm);
        XSync(fl_display, False);
        // Marked for removal at once, so the segment goes with the process however it ends.
        shmctl(image.Shm.shmid, IPC_RMID, nullptr);
        if (!attached || XErrorCount() != errors) {
            shmdt(image.Shm.shmaddr);
            image.Shm.shmaddr = nullptr;
            image.Image->data = nullptr;
            return Fail();
        }
        image.Attached = true;
        return true;
    }

    // Shared memory does not work here (a remote display, say): use the toolkit from now on.
    bool Fail() {
        ReleaseImages();
        FShmUsable = false;
        return false;
    }

    void ReleaseImages() {
        for (TImage& image : FImages) {
            image.Sent = 0;
            if (image.Attached) {
                XShmDetach(fl_display, &image.Shm);
                XSync(fl_display, False);
                image.Attached = false;
            }
            if (image.Shm.shmaddr) {
                shmdt(image.Shm.shmaddr);
                image.Shm.shmaddr = nullptr;
            }
            if (image.Image) {
                image.Image->data = nullptr;
                XDestroyImage(image.Image);
                image.Image = nullptr;
            }
        }
        FNext = 0;
    }

    Window FXid;
    bool FShmUsable = false;
    int FCompletion = 0;
    TImage FImages[2];
    int FNext = 0; // the image the next frame goes into
};

// --- The form ---------------------------------------------------------------------------------

void TForm::Show() {
    if (Visible() || !TApplication::Initialize())
        return;
    FClosing = false;
    // Only a screen-covering form is a Wayland client; the others need an X display.
    if (wayland::Chosen()) {
        if (ParentWindow == 0 && BorderStyle == bsNone && WindowState == wsMaximized)
            ShowOnWayland();
        return;
    }
    if (ParentWindow != 0) {
        if (!CreateChildWindow())
            return;
    } else {
        FWindow = std::make_unique<TWindow>(*this, Left, Top, Width, Height);
        if (BorderStyle == bsNone)
            FWindow->border(0);
        if (WindowState == wsMaximized) {
            const gfx::Rect area = MaximizedArea();
            FWindow->resize(area.Left, area.Top, area.Width(), area.Height());
            if (BorderStyle == bsNone) {
                // A window that takes the input outright is no window manager's business:
                // unmanaged, it lies above every panel and dock as it is mapped (some window
                // managers keep docks above a full-screen window that is not focused) and
                // has no taskbar entry.
                if (GrabInput)
                    FWindow->set_override();
                else
                    FWindow->fullscreen();
            }
        }
        FWindow->show();
    }
    // The window's own destruction by another client comes to us as a structure event too.
    Fl::remove_system_handler(SystemHandler);
    Fl::add_system_handler(SystemHandler, nullptr);
    if (ParentWindow == 0) {
        XSync(fl_display, False);
        if (GrabInput) {
            FGrabTries = 0;
            TryGrab(this);
        } else {
            // A window manager gives a new window the focus only when asked (and some not
            // even then).
            RequestActivation(Handle());
        }
    }
    FPresenter = std::make_unique<TShmPresenter>(fl_xid(FWindow.get()));
    CursorChanged(CursorVisible());
    FormShow();
}

bool TForm::CreateChildWindow() {
    Display* d = fl_display;
    Window parent = ParentWindow;
    unsigned long errors = XErrorCount();
    XWindowAttributes pa;
    if (!XGetWindowAttributes(d, parent, &pa) || XErrorCount() != errors)
        return false;
    FWindow = std::make_unique<TWindow>(*this, Left, Top, Width, Height);
    FWindow->border(0);
    XSetWindowAttributes attr{};
    attr.colormap = fl_colormap;
    attr.border_pixel = 0;
    attr.bit_gravity = NorthWestGravity;
    // A child of the root is a top-level window; no window manager may frame it.
    attr.override_redirect = parent == pa.root;
    attr.event_mask = ExposureMask | StructureNotifyMask;
    if (AcceptInput)
        attr.event_mask |= KeyPressMask | KeyReleaseMask | KeymapStateMask | FocusChangeMask |
                           ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                           PointerMotionMask;
    Window xid = XCreateWindow(
        d, parent, Left, Top, unsigned(std::max(Width, 1)), unsigned(std::max(Height, 1)), 0,
        fl_visual->depth, InputOutput, fl_visual->visual,
        CWColormap | CWBorderPixel | CWBitGravity | CWEventMask | CWOverrideRedirect, &attr);
    XSync(d, False);
    if (xid == 0 || XErrorCount() != errors) {
        FWindow.reset();
        return false;
    }
    Fl_X::set_xid(FWindow.get(), xid);
    FWindow->set_visible();
    // The parent's resizing and destruction come to us as structure events.
    XSelectInput(d, parent, pa.your_event_mask | StructureNotifyMask);
    XMapWindow(d, xid);
    XSync(d, False);
    return true;
}

int TForm::SystemHandler(void* event, void*) {
    const XEvent* e = static_cast<const XEvent*>(event);
    // Handlers may close forms, which changes the list.
    std::vector<TForm*> forms = LiveForms();
    for (TForm* f : forms) {
        if (!f->FWindow || f->FClosing ||
            std::find(LiveForms().begin(), LiveForms().end(), f) == LiveForms().end())
            continue;
        if (e->type == ConfigureNotify && f->ParentWindow != 0 &&
            e->xconfigure.window == f->ParentWindow)
            f->ParentChanged(e->xconfigure.width, e->xconfigure.height);
        else if (e->type == DestroyNotify &&
                 ((f->ParentWindow != 0 && e->xdestroywindow.window == f->ParentWindow) ||
                  e->xdestroywindow.window == f->Handle()))
            f->Close();
    }
    return 0;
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

// X tells a foreign parent's resizing and destruction by structure events (SystemHandler).
void TForm::WatchParent(void*) {}

void TForm::ParentChanged(int width, int height) {
    if (FWindow && (width != FWindow->w() || height != FWindow->h()))
        FWindow->resize(Left, Top, width, height);
}

uint32_t TForm::Handle() const {
    return FWindow && FWindow->shown() ? uint32_t(fl_xid(FWindow.get())) : 0;
}

} // namespace platform::ui
