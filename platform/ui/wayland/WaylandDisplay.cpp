/*
 * Connects the process to the Wayland compositor and feeds it into the toolkit's loop. Open binds
 * the registry's globals, tracks each output's place in the layout and wires the seat's keyboard
 * and pointer, whose events become TInputEvents passed through TranslateInput to the application's
 * message filter. The shared state in this unit is the globals, the output list, the surface
 * offsets and the single input record. A second event queue carries frame callbacks, so presenting
 * can drain it without dispatching input or configuration. Outputs and Unreachable open the
 * connection themselves; the other calls expect Open to have succeeded.
 */
#include "platform/ui/wayland/WaylandDisplay.h"

#include "platform/ui/Application.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Messages.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace platform::ui::wayland {

// Example: WAYLAND_DISPLAY "wayland-0" with DISPLAY ":0" and no backend gives X11, because both
// servers are named; the same with IMAGESAVER_BACKEND "wayland" gives Wayland.
TBackend ChooseBackend(const char* waylandDisplay, const char* display, const char* backend) {
    bool compositorNamed = waylandDisplay && *waylandDisplay;
    std::string asked = backend ? backend : "";
    if (asked == "x11" || !compositorNamed)
        return TBackend::X11;
    if (asked == "wayland" || !display || !*display)
        return TBackend::Wayland;
    return TBackend::X11;
}

bool Chosen() {
    // A function-local static, so the environment is read on the first call only; later changes to
    // it do not alter the answer.
    static const bool wayland =
        ChooseBackend(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                      std::getenv("IMAGESAVER_BACKEND")) == TBackend::Wayland;
    return wayland;
}

namespace {

TGlobals G;
wl_event_queue* FrameQueue = nullptr;
bool Opened = false;
// Once a connection attempt has failed, Open answers false at once and never retries.
bool Failed = false;

// One per bound wl_output; the mode size is used only when the xdg-output extension gave no
// logical geometry.
struct TOutputEntry {
    TOutput Output;
    int ModeW = 0, ModeH = 0;
    // Where the output lies in the layout: wl_output's own position is the physical one, which
    // compositors leave at 0,0; the xdg-output extension tells the layout's.
    zxdg_output_v1* XdgOutput = nullptr;
    // Set by the first logical position; from then on OutputDone takes the logical values over the
    // physical ones.
    bool HasLogical = false;
    int LogicalX = 0, LogicalY = 0, LogicalW = 0, LogicalH = 0;
    // Erasing an entry from OutputList therefore also releases its xdg-output object.
    ~TOutputEntry() {
        if (XdgOutput)
            zxdg_output_v1_destroy(XdgOutput);
    }
};
zxdg_output_manager_v1* XdgOutputManager = nullptr;
std::vector<std::unique_ptr<TOutputEntry>> OutputList;
std::map<wl_surface*, TSurfaceInfo*> Surfaces;

// --- Outputs ------------------------------------------------------------------------------------

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t) {
    auto* e = static_cast<TOutputEntry*>(data);
    e->Output.X = x;
    e->Output.Y = y;
}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
    auto* e = static_cast<TOutputEntry*>(data);
    // Only the current mode sets the size; other advertised modes are ignored.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        e->ModeW = w;
        e->ModeH = h;
    }
}

// Runs on wl_output's done and on the extension's done, so it must be repeatable. Example: logical
// position 1920,0 and size 1280x1024 give Rect {1920, 0, 3200, 1024}, the right and bottom edges
// being exclusive.
void OutputDone(void* data, wl_output*) {
    auto* e = static_cast<TOutputEntry*>(data);
    TOutput& o = e->Output;
    if (e->HasLogical) {
        o.X = e->LogicalX;
        o.Y = e->LogicalY;
        o.Width = e->LogicalW;
        o.Height = e->LogicalH;
    } else {
        o.Width = e->ModeW;
        o.Height = e->ModeH;
    }
    o.Rect = {o.X, o.Y, o.X + o.Width, o.Y + o.Height};
}

void OutputScale(void*, wl_output*, int32_t) {}

void XdgOutputPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* e = static_cast<TOutputEntry*>(data);
    e->HasLogical = true;
    e->LogicalX = x;
    e->LogicalY = y;
}

void XdgOutputSize(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
    auto* e = static_cast<TOutputEntry*>(data);
    e->LogicalW = w;
    e->LogicalH = h;
}

void XdgOutputDone(void* data, zxdg_output_v1*) {
    // Up to version 2 the extension's own done; later ones end with wl_output's.
    OutputDone(data, nullptr);
}

void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

// The members must follow the protocol's event order, since the library calls them by index.
const zxdg_output_v1_listener XdgOutputListener = {XdgOutputPosition, XdgOutputSize, XdgOutputDone,
                                                   XdgOutputName, XdgOutputDescription};

