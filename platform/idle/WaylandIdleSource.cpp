/*
 * Tells the idle watcher how long the user has been idle under a Wayland compositor, using the
 * first means the constructor finds: an ext_idle_notifier_v1 or KDE idle timeout on the first
 * seat, else GNOME's idle monitor on the session bus. TState owns the Wayland and bus objects; the
 * protocol listeners only set Idle and IdleSinceMs, and IdleMs derives the time from those and the
 * requested threshold. The caller sets that threshold with WantIdleAfter, polls the descriptors
 * from Fds and calls Process, which runs the listeners. Under GNOME, IdleMs and Suspended are
 * blocking method calls instead, and WantIdleAfter does nothing.
 */
#include "platform/idle/WaylandIdleSource.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <poll.h>
#include <stdexcept>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace platform::idle {

namespace {

uint64_t NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Monotonic, so wall-clock changes do not move idle time; tv_sec 12 and tv_nsec 345678901 give
    // 12345 ms.
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

constexpr const char* Mutter = "org.gnome.Mutter.IdleMonitor";
constexpr const char* MutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* GnomeSession = "org.gnome.SessionManager";
constexpr const char* GnomeSessionPath = "/org/gnome/SessionManager";
// The session manager's inhibitor flag for idleness.
constexpr uint32_t InhibitIdle = 8;

// The session manager's signals only wake the watcher, which then asks again.
int OnSessionSignal(sd_bus_message*, void*, sd_bus_error*) {
    // Returning 0 leaves the message to any other handler on the connection.
    return 0;
}

} // namespace

struct TWaylandIdleSource::TState {
    wl_display* Display = nullptr;
    wl_seat* Seat = nullptr;
    ext_idle_notifier_v1* Notifier = nullptr;
    ext_idle_notification_v1* Notification = nullptr;
    org_kde_kwin_idle* KdeIdle = nullptr;
    org_kde_kwin_idle_timeout* KdeTimeout = nullptr;
    sd_bus* Bus = nullptr; // GNOME's idle monitor
    // The threshold last asked for; once the compositor reports idle, the user has been idle at
    // least this long.
    uint64_t TimeoutMs = 0;
    bool Idle = false;
    uint64_t IdleSinceMs = 0;

    ~TState() {
        Release();
        if (Notifier)
            ext_idle_notifier_v1_destroy(Notifier);
        if (KdeIdle)
            org_kde_kwin_idle_destroy(KdeIdle);
        if (Seat)
            wl_seat_destroy(Seat);
        if (Display)
            wl_display_disconnect(Display);
        if (Bus)
            sd_bus_flush_close_unref(Bus);
    }

    void Release() {
        if (Notification)
            ext_idle_notification_v1_destroy(Notification);
        if (KdeTimeout)
            org_kde_kwin_idle_timeout_release(KdeTimeout);
        Notification = nullptr;
        KdeTimeout = nullptr;
        // A new notification starts with the user active; idled comes only once the new threshold
        // passes.
        Idle = false;
    }

    void Idled() {
        Idle = true;
        IdleSinceMs = NowMs();
    }

    static void OnIdled(void* data, ext_idle_notification_v1*) {
        static_cast<TState*>(data)->Idled();
    }
    static void OnResumed(void* data, ext_idle_notification_v1*) {
        static_cast<TState*>(data)->Idle = false;
    }
    static constexpr ext_idle_notification_v1_listener NotificationListener = {OnIdled, OnResumed};

    static void OnKdeIdle(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<TState*>(data)->Idled();
    }
    static void OnKdeResumed(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<TState*>(data)->Idle = false;
    }
    static constexpr org_kde_kwin_idle_timeout_listener KdeListener = {OnKdeIdle, OnKdeResumed};

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        auto* s = static_cast<TState*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->Seat)
            s->Seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            s->Notifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
            s->KdeIdle = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener RegistryListener = {Global, GlobalRemove};

    // _exit skips destructors and atexit handlers, so nothing talks to a compositor that is
    // already gone.
    [[noreturn]] static void CompositorGone() {
        // The session the watcher served is over.
        _exit(0);
    }

    void Flush() {
        // EAGAIN means the socket is full and the rest goes out on a later Flush, so only other
        // errors end the process.
        if (wl_display_flush(Display) < 0 && errno != EAGAIN)
            CompositorGone();
    }
};

