#pragma once
// The Wayland side's connection to the compositor: which side the environment asks for, the
// globals the show binds, the outputs, and the seat's input, which goes through the same
// message filter as on X11. Not for use above platform/ui.

#include "gfx/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

struct wl_display;
struct wl_proxy;
struct wl_compositor;
struct wl_shm;
struct wl_output;
struct wl_surface;
struct wl_seat;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

namespace platform::ui::wayland {

enum class TBackend { X11, Wayland };

// The window layer's side from the environment's values (null for unset): Wayland where
// WAYLAND_DISPLAY names a compositor and DISPLAY is unset, or where IMAGESAVER_BACKEND says
// "wayland" (and a compositor is named); X11 otherwise, and whenever IMAGESAVER_BACKEND says
// "x11".
TBackend ChooseBackend(const char* waylandDisplay, const char* display, const char* backend);
// The choice for this process's environment, made once.
bool Chosen();

// Connects to the compositor and learns its globals and outputs; false when it cannot.
// The connection then serves inside the toolkit's loop. Safe to call more than once.
bool Open();
// Empty when the compositor can be reached; otherwise what the user is told.
std::string Unreachable();

struct TOutput {
    wl_output* Output = nullptr;
    uint32_t Name = 0;
    gfx::Rect Rect; // in the compositor's layout
    int X = 0, Y = 0, Width = 0, Height = 0;
};

struct TGlobals {
    wl_display* Display = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    wl_seat* Seat = nullptr;
    xdg_wm_base* WmBase = nullptr;
    zwlr_layer_shell_v1* LayerShell = nullptr;
};
TGlobals& Globals();
// The outputs with a size, left to right, top to bottom.
std::vector<TOutput> Outputs();

// Where a surface of ours lies in its form (client coordinates), for the pointer's position;
// the side that made the surface keeps it up to date.
struct TSurfaceInfo {
    int OffsetX = 0, OffsetY = 0;
};
void RegisterSurface(wl_surface* surface, TSurfaceInfo* info);
void UnregisterSurface(wl_surface* surface);

// Sends what is queued to the compositor.
void Flush();
// The surfaces' frame callbacks and buffers answer on a queue of their own, so presenting can
// learn of them between two frames without handling input or configuration in the middle of
// a paint. A frame follows the last one on the main thread without the toolkit's loop reading
// the connection in between (the animation thread hands over the next frame at once), so
// without this a frame callback waits for the end of the transition.
void UseFrameQueue(wl_proxy* proxy);
// Handles what the frame queue holds and what the connection has ready, without waiting.
// Other events read on the way stay queued for the toolkit's loop.
void DispatchFrames();
// Waits for the compositor's next events and handles those of the frame queue; a compositor
// that went away ends the process with code 0, as the X side does when its server goes.
void DispatchFramesBlocking();

} // namespace platform::ui::wayland