// Called both when an output appears and when the manager is bound, so the layout is watched
// whichever global the registry announces first; the null check keeps an output from getting two
// xdg-output objects. The entry's address stays valid because the list holds unique_ptrs.
void WatchLayout(TOutputEntry& e) {
    if (XdgOutputManager && !e.XdgOutput) {
        e.XdgOutput = zxdg_output_manager_v1_get_xdg_output(XdgOutputManager, e.Output.Output);
        zxdg_output_v1_add_listener(e.XdgOutput, &XdgOutputListener, &e);
    }
}

// Outputs are bound at version 2 or lower, so the last two events, which need a later version,
// never arrive.
const wl_output_listener OutputListener = {OutputGeometry, OutputMode, OutputDone,
                                           OutputScale,    nullptr,    nullptr};

// --- Input --------------------------------------------------------------------------------------

struct TInput {
    wl_keyboard* Keyboard = nullptr;
    wl_pointer* Pointer = nullptr;
    xkb_context* Context = nullptr;
    xkb_keymap* Keymap = nullptr;
    xkb_state* State = nullptr;
    wl_surface* PointerSurface = nullptr;
    int PointerX = 0, PointerY = 0;
    // Cleared only when the seat loses its pointer; leaving a surface keeps it set.
    bool PointerPlaced = false; // the position is one the pointer had over a surface of ours
} Input;

// Any event counts as user activity, even one TranslateInput declines.
void Deliver(const TInputEvent& event) {
    NoteUserInput();
    TMsg msg;
    if (TranslateInput(event, msg))
        TApplication::FilterMessage(msg);
}

// The compositor hands over the fd; every path closes it. If the keymap cannot be read or
// compiled, the previous keymap and state stay in use.
void KeyboardKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(Input.Context, static_cast<const char*>(text),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    xkb_state_unref(Input.State);
    xkb_keymap_unref(Input.Keymap);
    Input.Keymap = keymap;
    // The new state starts with no modifiers until the next modifiers event.
    Input.State = xkb_state_new(keymap);
}

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    if (!Input.State)
        return;
    // Wayland sends evdev key codes, which xkbcommon numbers 8 higher.
    xkb_keycode_t code = key + 8;
    // The key's own symbol, without Shift or Caps Lock, as the X side's toolkit reports keys.
    const xkb_keysym_t* syms = nullptr;
    xkb_layout_index_t layout = xkb_state_key_get_layout(Input.State, code);
    int count = xkb_keymap_key_get_syms_by_level(
        Input.Keymap, code, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
    TInputEvent e;
    e.Event = state == WL_KEYBOARD_KEY_STATE_PRESSED ? FL_KEYDOWN : FL_KEYUP;
    e.Key = count > 0 ? unsigned(syms[0]) : 0;
    // Effective modifiers come from the masks KeyboardModifiers feeds into the state.
    e.Alt =
        xkb_state_mod_name_is_active(Input.State, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    // Key events carry the pointer's last known position.
    e.X = Input.PointerX;
    e.Y = Input.PointerY;
    Deliver(e);
}

void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    if (Input.State)
        xkb_state_update_mask(Input.State, depressed, latched, locked, 0, 0, group);
}

void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener KeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                               KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// Turns surface-local coordinates into form coordinates by adding the registered offset, or none
// for a surface not registered. Example: offset 1920,0 and a pointer at 10.5,20 give 1930,20, the
// fraction dropped.
void SetPointerPosition(wl_fixed_t sx, wl_fixed_t sy) {
    int ox = 0, oy = 0;
    if (auto it = Surfaces.find(Input.PointerSurface); it != Surfaces.end()) {
        ox = it->second->OffsetX;
        oy = it->second->OffsetY;
    }
    Input.PointerX = wl_fixed_to_int(sx) + ox;
    Input.PointerY = wl_fixed_to_int(sy) + oy;
}

// The exit rules' tolerance of small moves counts moves, so they must come as X would report
// them in the one window that covers every output there.
void MovePointerTo(wl_fixed_t sx, wl_fixed_t sy) {
    const int lastX = Input.PointerX, lastY = Input.PointerY;
    SetPointerPosition(sx, sy);
    // A fine mouse reports fractions of a pixel; X reports a move only once the pointer is on
    // another pixel, so a hand resting on the mouse must not end the show here sooner.
    if (Input.PointerX == lastX && Input.PointerY == lastY)
        return;
    TInputEvent e;
    e.Event = FL_MOVE;
    e.X = Input.PointerX;
    e.Y = Input.PointerY;
    Deliver(e);
}

