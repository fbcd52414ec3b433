// Wayland side of the forms: the show's surfaces, one per output, and presenting through
// shared-memory buffers.
#include "platform/ui/wayland/WaylandSurface.h"

#include "base/Trace.h"
#include "gfx/PixelFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/wayland/WaylandDisplay.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <FL/Fl.H>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace platform::ui {

namespace {

using wayland::Globals;

// Two buffers let the compositor read one frame while the next is drawn; a third covers a
// compositor that keeps the last frame until the next one arrives. More would only cost memory.
constexpr size_t MostBuffers = 3;
// A compositor sizes a new surface within a few round trips.
constexpr int ConfigureTries = 20;

struct TBuffer {
    wl_buffer* Buffer = nullptr;
    uint8_t* Data = nullptr;
    size_t Size = 0;
    int Stride = 0;
    bool Busy = false; // the compositor may be reading it
    // What changed on screen since this buffer last went out, to bring over before reuse.
    gfx::Rect Stale;

    ~TBuffer() {
        if (Buffer)
            wl_buffer_destroy(Buffer);
        if (Data)
            munmap(Data, Size);
    }
};

void BufferRelease(void* data, wl_buffer*) {
    static_cast<TBuffer*>(data)->Busy = false;
}

const wl_buffer_listener BufferListener = {BufferRelease};

} // namespace

struct TForm::TSurface::TOutputSurface {
    TForm::TSurface* Owner = nullptr;
    wl_surface* Surface = nullptr;
    zwlr_layer_surface_v1* Layer = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wl_callback* Frame = nullptr;
    gfx::Rect Area; // client coordinates of the form
    wayland::TSurfaceInfo Info;
    int Width = 0, Height = 0; // as the compositor configured it
    bool Configured = false;
    std::vector<std::unique_ptr<TBuffer>> Buffers;
    TBuffer* Back = nullptr;  // the frame being drawn
    TBuffer* Front = nullptr; // the last frame sent
    gfx::Rect Damage;         // surface coordinates, drawn into Back since it was taken

    ~TOutputSurface() {
        if (Frame)
            wl_callback_destroy(Frame);
        Buffers.clear();
        if (Layer)
            zwlr_layer_surface_v1_destroy(Layer);
        if (Toplevel)
            xdg_toplevel_destroy(Toplevel);
        if (XdgSurface)
            xdg_surface_destroy(XdgSurface);
        if (Surface) {
            wayland::UnregisterSurface(Surface);
            wl_surface_destroy(Surface);
        }
    }