TWaylandIdleSource::TWaylandIdleSource() : F(std::make_unique<TState>()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // The same default libwayland uses, so FName names the socket that wl_display_connect(nullptr)
    // tries.
    FName = name && *name ? name : "wayland-0";
    F->Display = wl_display_connect(nullptr);
    if (!F->Display)
        throw std::runtime_error("cannot connect to the Wayland compositor \"" + FName + "\"");
    wl_registry* registry = wl_display_get_registry(F->Display);
    wl_registry_add_listener(registry, &TState::RegistryListener, F.get());
    // One roundtrip delivers every global through Global, so the seat, notifier and KDE manager
    // are bound before the choice below.
    wl_display_roundtrip(F->Display);
    wl_registry_destroy(registry);
    // Either protocol needs a seat; without one the compositor falls through to GNOME's monitor.
    if (F->Seat && F->Notifier) {
        FMeans = "ext_idle_notifier_v1";
        // Not the KDE protocol as well: one source of truth.
        if (F->KdeIdle) {
            org_kde_kwin_idle_destroy(F->KdeIdle);
            F->KdeIdle = nullptr;
        }
        return;
    }
    if (F->Seat && F->KdeIdle) {
        FMeans = "org_kde_kwin_idle";
        return;
    }
    // GNOME's shell tells no Wayland client; its idle monitor answers on the session bus.
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) >= 0) {
        uint64_t ms = 0;
        sd_bus_message* reply = nullptr;
        // A GetIdletime call that answers is the test that GNOME's monitor is there; the
        // connection is kept only then.
        if (sd_bus_call_method(bus, Mutter, MutterPath, Mutter, "GetIdletime", nullptr, &reply,
                               "") >= 0 &&
            sd_bus_message_read(reply, "t", &ms) >= 0) {
            sd_bus_message_unref(reply);
            F->Bus = bus;
            FMeans = Mutter;
            // An inhibitor's coming and going, so a spell held off is looked at again.
            sd_bus_match_signal(bus, nullptr, nullptr, GnomeSessionPath, GnomeSession, nullptr,
                                OnSessionSignal, nullptr);
            return;
        }
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
    }
    // The throw destroys F, whose destructor frees whatever Global bound.
    throw std::runtime_error("the Wayland compositor \"" + FName +
                             "\" offers no way to know when the user is idle "
                             "(ext_idle_notifier_v1, org_kde_kwin_idle or GNOME's "
                             "org.gnome.Mutter.IdleMonitor)");
}

TWaylandIdleSource::~TWaylandIdleSource() = default;

uint64_t TWaylandIdleSource::IdleMs() const {
    if (F->Bus) {
        uint64_t ms = 0;
        sd_bus_message* reply = nullptr;
        // A blocking call on each query; any failure counts as 0, so the user is taken as active.
        if (sd_bus_call_method(F->Bus, Mutter, MutterPath, Mutter, "GetIdletime", nullptr, &reply,
                               "") < 0 ||
            sd_bus_message_read(reply, "t", &ms) < 0)
            ms = 0;
        sd_bus_message_unref(reply);
        return ms;
    }
    if (!F->Idle)
        return 0;
    // Threshold plus time since the idled event: with 300000 ms asked and idled 60000 ms ago, this
    // returns 360000.
    return F->TimeoutMs + (NowMs() - F->IdleSinceMs);
}

bool TWaylandIdleSource::Suspended() const {
    if (!F->Bus)
        return false;
    // No session manager on the bus: nothing holds idleness off.
    int inhibited = 0;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(F->Bus, GnomeSession, GnomeSessionPath, GnomeSession, "IsInhibited",
                           nullptr, &reply, "u", InhibitIdle) < 0 ||
        sd_bus_message_read(reply, "b", &inhibited) < 0)
        inhibited = 0;
    sd_bus_message_unref(reply);
    return inhibited != 0;
}

void TWaylandIdleSource::WantIdleAfter(uint64_t ms) {
    // An unchanged threshold is skipped because a new notification would restart the compositor's
    // count and clear Idle.
    if (F->Bus || ms == F->TimeoutMs)
        return;
    F->Release();
    F->TimeoutMs = ms;
    // Both protocols take 32-bit milliseconds, so larger values are clamped: 5000000000 becomes
    // 4294967295.
    uint32_t timeout = uint32_t(std::min<uint64_t>(ms, UINT32_MAX));
    if (F->Notifier) {
        F->Notification = ext_idle_notifier_v1_get_idle_notification(F->Notifier, timeout, F->Seat);
        ext_idle_notification_v1_add_listener(F->Notification, &TState::NotificationListener,
                                              F.get());
    } else if (F->KdeIdle) {
        F->KdeTimeout = org_kde_kwin_idle_get_idle_timeout(F->KdeIdle, F->Seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(F->KdeTimeout, &TState::KdeListener, F.get());
    }
    F->Flush();
}

std::vector<int> TWaylandIdleSource::Fds() const {
    if (F->Bus)
        return {wl_display_get_fd(F->Display), sd_bus_get_fd(F->Bus)};
    return {wl_display_get_fd(F->Display)};
}

void TWaylandIdleSource::Process() {
    if (F->Bus) {
        int r;
        // Each positive return is one handled message; the loop stops at 0 or an error.
        while ((r = sd_bus_process(F->Bus, nullptr)) > 0) {
        }
        // The session bus going means the session is over, as the compositor going does.
        if (r < 0)
            TState::CompositorGone();
    }
    wl_display* d = F->Display;
    // prepare_read fails while events are queued, so they are dispatched until the queue is empty
    // and a read may start.
    while (wl_display_prepare_read(d) != 0)
        if (wl_display_dispatch_pending(d) < 0)
            TState::CompositorGone();
    F->Flush();
    // A zero timeout keeps Process from blocking; it reads only what has already arrived.
    pollfd p{wl_display_get_fd(d), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        if (wl_display_read_events(d) < 0)
            TState::CompositorGone();
    } else {
        // libwayland needs every successful prepare_read to end in read_events or cancel_read.
        wl_display_cancel_read(d);
    }
    // Dispatches what read_events queued, which runs the idled and resumed listeners.
    if (wl_display_dispatch_pending(d) < 0)
        TState::CompositorGone();
    F->Flush();
}

} // namespace platform::idle
