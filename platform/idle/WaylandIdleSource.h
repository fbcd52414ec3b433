#pragma once
// A Wayland compositor's side of idleness for the idle watcher. The compositor tells when the
// user has been idle for a time asked of it, and when input comes again: through
// ext_idle_notifier_v1 where offered (it honours the idle inhibitors video players set), else
// KDE's org_kde_kwin_idle (sway 1.7, KWin 5); GNOME offers neither, and its shell answers the
// idle time on the session bus (org.gnome.Mutter.IdleMonitor). That idle time ignores what
// holds idleness off in GNOME (a video player's inhibitor goes to the session manager), so
// there the session manager is asked as well.

#include "platform/idle/IdleSource.h"

#include <memory>

namespace platform::idle {

class TWaylandIdleSource : public TIdleSource {
public:
    // Connects to the compositor named by $WAYLAND_DISPLAY. Throws std::runtime_error with a
    // one-line reason when it cannot be reached or offers no way to know of idleness.
    TWaylandIdleSource();
    ~TWaylandIdleSource() override;

    const std::string& DisplayName() const override { return FName; }
    // What tells of idleness: "ext_idle_notifier_v1", "org_kde_kwin_idle" or
    // "org.gnome.Mutter.IdleMonitor".
    const std::string& Means() const { return FMeans; }

    uint64_t IdleMs() const override;
    void WantIdleAfter(uint64_t ms) override;
    // Under GNOME: while some program inhibits idleness through the session manager.
    bool Suspended() const override;
    std::vector<int> Fds() const override;
    void Process() override;

    struct TState;

private:
    std::unique_ptr<TState> F;
    std::string FName, FMeans;
};

} // namespace platform::idle