void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t sx,
                  wl_fixed_t sy) {
    // A surface we do not know still becomes the pointer surface; SetPointerPosition then adds no
    // offset.
    Input.PointerSurface = surface;
    // From one output's surface onto another's is a move, where X has one window; the first
    // entry, a surface coming up under a still pointer, is none.
    if (Input.PointerPlaced)
        MovePointerTo(sx, sy);
    else
        SetPointerPosition(sx, sy);
    Input.PointerPlaced = true;
    // No cursor over the show while the program's cursor count hides it.
    if (!CursorVisible())
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
    // The position and PointerPlaced are kept, so entering another surface next counts as a move.
    Input.PointerSurface = nullptr;
}

void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    MovePointerTo(sx, sy);
}

// Buttons other than the three are delivered with Button 0.
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    TInputEvent e;
    e.Event = state == WL_POINTER_BUTTON_STATE_PRESSED ? FL_PUSH : FL_RELEASE;
    switch (button) {
    case BTN_LEFT:
        e.Button = FL_LEFT_MOUSE;
        break;
    case BTN_MIDDLE:
        e.Button = FL_MIDDLE_MOUSE;
        break;
    case BTN_RIGHT:
        e.Button = FL_RIGHT_MOUSE;
        break;
    default:
        e.Button = 0;
        break;
    }
    e.X = Input.PointerX;
    e.Y = Input.PointerY;
    Deliver(e);
}

void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    // Only vertical scrolling counts, and only its sign: a value of 15.0 or 0.5 both give a delta
    // of 1.
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0)
        return;
    TInputEvent e;
    e.Event = FL_MOUSEWHEEL;
    e.WheelDelta = value > 0 ? 1 : -1;
    e.X = Input.PointerX;
    e.Y = Input.PointerY;
    Deliver(e);
}

void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// The last slot's event needs a later seat version than the one bound, so it is never called.
const wl_pointer_listener PointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, nullptr};

// Creates or drops the keyboard and pointer as the seat's capabilities change, each at most once.
void SeatCapabilities(void*, wl_seat* seat, uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !Input.Keyboard) {
        Input.Keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(Input.Keyboard, &KeyboardListener, nullptr);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && Input.Keyboard) {
        wl_keyboard_destroy(Input.Keyboard);
        Input.Keyboard = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !Input.Pointer) {
        Input.Pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(Input.Pointer, &PointerListener, nullptr);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && Input.Pointer) {
        wl_pointer_destroy(Input.Pointer);
        Input.Pointer = nullptr;
        // Reset so a later pointer's first entry is not counted as a move.
        Input.PointerSurface = nullptr;
        Input.PointerPlaced = false;
    }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

// --- Globals ------------------------------------------------------------------------------------

void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) {
    // The compositor pings to check that the client is responsive; each ping needs its pong.
    xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener WmBaseListener = {WmBasePing};

void RegistryGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    // Binds at the lower of the advertised and supported versions: a seat offered at version 9 is
    // bound at 5.
    auto bind = [&](const wl_interface* i, uint32_t highest) {
        return wl_registry_bind(registry, name, i, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        G.Compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        G.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !G.Seat) {
        G.Seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(G.Seat, &SeatListener, nullptr);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        G.WmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(G.WmBase, &WmBaseListener, nullptr);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        G.LayerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        XdgOutputManager =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
        // Outputs announced before the manager are watched now.
        for (auto& e : OutputList)
            WatchLayout(*e);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto entry = std::make_unique<TOutputEntry>();
        entry->Output.Name = name;
        entry->Output.Output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        // The entry's own address is the listener data; moving the unique_ptr into the list below
        // leaves it in place.
        wl_output_add_listener(entry->Output.Output, &OutputListener, entry.get());
        WatchLayout(*entry);
        OutputList.push_back(std::move(entry));
    }
}

// Names that are not outputs match no entry and change nothing.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t name) {
    // An output unplugged while the show runs: its surface is closed by the compositor.
    std::erase_if(OutputList, [name](const auto& e) { return e->Output.Name == name; });
}

const wl_registry_listener RegistryListener = {RegistryGlobal, RegistryGlobalRemove};

[[noreturn]] void CompositorGone() {
    // Nothing is left to draw on or to give back; as on X11, ending at once keeps a thread
    // from touching the dead connection.
    _exit(0);
}

// Handles only frame-queue events already read from the socket; it does not read.
void DispatchFramesPending() {
    if (FrameQueue && wl_display_dispatch_queue_pending(G.Display, FrameQueue) < 0)
        CompositorGone();
}

void OnDisplayReadable(int, void*) {
    // Reads the socket and dispatches the default queue; frame events read along the way are
    // handled next.
    if (wl_display_dispatch(G.Display) < 0)
        CompositorGone();
    DispatchFramesPending();
}