    TBuffer* NewBuffer() {
        auto b = std::make_unique<TBuffer>();
        b->Stride = Width * 4;
        b->Size = size_t(b->Stride) * size_t(Height);
        int fd = memfd_create("imagesaver-frame", MFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        if (ftruncate(fd, off_t(b->Size)) != 0) {
            close(fd);
            return nullptr;
        }
        void* data = mmap(nullptr, b->Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        b->Data = static_cast<uint8_t*>(data);
        wl_shm_pool* pool = wl_shm_create_pool(Globals().Shm, fd, int32_t(b->Size));
        b->Buffer =
            wl_shm_pool_create_buffer(pool, 0, Width, Height, b->Stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wayland::UseFrameQueue(reinterpret_cast<wl_proxy*>(b->Buffer));
        wl_buffer_add_listener(b->Buffer, &BufferListener, b.get());
        // A new buffer holds nothing of what is on screen yet.
        b->Stale = {0, 0, Width, Height};
        Buffers.push_back(std::move(b));
        return Buffers.back().get();
    }

    void CopyFromFront(const gfx::Rect& r) {
        if (r.IsEmpty())
            return;
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(Back->Data + size_t(y) * size_t(Back->Stride) + size_t(r.Left) * 4,
                        Front->Data + size_t(y) * size_t(Front->Stride) + size_t(r.Left) * 4,
                        size_t(r.Width()) * 4);
    }

    // The buffer to draw into the area of the next frame, holding what is on screen now
    // everywhere else. What was stale in it comes over from the last frame sent once, just
    // before the first drawing, and only outside that drawing's area: a frame drawn whole (a
    // cross-fade's) copies nothing.
    TBuffer* BackFor(const gfx::Rect& area) {
        if (!TakeBack())
            return nullptr;
        gfx::Rect stale = Back->Stale.Intersect({0, 0, Width, Height});
        Back->Stale = {};
        if (!Front || Front == Back || stale.IsEmpty())
            return Back;
        gfx::Rect in = stale.Intersect(area);
        if (in.IsEmpty()) {
            CopyFromFront(stale);
            return Back;
        }
        CopyFromFront({stale.Left, stale.Top, stale.Right, in.Top});
        CopyFromFront({stale.Left, in.Bottom, stale.Right, stale.Bottom});
        CopyFromFront({stale.Left, in.Top, in.Left, in.Bottom});
        CopyFromFront({in.Right, in.Top, stale.Right, in.Bottom});
        return Back;
    }

    // The buffer to draw the next frame into: one the compositor is not reading.
    TBuffer* TakeBack() {
        if (Back)
            return Back;
        for (;;) {
            for (auto& b : Buffers)
                if (!b->Busy) {
                    Back = b.get();
                    break;
                }
            if (!Back && Buffers.size() < MostBuffers)
                Back = NewBuffer();
            if (Back || Buffers.empty())
                break;
            // Every buffer is still the compositor's: wait until it lets one go.
            wayland::DispatchFramesBlocking();
        }
        return Back;
    }

    void Send() {
        if (!Back || Damage.IsEmpty() || Frame || !Configured)
            return;
        wl_surface_attach(Surface, Back->Buffer, 0, 0);
        wl_surface_damage_buffer(Surface, Damage.Left, Damage.Top, Damage.Width(), Damage.Height());
        Frame = wl_surface_frame(Surface);
        wayland::UseFrameQueue(reinterpret_cast<wl_proxy*>(Frame));
        wl_callback_add_listener(Frame, &FrameListener, this);
        wl_surface_commit(Surface);
        Back->Busy = true;
        for (auto& b : Buffers)
            if (b.get() != Back)
                b->Stale = b->Stale.Unite(Damage);
        Front = Back;
        Back = nullptr;
        Damage = {};
        ++Owner->FForm.FPresentedFrames;
    }

    static void FrameDone(void* data, wl_callback* callback, uint32_t) {
        auto* s = static_cast<TOutputSurface*>(data);
        wl_callback_destroy(callback);
        s->Frame = nullptr;
        // What was drawn while the compositor was busy goes out now.
        s->Send();
    }
    static constexpr wl_callback_listener FrameListener = {FrameDone};

    void Configure(int w, int h) {
        if (w <= 0 || h <= 0) {
            w = Area.Width();
            h = Area.Height();
        }
        if (w != Width || h != Height) {
            Back = Front = nullptr;
            Buffers.clear();
            Width = w;
            Height = h;
            Damage = {};
        }
        Configured = true;
    }

    static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                               uint32_t w, uint32_t h) {
        auto* s = static_cast<TOutputSurface*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        s->Configure(int(w), int(h));
    }
    static void LayerClosed(void* data, zwlr_layer_surface_v1*) {
        static_cast<TOutputSurface*>(data)->Owner->Closed();
    }
    static constexpr zwlr_layer_surface_v1_listener LayerListener = {LayerConfigure, LayerClosed};

    static void XdgConfigure(void* data, xdg_surface* surface, uint32_t serial) {
        auto* s = static_cast<TOutputSurface*>(data);
        xdg_surface_ack_configure(surface, serial);
        s->Configure(s->PendingW, s->PendingH);
    }
    static constexpr xdg_surface_listener XdgListener = {XdgConfigure};

    static void ToplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
        auto* s = static_cast<TOutputSurface*>(data);
        s->PendingW = w;
        s->PendingH = h;
    }
    static void ToplevelClose(void* data, xdg_toplevel*) {
        static_cast<TOutputSurface*>(data)->Owner->Closed();
    }
    static constexpr xdg_toplevel_listener ToplevelListener = {ToplevelConfigure, ToplevelClose,
                                                               nullptr, nullptr};

    int PendingW = 0, PendingH = 0;
};

TForm::TSurface::TSurface(TForm& form) : FForm(form) {}

TForm::TSurface::~TSurface() {
    Fl::remove_timeout(CloseForm, &FForm);
    FOutputs.clear();
    wayland::Flush();
}

void TForm::TSurface::CloseForm(void* data) {
    static_cast<TForm*>(data)->Close();
}

void TForm::TSurface::Closed() {
    // The compositor took a surface away (its output went, or it ends the layer): the show
    // ends as it does on a key. Not from inside the compositor's event, which frees the
    // surface it is about.
    if (!FClosed) {
        FClosed = true;
        Fl::add_timeout(0.0, CloseForm, &FForm);
    }
}

bool TForm::TSurface::Create(bool allOutputs) {
    std::vector<wayland::TOutput> outputs = wayland::Outputs();
    if (outputs.empty())
        return false;
    if (!allOutputs)
        outputs.resize(1);
    std::vector<gfx::Rect> rects;
    for (const auto& o : outputs)
        rects.push_back(o.Rect);
    const gfx::Rect bounds = MonitorsBounds(rects);
    FWidth = bounds.Width();
    FHeight = bounds.Height();
    const wayland::TGlobals& g = Globals();
    for (const auto& o : outputs) {
        auto s = std::make_unique<TOutputSurface>();
        s->Owner = this;
        s->Area = o.Rect.Offset(-bounds.Left, -bounds.Top);
        s->Info = {s->Area.Left, s->Area.Top};
        s->Surface = wl_compositor_create_surface(g.Compositor);
        wayland::RegisterSurface(s->Surface, &s->Info);
        if (g.LayerShell) {
            // Above panels and full-screen windows, over the whole output, with the keyboard
            // to itself for as long as it is there.
            s->Layer = zwlr_layer_shell_v1_get_layer_surface(g.LayerShell, s->Surface, o.Output,
                                                             ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                             "imagesaver");
            zwlr_layer_surface_v1_add_listener(s->Layer, &TOutputSurface::LayerListener, s.get());
            zwlr_layer_surface_v1_set_anchor(s->Layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
            zwlr_layer_surface_v1_set_size(s->Layer, 0, 0);
            zwlr_layer_surface_v1_set_exclusive_zone(s->Layer, -1);
            zwlr_layer_surface_v1_set_keyboard_interactivity(
                s->Layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        } else {
            s->XdgSurface = xdg_wm_base_get_xdg_surface(g.WmBase, s->Surface);
            xdg_surface_add_listener(s->XdgSurface, &TOutputSurface::XdgListener, s.get());
            s->Toplevel = xdg_surface_get_toplevel(s->XdgSurface);
            xdg_toplevel_add_listener(s->Toplevel, &TOutputSurface::ToplevelListener, s.get());
            xdg_toplevel_set_title(s->Toplevel, FForm.Caption.c_str());
            xdg_toplevel_set_app_id(s->Toplevel, "imagesaver");
            xdg_toplevel_set_fullscreen(s->Toplevel, o.Output);
        }
        wl_surface_commit(s->Surface);
        FOutputs.push_back(std::move(s));
    }
    for (int i = 0; i < ConfigureTries; ++i) {
        if (std::all_of(FOutputs.begin(), FOutputs.end(),
                        [](const auto& s) { return s->Configured; }))
            break;
        if (wl_display_roundtrip(g.Display) < 0)
            _exit(0); // the compositor went away
    }
    return std::any_of(FOutputs.begin(), FOutputs.end(),
                       [](const auto& s) { return s->Configured; });
}

void TForm::TSurface::Invalidate(const gfx::Rect& area) {
    FInvalid = FInvalid.Unite(area.Intersect({0, 0, FWidth, FHeight}));
}

gfx::Rect TForm::TSurface::TakeInvalid() {
    gfx::Rect r = FInvalid;
    FInvalid = {};
    return r;
}

void TForm::TSurface::Fill(const gfx::Rect& area, uint32_t bgrx) {
    for (auto& s : FOutputs) {
        gfx::Rect d = area.Intersect(s->Area).Offset(-s->Area.Left, -s->Area.Top);
        d = d.Intersect({0, 0, s->Width, s->Height});
        TBuffer* b = d.IsEmpty() || !s->Configured ? nullptr : s->BackFor(d);
        if (!b)
            continue;
        for (int y = d.Top; y < d.Bottom; ++y) {
            auto* p = reinterpret_cast<uint32_t*>(b->Data + size_t(y) * size_t(b->Stride)) + d.Left;
            std::fill(p, p + d.Width(), bgrx);
        }
        s->Damage = s->Damage.Unite(d);
    }
}

void TForm::TSurface::Put(const gfx::Bitmap& src, int srcX, int srcY, const gfx::Rect& dst) {
    for (auto& s : FOutputs) {
        gfx::Rect part = dst.Intersect(s->Area);
        gfx::Rect d =
            part.Offset(-s->Area.Left, -s->Area.Top).Intersect({0, 0, s->Width, s->Height});
        TBuffer* b = d.IsEmpty() || !s->Configured ? nullptr : s->BackFor(d);
        if (!b)
            continue;
        // d in the form's coordinates is d + the surface's offset; the bitmap starts at dst.
        int bx = srcX + (d.Left + s->Area.Left - dst.Left);
        int by = srcY + (d.Top + s->Area.Top - dst.Top);
        gfx::WidenRowsToBgrx(src.ScanLine(by) + size_t(bx) * 3, src.Stride(),
                             b->Data + size_t(d.Top) * size_t(b->Stride) + size_t(d.Left) * 4,
                             size_t(b->Stride), d.Width(), d.Height());
        s->Damage = s->Damage.Unite(d);
    }
}

void TForm::TSurface::Commit() {
    // A frame callback that came while this frame was drawn sends it from here.
    wayland::DispatchFrames();
    for (auto& s : FOutputs)
        s->Send();
    wayland::Flush();
}

// --- The form -----------------------------------------------------------------------------------

void TForm::ShowOnWayland() {
    FSurface = std::make_unique<TSurface>(*this);
    if (!FSurface->Create(CoverAllMonitors)) {
        FSurface.reset();
        return;
    }
    // The layer shell's exclusive keyboard (or the compositor's focus on a full-screen
    // toplevel) is the Wayland form of a grab.
    FGrabbed = GrabInput;
    FSurface->Invalidate({0, 0, FSurface->Width(), FSurface->Height()});
    Fl::add_timeout(0.0, RedrawSurface, this);
    FormShow();
}

void TForm::RedrawSurface(void* data) {
    static_cast<TForm*>(data)->DrawSurface();
}

void TForm::DrawSurface() {
    if (!FSurface || FInDraw)
        return;
    FDrawClip = FSurface->TakeInvalid();
    if (FDrawClip.IsEmpty())
        return;
    FInDraw = true;
    try {
        Paint(FDrawClip);
    } catch (...) {
        base::TraceSwallowed("paint");
        // A failed paint leaves the old pixels; the next one tries again.
    }
    FInDraw = false;
    FSurface->Commit();
}

} // namespace platform::ui