// Before the loop sleeps, everything queued goes out, and what presenting read from the
// connection is handled.
void BeforeWait(void*) {
    if (wl_display_dispatch_pending(G.Display) < 0)
        CompositorGone();
    DispatchFramesPending();
    Flush();
}

} // namespace

// Idempotent: after the first success later calls return true without touching the connection.
bool Open() {
    if (Opened)
        return true;
    if (Failed)
        return false;
    G.Display = wl_display_connect(nullptr);
    if (!G.Display) {
        Failed = true;
        return false;
    }
    // Created before the registry is watched, so the first keymap event, which arrives during the
    // roundtrips, can be compiled.
    Input.Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_registry* registry = wl_display_get_registry(G.Display);
    wl_registry_add_listener(registry, &RegistryListener, nullptr);
    // Globals, then the outputs' and the seat's first events.
    if (wl_display_roundtrip(G.Display) < 0 || wl_display_roundtrip(G.Display) < 0 ||
        !G.Compositor || !G.Shm || (!G.LayerShell && !G.WmBase)) {
        wl_display_disconnect(G.Display);
        // Cleared so Globals() shows no pointers from the dropped connection.
        G = {};
        Failed = true;
        return false;
    }
    // Made only after setup succeeds; without it UseFrameQueue and DispatchFrames do nothing.
    FrameQueue = wl_display_create_queue(G.Display);
    Fl::add_fd(wl_display_get_fd(G.Display), FL_READ, OnDisplayReadable);
    // The toolkit calls this check before each wait, so requests made while handling events are
    // flushed before the loop sleeps.
    Fl::add_check(BeforeWait);
    Opened = true;
    return true;
}

// Tries to connect, so it may open the connection as a side effect.
std::string Unreachable() {
    if (Open())
        return {};
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return std::string("cannot connect to the Wayland compositor \"") + (name ? name : "") +
           "\" (or it offers no shell to show on)";
}

TGlobals& Globals() {
    return G;
}

std::vector<TOutput> Outputs() {
    std::vector<TOutput> outputs;
    if (!Open())
        return outputs;
    // Outputs without a size yet, whose done event has not come, are left out.
    for (const auto& e : OutputList)
        if (e->Output.Width > 0 && e->Output.Height > 0)
            outputs.push_back(e->Output);
    // Sorted by X, then Y; the stable sort keeps registry order for equal positions. Example:
    // outputs at 1920,0 and 0,0 come back as 0,0 first.
    std::stable_sort(outputs.begin(), outputs.end(), [](const TOutput& a, const TOutput& b) {
        return a.X != b.X ? a.X < b.X : a.Y < b.Y;
    });
    return outputs;
}

void RegisterSurface(wl_surface* surface, TSurfaceInfo* info) {
    // Registering a surface again replaces its info pointer.
    Surfaces[surface] = info;
}

void UnregisterSurface(wl_surface* surface) {
    Surfaces.erase(surface);
    // Keeps the pointer's position from being read against a surface that is gone.
    if (Input.PointerSurface == surface)
        Input.PointerSurface = nullptr;
}

void Flush() {
    // EAGAIN means the socket is full for now, so it does not count as a lost compositor.
    if (G.Display && wl_display_flush(G.Display) < 0 && errno != EAGAIN)
        CompositorGone();
}

void UseFrameQueue(wl_proxy* proxy) {
    // Before a successful Open there is no frame queue and the proxy stays on the default one.
    if (FrameQueue)
        wl_proxy_set_queue(proxy, FrameQueue);
}

void DispatchFrames() {
    if (!FrameQueue)
        return;
    wl_display* d = G.Display;
    // Preparing a read fails while the frame queue still holds events, so those are handled until
    // it is empty.
    while (wl_display_prepare_read_queue(d, FrameQueue) != 0)
        DispatchFramesPending();
    Flush();
    pollfd ready{wl_display_get_fd(d), POLLIN, 0};
    // Zero timeout: after preparing, the read must either happen or be cancelled, and no wait is
    // allowed.
    if (poll(&ready, 1, 0) > 0) {
        // Reading distributes events to every queue; those of the default queue wait for the
        // toolkit's loop.
        if (wl_display_read_events(d) < 0)
            CompositorGone();
    } else {
        wl_display_cancel_read(d);
    }
    DispatchFramesPending();
}

void DispatchFramesBlocking() {
    Flush();
    // Blocks until the frame queue has an event, reading others on the way without dispatching
    // them.
    if (wl_display_dispatch_queue(G.Display, FrameQueue) < 0)
        CompositorGone();
}

} // namespace platform::ui::wayland
